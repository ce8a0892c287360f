import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One dive of the wizard's list: ticked when it goes into the slideshow.
PelarCheckBox {
    id: row
    required property string title
    required property string subtitle
    required property bool ticked

    // The state ticks the row; a press only asks it to.
    checkable: false
    checked: ticked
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
