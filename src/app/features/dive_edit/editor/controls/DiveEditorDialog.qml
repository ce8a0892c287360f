import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The save checks' question over the editor: missing fields or an overlap (one button),
// or who dived along (alone, or add a buddy). Escape or a tap outside dismisses it.
Popup {
    id: popup
    required property EditorQuestion question

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    visible: question.open
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (question.open) question.dismiss()
    background: Item {}

    DialogFrame {
        objectName: popup.question.key
        focus: true
        title: popup.question.title
        PelarText {
            objectName: popup.question.key + "-body"
            Layout.fillWidth: true
            text: popup.question.text
            color: AppTheme.surfaces.textStrong
            wrapMode: Text.Wrap
        }
        buttons: [
            PelarButton {
                objectName: popup.question.cancelKey
                visible: popup.question.cancelText !== ""
                variant: "text"
                text: popup.question.cancelText
                onClicked: popup.question.answer(false)
            },
            PelarButton {
                objectName: popup.question.confirmKey
                variant: "filled"
                focus: true
                text: popup.question.confirmText
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: popup.question.answer(true)
            }
        ]
    }
}
