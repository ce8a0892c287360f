pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The accepted buddies who are not yet viewers of the trip; closes with the chosen one's id.
DialogFrame {
    id: dialog
    objectName: "trip-share-buddy-dialog-frame"
    property NavigatorRoute route: null
    required property var buddies

    title: Copy.t("tripShareBuddy")
    contentWidth: SheetLayout.overlayGlassRect(Window.width, Window.height, AppTheme.spaceM).width - 2 * AppTheme.spaceXl
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: if (options.count > 0) options.itemAt(0).forceActiveFocus()

    ColumnLayout {
        objectName: "trip-share-buddy-dialog"
        Layout.fillWidth: true
        spacing: AppTheme.spaceS
        Repeater {
            id: options
            model: dialog.buddies
            delegate: PelarButton {
                required property var modelData
                objectName: "trip-share-buddy-" + modelData.userId
                Layout.fillWidth: true
                variant: "text"
                lineIcon: "addPerson"
                text: modelData.name
                onClicked: dialog.route.close(modelData.userId)
            }
        }
    }

    buttons: [
        PelarButton {
            objectName: "trip-share-buddy-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close()
        }
    ]
}
