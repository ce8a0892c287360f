import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The globe home screen: the 3D globe with its halo and the street map it hands over to,
// the layer chips, the zoom controls, the show-sites pill, a spinner and the error banner.
// The keyboard: + and − zoom, the arrow keys turn the globe, Escape leaves the street map.
FocusScope {
    id: page
    // One finger on a touch screen, told to the page's state as it goes down, moves and lifts.
    component GlobeTouchPoint: PointHandler {
        property GlobePageState target: null
        property int tracked: -1
        acceptedDevices: PointerDevice.TouchScreen
        onActiveChanged: {
            if (active) {
                tracked = point.id
                target.touchDown(tracked, point.position.x, point.position.y)
            } else if (tracked >= 0) {
                target.touchEnd(tracked)
                tracked = -1
            }
        }
        onPointChanged: if (active && tracked >= 0) target.touchMove(tracked, point.position.x, point.position.y)
    }
    required property GlobePageState state
    objectName: "globe-home"
    readonly property bool logMode: state.logMode
    readonly property int fadeMs: state.reduceMotion ? 0 : 520
    readonly property bool timelineShown: state.timeline.on && !logMode && !state.hasSelection

    Item {
        id: well
        objectName: "globe-map-well"
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spaceS
        anchors.rightMargin: AppTheme.spaceS
        anchors.bottomMargin: page.timelineShown ? strip.height + AppTheme.spaceL + AppTheme.spaceS : AppTheme.spaceL
        focus: true
        activeFocusOnTab: true
        Accessible.role: Accessible.Pane
        // The area itself, which the keys turn and zoom; going home is its own button's.
        Accessible.name: Copy.t("globeMapArea")

        Keys.onPressed: event => {
            const step = event.modifiers & Qt.ShiftModifier ? 20 : 6
            if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) {
                page.state.nudgeZoom(1)
            } else if (event.key === Qt.Key_Minus || event.key === Qt.Key_Underscore) {
                page.state.nudgeZoom(-1)
            } else if (event.key === Qt.Key_Left) {
                page.state.rotateBy(0, -step)
            } else if (event.key === Qt.Key_Right) {
                page.state.rotateBy(0, step)
            } else if (event.key === Qt.Key_Up) {
                page.state.rotateBy(step, 0)
            } else if (event.key === Qt.Key_Down) {
                page.state.rotateBy(-step, 0)
            } else if (event.key === Qt.Key_Escape) {
                event.accepted = page.state.escape()
                return
            } else {
                event.accepted = false
                return
            }
            event.accepted = true
        }

        // The globe.
        Item {
            id: globeGroup
            anchors.fill: parent
            opacity: page.state.mapShown ? 0 : 1
            enabled: !page.state.mapShown
            Behavior on opacity {
                NumberAnimation { duration: page.fadeMs; easing.type: Easing.InOutCubic }
            }
            readonly property real radius: Math.max(24, Math.min(460, Math.min(width, height) * (page.logMode ? 0.34 : 0.42)))

            GlobeView {
                objectName: "globe-sphere"
                anchors.fill: parent
                controller: page.state.globe
                baseRadius: globeGroup.radius
                onWheelTurned: deltaY => page.state.wheelScrolled(deltaY)
                onPinched: scale => page.state.trackpadPinch(scale)
                reduceMotion: page.state.reduceMotion
                onPointTapped: key => {
                    well.forceActiveFocus()
                    page.state.pinTapped(key)
                }
                // Each finger on the globe, followed without taking it from the turn or the
                // pinch; above the cells and the globe's drag, so it sees a finger before
                // they take it.
                Item {
                    anchors.fill: parent
                    z: 100
                    GlobeTouchPoint { target: page.state }
                    GlobeTouchPoint { target: page.state }
                    GlobeTouchPoint { target: page.state }
                }
            }
        }

        // The street map, built while it shows and a moment after.
        Item {
            id: mapGroup
            anchors.fill: parent
            opacity: page.state.mapShown ? 1 : 0
            enabled: page.state.mapShown
            visible: opacity > 0
            clip: true
            Behavior on opacity {
                NumberAnimation { duration: page.fadeMs; easing.type: Easing.InOutCubic }
            }
            Loader {
                anchors.fill: parent
                active: page.state.mapHeld
                sourceComponent: Item {
                    objectName: "globe-flat-map-gestures"
                    GlobeFlatMap {
                        id: flat
                        objectName: "globe-flat-map"
                        anchors.fill: parent
                        centreLatitude: page.state.mapLatitude
                        centreLongitude: page.state.mapLongitude
                        zoomLevel: page.state.mapZoom
                        reduceMotion: page.state.reduceMotion
                        points: page.state.mapPoints
                        onCentreMoved: (lat, lon) => page.state.mapCentreMoved(lat, lon)
                        onZoomLevelReported: level => page.state.mapZoomChanged(level)
                        onZoomBelowMinimum: page.state.mapZoomBelowMinimum()
                    }
                    MouseArea {
                        anchors.fill: parent
                        property point last
                        property bool dragged: false
                        onPressed: mouse => {
                            last = Qt.point(mouse.x, mouse.y)
                            dragged = false
                            well.forceActiveFocus()
                        }
                        onPositionChanged: mouse => {
                            if (Math.abs(mouse.x - last.x) + Math.abs(mouse.y - last.y) > 2) dragged = true
                            flat.dragBy(mouse.x - last.x, mouse.y - last.y)
                            last = Qt.point(mouse.x, mouse.y)
                        }
                        onReleased: if (dragged) flat.dragEnd()
                        onClicked: if (!dragged) page.state.mapBackgroundTapped()
                        onDoubleClicked: mouse => flat.doubleTap(mouse.x, mouse.y)
                        onWheel: wheel => flat.wheel(wheel.angleDelta.y, wheel.x, wheel.y)
                    }
                    PinchHandler {
                        target: null
                        onActiveChanged: active ? flat.pinchStart() : flat.pinchEnd()
                        onActiveScaleChanged: flat.pinchUpdate(activeScale, centroid.position.x, centroid.position.y)
                    }
                    Repeater {
                        model: page.state.mapPoints
                        delegate: GlobePointView {
                            reduceMotion: page.state.reduceMotion
                            hoverEmphasis: false
                            onTapped: key => page.state.pinTapped(key)
                        }
                    }
                    PelarText {
                        objectName: "globe-map-attribution"
                        x: 10
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: AppTheme.spaceS
                        text: page.state.mapAttribution
                        color: AppTheme.onMedia
                        font: AppTheme.labelSmall
                        style: Text.Raised
                        styleColor: AppTheme.scrim
                    }
                }
            }
        }

        GlobeLayerChips {
            id: chips
            state: page.state
            x: 12
            y: 2
            height: Math.min(implicitHeight, parent.height - 10)
            opacity: page.logMode ? 0 : 1
            enabled: !page.logMode
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: page.state.reduceMotion ? 0 : 280 }
            }
        }
        // A tap on the globe folds the chips.
        TapHandler {
            onTapped: chips.foldNow()
            grabPermissions: PointerHandler.TakeOverForbidden
            gesturePolicy: TapHandler.DragThreshold
        }

        GlobeZoomControls {
            state: page.state
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceM
            y: 2
            opacity: page.logMode ? 0 : 1
            enabled: !page.logMode
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: page.state.reduceMotion ? 0 : 280 }
            }
        }

        // Shows the catalogue's sites.
        Rectangle {
            id: pill
            objectName: "globe-show-sites"
            visible: page.state.showSitesPill
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            width: Math.min(pillRow.implicitWidth + 28, parent.width - 96)
            height: pillRow.implicitHeight + 18
            radius: height / 2
            color: AppTheme.scrim
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: Copy.t("globeShowSites")
            Accessible.onPressAction: page.state.showSites()
            Keys.onSpacePressed: page.state.showSites()
            Keys.onReturnPressed: page.state.showSites()
            border.width: activeFocus ? AppTheme.focusRing : 0
            border.color: AppTheme.surfaces.accent
            Row {
                id: pillRow
                anchors.centerIn: parent
                spacing: 6
                LineIcon {
                    name: "location"
                    size: AppTheme.iconMedium
                    color: AppTheme.onMedia
                }
                PelarText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, well.width - 96 - 28 - 24))
                    text: Copy.t("globeShowSites")
                    color: AppTheme.onMedia
                    font: AppTheme.strongFont
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: page.state.showSites()
            }
        }

        BusyRing {
            objectName: "globe-loading"
            visible: page.state.loading
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: AppTheme.spaceL
            anchors.bottomMargin: AppTheme.spaceL
            size: AppTheme.iconMedium
            stroke: 2
        }

        Rectangle {
            objectName: "globe-error"
            visible: page.state.markerError.length > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: AppTheme.spaceL
            height: errorRow.implicitHeight + 16
            radius: AppTheme.controlRadius
            color: AppTheme.scrim
            Row {
                id: errorRow
                x: 12
                y: 8
                width: parent.width - 24
                spacing: AppTheme.spaceXs
                PelarText {
                    objectName: "globe-error-text"
                    width: parent.width - 2 * 44
                    text: page.state.markerError
                    color: AppTheme.onMedia
                    wrapMode: Text.Wrap
                }
                GlobeIconButton {
                    objectName: "globe-error-retry"
                    iconName: "refresh"
                    label: Copy.t("retry")
                    tint: AppTheme.onMedia
                    onPressed: page.state.retry()
                }
                GlobeIconButton {
                    objectName: "globe-error-dismiss"
                    iconName: "close"
                    label: Copy.t("close")
                    tint: AppTheme.onMedia
                    onPressed: page.state.dismissError()
                }
            }
        }
    }

    UserTimelineStrip {
        id: strip
        visible: page.timelineShown
        state: page.state.timeline
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: AppTheme.spaceS
        anchors.rightMargin: AppTheme.spaceS
        anchors.bottomMargin: AppTheme.spaceL
    }
}
