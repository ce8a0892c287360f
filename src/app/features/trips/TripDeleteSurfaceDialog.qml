import QtQuick
import Pelarvinde

// Asks before a moment at the surface is deleted; closes with true to delete.
DialogFrame {
    id: dialog
    objectName: "trip-moment-delete-dialog"
    property NavigatorRoute route: null

    title: Copy.t("tripDeleteSurfaceQ")
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: cancel.forceActiveFocus()

    buttons: [
        PelarButton {
            id: cancel
            objectName: "trip-moment-delete-no"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close(false)
        },
        PelarButton {
            objectName: "trip-moment-delete-yes"
            text: Copy.t("delete")
            onClicked: dialog.route.close(true)
        }
    ]
}
