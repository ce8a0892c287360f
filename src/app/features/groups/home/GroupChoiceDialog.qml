pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A question of the group screens answered by one of a few choices, one under the other;
// closes with the chosen value, or with nothing on cancel or Escape.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    required property string dialogKey
    required property string question
    required property string detail
    required property string cancelKey
    // Each choice: value, key, label and tone ("filled", "danger" or "outlined").
    required property var choices

    objectName: dialogKey
    title: question
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: {
        if (choiceRepeater.count > 0) choiceRepeater.itemAt(0).forceActiveFocus()
        else cancelButton.forceActiveFocus()
    }

    PelarText {
        Layout.fillWidth: true
        visible: dialog.detail !== ""
        text: dialog.detail
        wrapMode: Text.Wrap
    }
    Repeater {
        id: choiceRepeater
        model: dialog.choices
        delegate: PelarButton {
            id: choice
            required property var modelData
            objectName: choice.modelData.key
            Layout.fillWidth: true
            variant: choice.modelData.tone === "filled" ? "filled" : "outlined"
            ink: choice.modelData.tone === "danger" ? AppTheme.colors.error : "transparent"
            text: choice.modelData.label
            onClicked: dialog.route.close(choice.modelData.value)
        }
    }
    buttons: [
        PelarButton {
            id: cancelButton
            objectName: dialog.cancelKey
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close()
        }
    ]
}
