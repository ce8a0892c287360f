import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A group that takes no changes: why nothing could be done.
DialogFrame {
    id: dialog
    objectName: "group-frozen-dialog"
    property NavigatorRoute route: null

    title: Copy.t("groupFrozenTitle")
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: okButton.forceActiveFocus()

    PelarText {
        Layout.fillWidth: true
        text: Copy.t("groupFrozenBody")
        wrapMode: Text.Wrap
    }
    buttons: [
        PelarButton {
            id: okButton
            objectName: "group-frozen-ok"
            text: Copy.t("ok")
            onClicked: dialog.route.close()
        }
    ]
}
