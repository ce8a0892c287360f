import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Pelarvinde

// The question a smart dialog asks before it writes; Escape or a click outside answers no.
Popup {
    id: question
    required property SmartGroupingState state
    required property string kind
    required property string frameKey
    required property string yesKey

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    visible: question.state.question === question.kind
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (question.state.question === question.kind) question.state.answer(false)
    background: null
    DialogFrame {
        objectName: question.frameKey
        title: question.state.questionTitle
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: question.state.questionBody
            color: AppTheme.surfaces.textStrong
            font: AppTheme.bodyMedium
            wrapMode: Text.Wrap
        }
        buttons: [
            PelarButton {
                objectName: question.frameKey + "-cancel"
                variant: "text"
                text: Copy.t("cancel")
                onClicked: question.state.answer(false)
            },
            PelarButton {
                objectName: question.yesKey
                variant: "filled"
                focus: true
                text: question.state.questionYes
                onClicked: question.state.answer(true)
                Keys.onReturnPressed: question.state.answer(true)
                Keys.onEnterPressed: question.state.answer(true)
            }
        ]
    }
}
