import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A labelled drop-down of the share sheets; `choices` are {value, text}.
ColumnLayout {
    id: row
    property string label: ""
    property string value: ""
    property var choices: []
    property string fieldKey: ""
    signal chosen(string value)

    Layout.fillWidth: true
    spacing: AppTheme.spaceXs
    PelarText {
        role: "fieldLabel"
        text: row.label
    }
    PelarComboBox {
        objectName: row.fieldKey
        Layout.fillWidth: true
        label: row.label
        model: row.choices
        textRole: "text"
        valueRole: "value"
        currentIndex: row.choices.findIndex(c => c.value === row.value)
        onActivated: index => row.chosen(row.choices[index].value)
    }
}
