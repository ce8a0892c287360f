pragma ComponentBehavior: Bound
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
    // What each field holds, by key; filled with the initial texts as the dialog opens.
    property var typed: ({})
    property int generation: 0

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
        const start = {}
        for (const field of dialog.fields) start[field.key] = field.initial
        dialog.typed = start
        dialog.generation += 1
    }

    function values() {
        const out = {}
        for (const field of dialog.fields) out[field.key] = dialog.typed[field.key] ?? ""
        return out
    }

    contentItem: DialogFrame {
        objectName: dialog.objectName + "-panel"
        title: dialog.title
        contentWidth: dialog.width - 2 * AppTheme.spaceXl
        focus: true

        Repeater {
            model: dialog.fields
            delegate: PelarTextField {
                required property var modelData
                required property int index
                objectName: dialog.objectName + "-" + modelData.key
                focus: index === 0
                // Back to the initial text each time the dialog opens.
                text: dialog.generation >= 0 ? modelData.initial : ""
                onTextEdited: dialog.typed[modelData.key] = text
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
