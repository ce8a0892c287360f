import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Asks before an own site is tied to a catalogue site; closes with true only from its
// link button.
DialogFrame {
    id: dialog
    objectName: "link-catalog-confirm"
    property NavigatorRoute route: null
    required property string question

    title: Copy.t("linkQ")
    Keys.onEscapePressed: if (route) route.close(false)
    Component.onCompleted: confirm.forceActiveFocus()

    PelarText {
        objectName: "link-catalog-confirm-body"
        Layout.fillWidth: true
        text: dialog.question
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            objectName: "link-catalog-confirm-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close(false)
        },
        PelarButton {
            id: confirm
            objectName: "link-catalog-confirm-yes"
            text: Copy.t("link")
            onClicked: dialog.route.close(true)
        }
    ]
}
