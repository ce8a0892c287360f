import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Said instead of the share picker when no linked buddy can receive the dive.
DialogFrame {
    id: dialog
    objectName: "no-linked-buddies-dialog"
    property NavigatorRoute route: null
    required property BuddySharePickerState picker

    title: Copy.t("sendToBuddy")

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: Copy.t("noLinkedBuddies")
        color: AppTheme.surfaces.textStrong
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }
    buttons: [
        PelarButton {
            objectName: "no-linked-buddies-close"
            focus: true
            variant: "text"
            text: Copy.t("close")
            onClicked: dialog.route.close()
        }
    ]
}
