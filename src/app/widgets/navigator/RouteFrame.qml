import QtQuick
import Pelarvinde

// The frame of one route: its barrier and the place of its view (filling the host for a
// page, at the foot and centred for a sheet, centred for a dialog).
FocusScope {
    id: frame
    objectName: route ? "route-" + (route.key !== "" ? route.key : "frame") : "route-frame"

    property NavigatorRoute route: null
    readonly property Item view: route ? route.outer : null
    readonly property bool fills: route && (route.kind === NavigatorRoute.Page || route.kind === NavigatorRoute.Overlay)
    // Sheets and dialogs stay below what floats at the window's top (the notice banner).
    readonly property real topInset: route && !fills ? route.topInset : 0

    anchors.fill: parent
    enabled: route !== null && route.current

    // Overlay pages fade in over what stays visible below them.
    NumberAnimation on opacity {
        running: frame.route !== null && frame.route.kind === NavigatorRoute.Overlay
        from: 0
        to: 1
        duration: 300
    }

    Keys.onEscapePressed: event => {
        if (route) route.dismiss()
        event.accepted = true
    }

    // Where a page that fills the frame paints opaquely, in whole pixels of the frame: the
    // barrier goes round it, as drawing it there would change no pixel. Only at full opacity:
    // while the frame fades in, the barrier shows through the page.
    readonly property rect barrierHole: {
        const r = frame.route
        const v = frame.view
        if (!r || !v || !frame.fills || v !== r.item || frame.opacity < 1 || v.opacity < 1 || !v.visible)
            return Qt.rect(0, 0, 0, 0)
        const a = r.opaqueArea
        const left = Math.ceil(slot.x + v.x + a.x)
        const top = Math.ceil(slot.y + v.y + a.y)
        const right = Math.floor(slot.x + v.x + a.x + a.width)
        const bottom = Math.floor(slot.y + v.y + a.y + a.height)
        return right > left && bottom > top ? Qt.rect(left, top, right - left, bottom - top) : Qt.rect(0, 0, 0, 0)
    }
    readonly property bool barrierHasHole: barrierHole.width > 0

    // Under the top route the frame's view stays drawn but leaves the accessibility tree.
    AccessibleCover {
        anchors.fill: parent
        covered: frame.route !== null && !frame.route.current
        Accessible.role: Accessible.Pane

        Item {
            anchors.fill: parent
            Accessible.role: Accessible.Pane

            Rectangle {
                id: barrier
                objectName: "route-barrier"
                anchors.fill: parent
                readonly property color shade: frame.route ? frame.route.barrierColor : "transparent"
                color: frame.barrierHasHole ? "transparent" : shade
                visible: frame.route !== null && (frame.route.modal || frame.route.barrierColor.a > 0)

                // The barrier round the hole: above, below, left and right of it.
                Rectangle {
                    visible: frame.barrierHasHole
                    width: barrier.width
                    height: frame.barrierHole.y
                    color: barrier.shade
                }
                Rectangle {
                    visible: frame.barrierHasHole
                    y: frame.barrierHole.y + frame.barrierHole.height
                    width: barrier.width
                    height: barrier.height - y
                    color: barrier.shade
                }
                Rectangle {
                    visible: frame.barrierHasHole
                    y: frame.barrierHole.y
                    width: frame.barrierHole.x
                    height: frame.barrierHole.height
                    color: barrier.shade
                }
                Rectangle {
                    visible: frame.barrierHasHole
                    x: frame.barrierHole.x + frame.barrierHole.width
                    y: frame.barrierHole.y
                    width: barrier.width - x
                    height: frame.barrierHole.height
                    color: barrier.shade
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: parent.visible
                    acceptedButtons: Qt.AllButtons
                    onClicked: frame.route.dismissFromBarrier()
                    onWheel: wheel => wheel.accepted = true
                }
            }

            Item {
                id: slot
                objectName: "route-slot"
                width: frame.fills ? frame.width
                     : frame.route && frame.route.kind === NavigatorRoute.Sheet
                       ? Math.min(frame.width, frame.route.maxWidth > 0 ? frame.route.maxWidth : frame.width)
                       : (frame.view ? frame.view.width : 0)
                height: frame.fills ? frame.height : (frame.view ? frame.view.height : 0)
                x: (frame.width - width) / 2
                y: frame.fills ? 0
                 : frame.route && frame.route.kind === NavigatorRoute.Sheet ? frame.height - height
                 : height <= frame.height - frame.topInset ? frame.topInset + (frame.height - frame.topInset - height) / 2
                 : Math.max(0, frame.height - height)

                // Clicks on the view's own background stay with it instead of reaching the barrier.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onWheel: wheel => wheel.accepted = true
                }
            }
        }
    }

    Binding {
        target: frame.view
        property: "width"
        value: slot.width
        when: frame.view !== null && frame.route.kind !== NavigatorRoute.Dialog
        restoreMode: Binding.RestoreNone
    }
    // A sheet's body is no taller than the room below the inset.
    readonly property KeyboardSheet sheetBody: frame.view as KeyboardSheet
    Binding {
        target: frame.sheetBody
        property: "topInset"
        value: frame.topInset
        when: frame.sheetBody !== null
        restoreMode: Binding.RestoreNone
    }
    // Any other sheet keeps the height it asks for, within the room below the inset.
    Binding {
        target: frame.view
        property: "height"
        value: frame.view && frame.topInset > 0 ? Math.min(frame.view.implicitHeight, frame.height - frame.topInset)
             : frame.view ? frame.view.implicitHeight : 0
        // Read from the view itself: `sheetBody` may not have followed a new view yet.
        when: frame.view !== null && (frame.view as KeyboardSheet) === null && frame.route.kind === NavigatorRoute.Sheet
        restoreMode: Binding.RestoreBindingOrValue
    }
    Binding {
        target: frame.view
        property: "height"
        value: frame.height
        when: frame.view !== null && frame.fills
        restoreMode: Binding.RestoreNone
    }
}
