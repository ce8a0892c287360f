import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Asks before a site or a trip leaves the horizon; closes with true only from its
// confirm button.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    required property string dialogKey
    required property string question
    required property string confirmLabel

    objectName: dialogKey
    Keys.onEscapePressed: if (route) route.close(false)
    Component.onCompleted: cancel.forceActiveFocus()

    PelarText {
        objectName: dialog.dialogKey + "-body"
        Layout.fillWidth: true
        text: dialog.question
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            id: cancel
            objectName: dialog.dialogKey + "-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close(false)
        },
        PelarButton {
            objectName: dialog.dialogKey + "-yes"
            text: dialog.confirmLabel
            onClicked: dialog.route.close(true)
        }
    ]
}
