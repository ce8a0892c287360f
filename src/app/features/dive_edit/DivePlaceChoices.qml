import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Suggestions under a field: one button per row (name, second line beneath), reached with
// Tab and chosen with Enter or Space.
ColumnLayout {
    id: choices
    property var rows: []
    property string keyPrefix: ""
    property string createLabel: ""
    property string createKey: ""
    signal chosen(int index)
    signal createRequested()

    spacing: 2
    Layout.fillWidth: true
    Repeater {
        model: choices.rows
        delegate: PelarButton {
            required property var modelData
            required property int index
            objectName: choices.keyPrefix + (modelData.id !== undefined ? modelData.id : index)
            Layout.fillWidth: true
            variant: "text"
            text: modelData.subtitle ? modelData.name + " · " + modelData.subtitle : modelData.name
            onClicked: choices.chosen(index)
        }
    }
    PelarButton {
        visible: choices.createLabel.length > 0
        objectName: choices.createKey
        Layout.fillWidth: true
        variant: "text"
        iconName: "add"
        text: choices.createLabel
        onClicked: choices.createRequested()
    }
}
