import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One dive or site of the print selection: ticked when picked, with its line under it.
PelarCheckBox {
    id: row
    required property string title
    required property string subtitle
    required property bool picked

    checked: picked
    text: title
    Accessible.description: subtitle
    contentItem: Column {
        leftPadding: row.indicator.width + row.spacing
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
