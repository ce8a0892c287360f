pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The diver's dives that may join the trip; closes with the ticked ids in tick order.
DialogFrame {
    id: dialog
    objectName: "trip-assign-dialog-frame"
    property NavigatorRoute route: null
    required property TripDivePickerState picker

    title: Copy.t("tripPickDives")
    contentWidth: SheetLayout.overlayGlassRect(Window.width, Window.height, AppTheme.spaceM).width - 2 * AppTheme.spaceXl
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: list.forceActiveFocus()

    ListView {
        id: list
        objectName: "trip-assign-dialog"
        Layout.fillWidth: true
        Layout.preferredHeight: TripLook.pickerHeight
        clip: true
        model: dialog.picker.rows
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Keys.onSpacePressed: dialog.picker.toggleRow(currentIndex)
        delegate: PelarCheckBox {
            required property string diveId
            required property string title
            required property string subtitle
            required property bool ticked
            objectName: "trip-assign-dive-" + diveId
            width: ListView.view.width
            checked: ticked
            text: title + "\n" + subtitle
            onToggled: dialog.picker.toggle(diveId)
        }
    }

    buttons: [
        PelarButton {
            objectName: "trip-assign-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close()
        },
        PelarButton {
            objectName: "trip-assign-confirm"
            text: Copy.t("tripAssignDives")
            enabled: dialog.picker.canConfirm
            onClicked: dialog.route.close(dialog.picker.selection)
        }
    ]
}
