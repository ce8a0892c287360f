import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// A labelled drop-down over choices of {key, label}; the empty key means none.
ColumnLayout {
    id: choice
    property string key: ""
    property string label: ""
    property var choices: []
    property string value: ""
    property bool allowNone: true
    // Shown while the value is none of the choices.
    property string hint: ""
    signal chosen(string key)

    readonly property var entries: allowNone ? [{ key: "", label: "—" }].concat(choices) : choices

    spacing: AppTheme.spaceXs
    PelarText {
        text: choice.label
        Layout.fillWidth: true
        elide: Text.ElideRight
        role: "fieldLabel"
    }
    PelarComboBox {
        objectName: choice.key
        Layout.fillWidth: true
        Layout.minimumWidth: 120
        model: choice.entries
        textRole: "label"
        valueRole: "key"
        currentIndex: {
            for (let i = 0; i < choice.entries.length; ++i)
                if (choice.entries[i].key === choice.value) return i
            return -1
        }
        label: choice.label
        displayText: choice.hint !== "" && !choice.choices.some(c => c.key === choice.value) ? choice.hint : currentText
        onActivated: index => choice.chosen(choice.entries[index].key)
    }
}
