import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Chooses the buddy card to merge into another; closes with its id.
DialogFrame {
    id: dialog
    objectName: "buddy-merge-pick"
    property NavigatorRoute route: null
    property var ids: []
    property var names: []
    property var emails: []

    Keys.onEscapePressed: if (route) route.dismiss()

    PelarText {
        Layout.fillWidth: true
        visible: dialog.ids.length === 0
        text: Copy.t("buddyMergePickEmpty")
        role: "muted"
        wrapMode: Text.Wrap
    }
    Repeater {
        model: dialog.ids
        PelarButton {
            required property string modelData
            required property int index
            objectName: "buddy-merge-pick-" + modelData
            Layout.fillWidth: true
            variant: "text"
            focus: index === 0
            text: dialog.emails[index] !== "" ? dialog.names[index] + " · " + dialog.emails[index] : dialog.names[index]
            onClicked: dialog.route.close(modelData)
        }
    }
    buttons: [
        PelarButton {
            objectName: "buddy-merge-pick-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.dismiss()
        }
    ]
}
