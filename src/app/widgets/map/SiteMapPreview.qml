import QtQuick
import Pelarvinde

// The tile map of one place: static (a tap may move the pin) or interactive (drag, wheel,
// pinch, double tap, + / − and the arrow keys), with zoom buttons, the satellite/street
// switch and the tile service's attribution.
Item {
    id: map
    property real latitude: 0
    property real longitude: 0
    property int initialZoom: 12
    property real mapHeight: 0
    property real radius: AppTheme.largeRadius
    property real topInset: 0
    property string key: ""
    property bool tappable: false
    property bool interactive: false
    property bool showPin: true
    property bool followLocation: true
    signal tapped(real latitude, real longitude)

    readonly property alias zoom: canvas.zoom
    readonly property alias satellite: canvas.satellite
    readonly property real centreLatitude: canvas.viewLatitude
    readonly property real centreLongitude: canvas.viewLongitude
    readonly property real panStep: AppTheme.controlHeight * 2

    objectName: key
    implicitHeight: mapHeight
    activeFocusOnTab: interactive
    Accessible.role: Accessible.Graphic
    Accessible.name: canvas.satellite ? Copy.t("satellite") : Copy.t("map")

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) {
            canvas.zoomStep(1)
        } else if (event.key === Qt.Key_Minus || event.key === Qt.Key_Underscore) {
            canvas.zoomStep(-1)
        } else if (event.key === Qt.Key_Left) {
            canvas.panBy(-map.panStep, 0)
        } else if (event.key === Qt.Key_Right) {
            canvas.panBy(map.panStep, 0)
        } else if (event.key === Qt.Key_Up) {
            canvas.panBy(0, -map.panStep)
        } else if (event.key === Qt.Key_Down) {
            canvas.panBy(0, map.panStep)
        } else {
            return
        }
        event.accepted = true
    }

    SiteMapCanvas {
        id: canvas
        objectName: map.interactive ? "site-map-gestures" : "site-map-tiles"
        anchors.fill: parent
        visible: map.width > 0
        latitude: map.latitude
        longitude: map.longitude
        initialZoom: map.initialZoom
        interactive: map.interactive
        tappable: map.tappable
        followLocation: map.followLocation
        cornerRadius: map.radius
        background: AppTheme.colors.surface
        onTapped: (lat, lon) => map.tapped(lat, lon)

        PinchHandler {
            enabled: map.interactive
            target: null
            onActiveChanged: active ? canvas.gestureStart(centroid.position)
                                    : canvas.gestureEnd()
            onActiveScaleChanged: canvas.gestureUpdate(centroid.position, activeScale, 2)
        }
    }

    LineIcon {
        objectName: "site-map-pin"
        visible: map.showPin && map.width > 0
        name: "location"
        size: AppTheme.iconLarge + AppTheme.spaceS
        color: AppTheme.colors.error
        x: canvas.pinTip.x - width / 2
        y: canvas.pinTip.y - height
    }

    Rectangle {
        id: zoomBox
        x: AppTheme.spaceS
        y: map.topInset + AppTheme.spaceS
        width: zoomColumn.width
        height: zoomColumn.height
        radius: AppTheme.mediumRadius
        color: AppTheme.surfaces.panelFill
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
        visible: map.width > 0

        Column {
            id: zoomColumn
            MapZoomButton {
                objectName: "map-zoom-in"
                iconName: "add"
                label: Copy.t("zoomIn")
                enabled: canvas.zoom < 16
                onPressed: canvas.zoomStep(1)
            }
            Rectangle {
                width: parent.width
                height: AppTheme.hairline
                color: AppTheme.surfaces.panelBorder
            }
            MapZoomButton {
                objectName: "map-zoom-out"
                iconName: "remove"
                label: Copy.t("zoomOut")
                enabled: canvas.zoom > 8
                onPressed: canvas.zoomStep(-1)
            }
        }
    }

    SatelliteChipGroup {
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceS
        y: map.topInset + AppTheme.spaceS
        visible: map.width > 0
        SatelliteChip {
            objectName: "map-mode-satellite"
            grouped: true
            label: Copy.t("satellite")
            selected: canvas.satellite
            onTapped: canvas.satellite = true
        }
        SatelliteChip {
            objectName: "map-mode-osm"
            grouped: true
            label: Copy.t("map")
            selected: !canvas.satellite
            onTapped: canvas.satellite = false
        }
    }

    PelarText {
        objectName: "site-map-attribution"
        x: AppTheme.spaceS
        anchors.bottom: parent.bottom
        anchors.bottomMargin: AppTheme.spaceXs
        visible: map.width > 0
        text: canvas.satellite ? "Esri World Imagery" : "© OpenStreetMap, © Esri"
        color: AppTheme.onMediaMuted
        font: AppTheme.labelSmall
        style: Text.Raised
        styleColor: AppTheme.scrim
        Accessible.ignored: true
    }
}
