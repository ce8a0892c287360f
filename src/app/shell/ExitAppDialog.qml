import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Asks before the application ends; only the confirming button answers yes.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    // Writes of the outbox not sent yet, and those the service refused.
    property int waiting: 0
    property int refused: 0

    objectName: "exit-app-dialog"
    title: Copy.t("exitAppTitle")

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: Copy.t("exitAppBody")
        color: AppTheme.surfaces.textStrong
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        objectName: "exit-app-waiting"
        visible: dialog.waiting > 0
        Layout.fillWidth: true
        text: dialog.waiting === 1 ? Copy.t("exitAppPendingOne")
                                   : Copy.t("exitAppPendingMany", {count: dialog.waiting})
        color: AppTheme.surfaces.textStrong
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        objectName: "exit-app-refused"
        visible: dialog.refused > 0
        Layout.fillWidth: true
        text: dialog.refused === 1 ? Copy.t("exitAppFailedOne")
                                   : Copy.t("exitAppFailedMany", {count: dialog.refused})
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
