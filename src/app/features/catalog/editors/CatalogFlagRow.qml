import QtQuick
import Pelarvinde

// One flag of a trip or category: the box in front of its title, a muted line under it
// when there is one.
Column {
    id: row
    property string key: ""
    property string title: ""
    property string subtitle: ""
    property bool checked: false
    signal flagToggled(bool on)

    spacing: 0
    PelarCheckBox {
        objectName: row.key
        width: row.width
        leftPadding: 0
        text: row.title
        checked: row.checked
        onToggled: row.flagToggled(checked)
    }
    PelarText {
        visible: row.subtitle !== ""
        x: AppTheme.iconLarge + AppTheme.spaceM
        width: row.width - x
        role: "caption"
        text: row.subtitle
        wrapMode: Text.Wrap
    }
}
