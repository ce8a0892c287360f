import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Asks before a site or a trip leaves the horizon; closes with true only from its
// confirm button.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    required property string control
    required property string question
    required property string confirm

    objectName: control
    Keys.onEscapePressed: if (route) route.close(false)
    Component.onCompleted: cancel.forceActiveFocus()

    PelarText {
        objectName: dialog.control + "-body"
        Layout.fillWidth: true
        text: dialog.question
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            id: cancel
            objectName: dialog.control + "-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close(false)
        },
        PelarButton {
            objectName: dialog.control + "-yes"
            text: dialog.confirm
            onClicked: dialog.route.close(true)
        }
    ]
}
