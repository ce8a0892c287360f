import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Chooses the buddy card to merge into another; closes with its id.
DialogFrame {
    id: dialog
    objectName: "buddy-merge-pick"
    property NavigatorRoute route: null
    property var rows: []

    Keys.onEscapePressed: if (route) route.dismiss()

    PelarText {
        Layout.fillWidth: true
        visible: dialog.rows.length === 0
        text: Copy.t("buddyMergePickEmpty")
        role: "muted"
        wrapMode: Text.Wrap
    }
    Repeater {
        model: dialog.rows
        PelarButton {
            id: pickButton
            required property var modelData
            required property int index
            objectName: "buddy-merge-pick-" + modelData.id
            Layout.fillWidth: true
            variant: "text"
            focus: index === 0
            text: pickButton.modelData.label
            onClicked: () => dialog.route.close(pickButton.modelData.id)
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
