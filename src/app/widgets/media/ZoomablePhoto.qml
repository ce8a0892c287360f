import QtQuick
import Pelarvinde

// One photo page of the viewer: pinch, double click, wheel, Space or Enter zoom between
// 1 and 4, and panning while zoomed. Its zoom starts afresh whenever the page is built.
Item {
    id: page
    property string reference: ""
    readonly property var shown: MediaViews.photo(reference)
    readonly property alias zoom: zoomState
    signal zoomReported(bool zoomed)

    clip: true
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: zoomState.zoomed ? Copy.t("zoomOut") : Copy.t("zoomIn")
    Accessible.onPressAction: zoomState.doubleTap()
    Keys.onSpacePressed: zoomState.doubleTap()
    Keys.onReturnPressed: zoomState.doubleTap()
    Keys.onEnterPressed: zoomState.doubleTap()

    PhotoZoom {
        id: zoomState
        onZoomedChanged: zoomed => page.zoomReported(zoomed)
    }

    Item {
        id: content
        width: page.width
        height: page.height
        transform: [
            Translate { x: zoomState.offset.x; y: zoomState.offset.y },
            Scale {
                origin.x: content.width / 2
                origin.y: content.height / 2
                xScale: zoomState.scale
                yScale: zoomState.scale
            }
        ]

        Image {
            id: picture
            objectName: "site-photo-viewer-image"
            anchors.fill: parent
            visible: page.shown.kind === "image" && status !== Image.Error
            source: page.shown.kind === "image" ? page.shown.source : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            smooth: true
        }
        MediaIcon {
            objectName: "site-photo-viewer-symbol"
            anchors.centerIn: parent
            visible: !picture.visible
            name: page.shown.kind === "placeholder" ? "photo" : "broken"
            size: page.shown.kind === "placeholder" ? 72 : 64
            color: Qt.rgba(1, 1, 1, 0.54)
        }
    }

    MouseArea {
        id: mouse
        objectName: "site-photo-viewer-zoom"
        property point last
        anchors.fill: parent
        // While zoomed a drag pans the photo instead of turning the page.
        preventStealing: zoomState.zoomed
        cursorShape: zoomState.zoomed ? Qt.OpenHandCursor : Qt.ArrowCursor
        onPressed: mouse => last = Qt.point(mouse.x, mouse.y)
        onPositionChanged: mouse => {
            if (zoomState.zoomed) zoomState.pan(Qt.point(mouse.x - last.x, mouse.y - last.y))
            last = Qt.point(mouse.x, mouse.y)
        }
        onDoubleClicked: zoomState.doubleTap()
        onWheel: wheel => zoomState.wheelZoom(wheel.angleDelta.y > 0 ? 1.1 : 1 / 1.1)
    }
    // Above the mouse area, which would otherwise take the first finger as a mouse.
    MultiPointTouchArea {
        anchors.fill: parent
        mouseEnabled: false
        onPressed: points => { for (const p of points) zoomState.contactDown(p.pointId, Qt.point(p.x, p.y)) }
        onUpdated: points => { for (const p of points) zoomState.contactMoved(p.pointId, Qt.point(p.x, p.y)) }
        onReleased: points => { for (const p of points) zoomState.contactUp(p.pointId) }
        onCanceled: points => { for (const p of points) zoomState.contactUp(p.pointId) }
    }
}
