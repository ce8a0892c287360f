import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The modal yes/no question an editor section asks; Escape or a tap outside dismisses.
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
        title: popup.question.title
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: popup.question.text
            color: AppTheme.surfaces.textStrong
            font: AppTheme.bodyMedium
            wrapMode: Text.Wrap
        }
        buttons: [
            PelarButton {
                objectName: popup.question.cancelKey
                variant: "text"
                text: popup.question.cancelText
                onClicked: popup.question.answer(false)
            },
            PelarButton {
                objectName: popup.question.confirmKey
                variant: "filled"
                focus: true
                text: popup.question.confirmText
                onClicked: popup.question.answer(true)
            }
        ]
    }
}
