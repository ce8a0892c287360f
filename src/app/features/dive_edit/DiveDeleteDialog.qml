import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Confirms deleting a dive; offers to take the media only this dive uses along.
DialogFrame {
    id: dialog
    objectName: "logbook-delete-confirm"
    property NavigatorRoute route: null
    property DiveDeleteDialogState deleting: null

    title: Copy.t("deleteDiveQ")
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: if (deleting) deleting.start()

    Text {
        Layout.fillWidth: true
        text: dialog.deleting ? dialog.deleting.body : ""
        color: AppTheme.surfaces.textStrong
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }
    CheckBox {
        // The box itself is drawn in the base colour: the theme's, not the light default.
        palette.base: AppTheme.colors.surface
        palette.text: AppTheme.colors.text
        id: mediaBox
        objectName: "dive-delete-media"
        Layout.fillWidth: true
        visible: dialog.deleting !== null && dialog.deleting.mediaShown
        checked: dialog.deleting !== null && dialog.deleting.deleteMedia
        text: dialog.deleting ? dialog.deleting.mediaLabel : ""
        Accessible.name: text
        contentItem: Text {
            leftPadding: mediaBox.indicator.width + mediaBox.spacing
            text: mediaBox.text
            color: AppTheme.colors.text
            font: AppTheme.bodyMedium
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }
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
            onClicked: dialog.route.close(dialog.deleting !== null && dialog.deleting.deleteMedia)
        }
    ]
}
