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
    indicator: Rectangle {
        x: row.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: AppTheme.iconLarge
        implicitHeight: AppTheme.iconLarge
        radius: width / 2
        color: "transparent"
        border.width: row.visualFocus ? AppTheme.focusRing + AppTheme.hairline : AppTheme.focusRing
        border.color: row.visualFocus ? AppTheme.colors.text
                    : row.checked ? AppTheme.colors.primary : AppTheme.colors.outline
        Rectangle {
            anchors.centerIn: parent
            width: parent.width / 2
            height: width
            radius: width / 2
            visible: row.checked
            color: AppTheme.colors.primary
        }
    }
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
