import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A yes-or-no question of the group screens; closes with true when confirmed.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    property string dialogKey: "group-confirm-dialog"
    property string cancelKey: "group-confirm-cancel"
    property string okKey: "group-confirm-ok"
    required property string question
    required property string detail
    required property string confirmLabel

    objectName: dialogKey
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
            objectName: dialog.cancelKey
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close()
        },
        PelarButton {
            objectName: dialog.okKey
            text: dialog.confirmLabel
            onClicked: dialog.route.close(true)
        }
    ]
}
