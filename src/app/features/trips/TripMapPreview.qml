pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A small satellite map of a trip's places: photo pins joined by the route in the order
// of the moments, the chosen day's route emphasised. Drag to pan, the wheel or + and −
// to zoom.
Item {
    id: preview
    // Straight into the canvas: a trip's hundreds of pins are not turned into script objects
    // and back.
    property alias pins: canvas.pins
    property alias pinList: canvas.pinList
    property real mapHeight: TripLook.mapHeight
    property bool hasFocus: false
    property real focusLatitude: 0
    property real focusLongitude: 0
    property string key: "trip-map"

    implicitHeight: mapHeight
    height: mapHeight

    Rectangle {
        objectName: "trip-map-empty"
        visible: canvas.pinCount === 0
        anchors.fill: parent
        radius: TripLook.mapRadius
        color: AppTheme.surfaces.chipFill
        PelarText {
            anchors.centerIn: parent
            text: Copy.t("tripMapEmpty")
            role: "muted"
            pixelSize: TripLook.mapEmptyText
        }
    }

    TripMapCanvas {
        id: canvas
        objectName: preview.key
        visible: pinCount > 0
        anchors.fill: parent
        // Pins near the edge are cut there, not drawn over what lies around the map.
        clip: true
        hasFocus: preview.hasFocus
        focusLatitude: preview.focusLatitude
        focusLongitude: preview.focusLongitude
        diveColour: TripLook.teal
        surfaceColour: TripLook.sand
        activeFocusOnTab: true
        Accessible.role: Accessible.Graphic
        Accessible.name: Copy.t("map")
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) canvas.nudge(1)
            else if (event.key === Qt.Key_Minus || event.key === Qt.Key_Underscore) canvas.nudge(-1)
            else return
            event.accepted = true
        }

        Item {
            objectName: "trip-map-routes"
            anchors.fill: parent
            visible: canvas.hasRoutes
        }

        Repeater {
            model: canvas.pinPoints
            delegate: CompactGlobePin {
                required property real pinX
                required property real pinY
                required property real pinSize
                required property string suffix
                required property string pinKind
                required property bool pinLit
                required property string pinCover
                required property string pinMedia
                readonly property bool surface: pinKind === "surface"
                objectName: (hasPhoto ? "trip-map-pin-photo" : "trip-map-pin-fallback") + suffix
                x: pinX
                y: pinY
                size: pinSize
                selected: pinLit
                photoUrl: pinCover
                mediaId: pinMedia
                fallbackIcon: surface ? "sun" : "diver"
                iconColour: surface ? canvas.surfaceColour : canvas.diveColour
            }
        }

        MouseArea {
            anchors.fill: parent
            preventStealing: true
            cursorShape: canvas.dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            onPressed: (mouse) => { canvas.forceActiveFocus(); canvas.press(mouse.x, mouse.y) }
            onPositionChanged: (mouse) => canvas.moveTo(mouse.x, mouse.y)
            onReleased: canvas.release()
            onCanceled: canvas.release()
            onWheel: (wheel) => canvas.wheel(wheel.angleDelta.x, wheel.angleDelta.y)
        }

        Text {
            x: 8
            y: parent.height - height - 6
            text: "Esri World Imagery"
            font.pixelSize: TripLook.attributionText
            color: TripLook.attribution
            style: Text.Raised
            styleColor: TripLook.textShadow
        }

        GlassPanel {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: AppTheme.spaceS
            width: zoomColumn.implicitWidth
            height: zoomColumn.implicitHeight
            color: TripLook.zoomPanel
            borderRadius: TripLook.zoomRadius
            blur: 0
            Column {
                id: zoomColumn
                PelarButton {
                    objectName: "trip-map-zoom-in"
                    variant: "text"
                    text: "+"
                    ink: AppTheme.onMedia
                    enabled: canvas.zoom < 16
                    Accessible.name: Copy.t("zoomIn")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("zoomIn")
                    onClicked: canvas.nudge(1)
                }
                PelarButton {
                    objectName: "trip-map-zoom-out"
                    variant: "text"
                    text: "−"
                    ink: AppTheme.onMedia
                    enabled: canvas.zoom > 2
                    Accessible.name: Copy.t("zoomOut")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("zoomOut")
                    onClicked: canvas.nudge(-1)
                }
            }
        }
    }
}
