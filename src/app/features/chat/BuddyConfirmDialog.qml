pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A yes/no question before an action on a buddy relation; closes with true only from
// its confirm button.
DialogFrame {
    id: dialog
    objectName: dialogKey
    property NavigatorRoute route: null
    required property string question
    required property string confirmLabel
    required property string dialogKey
    required property string cancelKey
    required property string confirmKey

    Keys.onEscapePressed: if (route) route.close(false)

    PelarText {
        objectName: dialog.dialogKey + "-body"
        Layout.fillWidth: true
        text: dialog.question
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            objectName: dialog.cancelKey
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close(false)
        },
        PelarButton {
            objectName: dialog.confirmKey
            focus: true
            text: dialog.confirmLabel
            onClicked: dialog.route.close(true)
        }
    ]
}
