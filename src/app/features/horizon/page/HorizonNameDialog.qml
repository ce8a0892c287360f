import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A name for a new trip or school: closes with the text, or nothing when cancelled.
DialogFrame {
    id: dialog
    objectName: "horizon-name-dialog"
    property NavigatorRoute route: null
    required property string hint

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: field.forceActiveFocus()

    PelarTextField {
        id: field
        objectName: "horizon-name-field"
        Layout.fillWidth: true
        label: dialog.hint
        placeholderText: dialog.hint
        Accessible.name: dialog.hint
        onAccepted: dialog.route.close(text)
    }

    buttons: [
        PelarButton {
            objectName: "horizon-name-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.dismiss()
        },
        PelarButton {
            objectName: "horizon-name-save"
            text: Copy.t("save")
            onClicked: dialog.route.close(field.text)
        }
    ]
}
