import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Asks whether to copy a site into the user's own list, and whether the user's dives at
// it move along. Closes with the move choice, or nothing when cancelled.
DialogFrame {
    id: dialog
    objectName: "site-copy-dialog"
    property NavigatorRoute route: null
    required property bool catalog
    required property int diveCount
    property bool move: true

    title: Copy.t("siteMakeCopy")
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: confirm.forceActiveFocus()

    PelarText {
        Layout.fillWidth: true
        text: Copy.t("siteMakeCopyBody")
        wrapMode: Text.Wrap
    }
    PelarSwitch {
        id: moveSwitch
        objectName: "site-copy-move"
        visible: dialog.diveCount > 0
        Layout.fillWidth: true
        checked: true
        text: Copy.t("siteMoveMyDives", {n: dialog.diveCount})
        onToggled: dialog.move = checked
    }
    PelarText {
        visible: dialog.diveCount > 0 && dialog.catalog
        Layout.fillWidth: true
        text: Copy.t("siteMoveMyDivesCatalogHint")
        role: "caption"
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            objectName: "site-copy-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close()
        },
        PelarButton {
            id: confirm
            objectName: "site-copy-confirm"
            text: Copy.t("siteMakeCopy")
            onClicked: dialog.route.close(dialog.diveCount > 0 ? dialog.move : true)
        }
    ]
}
