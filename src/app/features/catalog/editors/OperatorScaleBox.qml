import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One dropdown of an operator's catalogue scale: its label above, the empty choice first.
ColumnLayout {
    id: box
    // A row of the editor's facility or language rows: field, key, label, options, current.
    property var row: ({})
    signal chosen(string field, int index)

    spacing: AppTheme.spaceXs
    PelarText {
        Layout.fillWidth: true
        role: "fieldLabel"
        text: box.row.label ?? ""
        elide: Text.ElideRight
    }
    PelarComboBox {
        objectName: box.row.key ?? ""
        Layout.fillWidth: true
        label: box.row.label ?? ""
        model: box.row.options ?? []
        currentIndex: box.row.current ?? 0
        onActivated: index => box.chosen(box.row.field, index)
    }
}
