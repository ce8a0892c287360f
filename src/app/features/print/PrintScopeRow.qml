import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A scope choice of the print wizard: a radio with its title and the counts under it.
RadioButton {
    id: row
    property string title: ""
    property string subtitle: ""
    signal chosen()

    text: title
    focusPolicy: Qt.StrongFocus
    Accessible.name: title
    Accessible.description: subtitle
    onClicked: row.chosen()
    Keys.onReturnPressed: row.chosen()
    contentItem: Column {
        leftPadding: row.indicator.width + row.spacing
        spacing: AppTheme.spaceXs / 2
        PelarText {
            text: row.title
            Accessible.ignored: true
        }
        PelarText {
            role: "caption"
            text: row.subtitle
            Accessible.ignored: true
        }
    }
}
