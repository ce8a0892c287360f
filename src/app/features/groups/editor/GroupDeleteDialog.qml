import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Deleting a group for good: the group's name is typed before the delete button works.
DialogFrame {
    id: dialog
    objectName: "group-delete-dialog"
    property NavigatorRoute route: null
    required property GroupDeleteDialogState state

    title: state.title
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: nameField.forceActiveFocus()

    PelarText {
        Layout.fillWidth: true
        text: Copy.t("groupDeleteBody")
        wrapMode: Text.Wrap
    }
    PelarTextField {
        id: nameField
        objectName: "group-delete-name"
        Layout.fillWidth: true
        label: Copy.t("groupDeleteNameLabel")
        placeholderText: dialog.state.groupName
        Accessible.name: label
        text: dialog.state.typed
        onTextEdited: dialog.state.typed = text
        Keys.onReturnPressed: if (dialog.state.matches) dialog.route.close(true)
    }
    buttons: [
        PelarButton {
            objectName: "group-delete-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close(false)
        },
        PelarButton {
            objectName: "group-delete-confirm"
            enabled: dialog.state.matches
            ink: AppTheme.colors.error
            text: Copy.t("groupDeleteConfirm")
            onClicked: dialog.route.close(true)
        }
    ]
}
