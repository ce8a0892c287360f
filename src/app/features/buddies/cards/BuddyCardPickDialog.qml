import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Chooses one card of a file that holds several; closes with its place in the file.
DialogFrame {
    id: dialog
    objectName: "buddy-icard-pick"
    property NavigatorRoute route: null
    property var names: []

    title: Copy.t("pickContact")
    Keys.onEscapePressed: if (route) route.dismiss()

    Repeater {
        model: dialog.names
        PelarButton {
            id: contactButton
            required property string modelData
            required property int index
            objectName: "buddy-icard-pick-" + index
            Layout.fillWidth: true
            variant: "text"
            focus: index === 0
            text: modelData
            onClicked: () => dialog.route.close(contactButton.index)
        }
    }
    buttons: [
        PelarButton {
            objectName: "buddy-icard-pick-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.dismiss()
        }
    ]
}
