import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// A small form in a dialog: one field per entry of `fields` ({key, label, initial, hints}),
// "cancel" and "save". It checks nothing; saving hands over every field's text as typed.
Popup {
    id: dialog
    property string title: ""
    property var fields: []
    signal saved(var values)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 2 * AppTheme.spaceL : AppTheme.dialogWidth, AppTheme.dialogWidth)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: null
    padding: 0
    Overlay.modal: Rectangle {
        color: AppTheme.scrim
    }
    onAboutToShow: {
        for (let i = 0; i < inputs.count; ++i) inputs.itemAt(i).text = dialog.fields[i].initial
        if (inputs.count > 0) inputs.itemAt(0).forceActiveFocus()
    }

    function values() {
        const out = {}
        for (let i = 0; i < inputs.count; ++i) out[dialog.fields[i].key] = inputs.itemAt(i).text
        return out
    }

    contentItem: DialogFrame {
        title: dialog.title
        contentWidth: dialog.width - 2 * AppTheme.spaceXl
        focus: true

        Repeater {
            id: inputs
            model: dialog.fields
            delegate: PelarTextField {
                required property var modelData
                objectName: dialog.objectName + "-" + modelData.key
                Layout.fillWidth: true
                label: modelData.label
                placeholderText: modelData.label
                inputMethodHints: modelData.hints
                Accessible.name: modelData.label
                Keys.onReturnPressed: { dialog.saved(dialog.values()); dialog.close() }
            }
        }

        buttons: [
            PelarButton {
                objectName: dialog.objectName + "-cancel"
                variant: "text"
                text: Copy.t("cancel")
                onClicked: dialog.close()
            },
            PelarButton {
                objectName: dialog.objectName + "-save"
                variant: "filled"
                text: Copy.t("save")
                onClicked: {
                    dialog.saved(dialog.values())
                    dialog.close()
                }
            }
        ]
    }
}
