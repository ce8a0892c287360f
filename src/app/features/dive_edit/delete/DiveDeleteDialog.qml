import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Confirms deleting a dive; offers to take the media only this dive uses along.
DialogFrame {
    id: dialog
    objectName: "logbook-delete-confirm"
    property NavigatorRoute route: null
    required property DiveDeleteDialogState deleting

    title: Copy.t("deleteDiveQ")
    Keys.onEscapePressed: if (route) route.dismiss()

    PelarText {
        Layout.fillWidth: true
        text: dialog.deleting.body
        color: AppTheme.surfaces.textStrong
        wrapMode: Text.Wrap
    }
    PelarCheckBox {
        objectName: "dive-delete-media"
        Layout.fillWidth: true
        visible: dialog.deleting.mediaShown
        checked: dialog.deleting.deleteMedia
        text: dialog.deleting.mediaLabel
        onToggled: dialog.deleting.deleteMedia = checked
    }

    buttons: [
        PelarButton {
            objectName: "dive-delete-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.dismiss()
        },
        PelarButton {
            objectName: "dive-delete-confirm"
            focus: true
            text: Copy.t("delete")
            // Deleting cannot be undone: the theme's error red, not the accent.
            ink: AppTheme.colors.onError
            background: Rectangle {
                radius: AppTheme.controlRadius
                color: AppTheme.colors.error
                opacity: parent.down ? 0.8 : 1
                border.width: parent.visualFocus ? 2 : 0
                border.color: AppTheme.colors.onError
            }
            onClicked: dialog.route.close(dialog.deleting.deleteMedia)
        }
    ]
}
