import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Asks before the application ends; only the confirming button answers yes.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null

    objectName: "exit-app-dialog"
    title: Copy.t("exitAppTitle")

    Text {
        Layout.fillWidth: true
        text: Copy.t("exitAppBody")
        color: AppTheme.surfaces.textStrong
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            objectName: "exit-app-cancel"
            variant: "text"
            focus: true
            text: Copy.t("cancel")
            onClicked: dialog.route.close(false)
        },
        PelarButton {
            objectName: "exit-app-confirm"
            variant: "filled"
            text: Copy.t("exitAppConfirm")
            onClicked: dialog.route.close(true)
        }
    ]
}
