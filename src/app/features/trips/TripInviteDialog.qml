import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// Invites a buddy by e-mail address; closes with the trimmed address.
DialogFrame {
    id: dialog
    objectName: "trip-invite-dialog"
    property NavigatorRoute route: null

    title: Copy.t("moreInviteBuddy")
    contentWidth: SheetLayout.overlayGlassRect(Window.width, Window.height, AppTheme.spaceM).width - 2 * AppTheme.spaceXl
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: email.forceActiveFocus()

    PelarTextField {
        id: email
        objectName: "trip-invite-email"
        Layout.fillWidth: true
        label: Copy.t("accountEmail")
        placeholderText: Copy.t("accountEmail")
        inputMethodHints: Qt.ImhEmailCharactersOnly
        onAccepted: dialog.route.close(text.trim())
    }

    buttons: [
        PelarButton {
            objectName: "trip-invite-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close()
        },
        PelarButton {
            objectName: "trip-invite-send"
            text: Copy.t("invite")
            onClicked: dialog.route.close(email.text.trim())
        }
    ]
}
