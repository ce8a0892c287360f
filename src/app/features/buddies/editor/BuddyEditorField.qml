import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One labelled text field of the buddy editor.
ColumnLayout {
    id: field
    property alias key: input.objectName
    property string label: ""
    property alias text: input.text
    property alias inputMethodHints: input.inputMethodHints
    signal edited(string text)
    spacing: AppTheme.spaceXs / 2
    Layout.fillWidth: true

    PelarText {
        text: field.label
        role: "fieldLabel"
    }
    PelarTextField {
        id: input
        Layout.fillWidth: true
        Accessible.name: field.label
        onTextEdited: field.edited(text)
    }
}
