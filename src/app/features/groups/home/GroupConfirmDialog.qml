import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A yes-or-no question of the group screens; closes with true when confirmed.
DialogFrame {
    id: dialog
    objectName: "group-confirm-dialog"
    property NavigatorRoute route: null
    required property string question
    required property string detail
    required property string confirmLabel

    title: question
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: cancelButton.forceActiveFocus()

    PelarText {
        Layout.fillWidth: true
        text: dialog.detail
        wrapMode: Text.Wrap
    }
    buttons: [
        PelarButton {
            id: cancelButton
            objectName: "group-confirm-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close()
        },
        PelarButton {
            objectName: "group-confirm-ok"
            text: dialog.confirmLabel
            onClicked: dialog.route.close(true)
        }
    ]
}
