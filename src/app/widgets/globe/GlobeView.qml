import QtQuick
import QtQuick.Shapes
import QtQuick3D
import Pelarvinde

// The 3D globe: the textured sphere under a soft light with its halo, the points placed
// where the controller projects them, and drag, fling, wheel and pinch input handed to
// the controller. Where the renderer has no 3D (the software renderer) a flat disc
// stands in, so the points and input still work.
Item {
    id: view
    required property GlobeController controller
    // Builds one point's view; it gets the point model's roles.
    // Whether the selected point's glow pulses.
    property bool reduceMotion: false
    // The sphere's radius at zoom 0.
    property real baseRadius: 200
    property bool interactive: true
    readonly property bool has3d: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
    signal wheelTurned(real deltaY)
    // A point was tapped: its key.
    signal pointTapped(string key)
    // A pinch on a trackpad, by its scale since it began.
    signal pinched(real scale)

    onBaseRadiusChanged: if (controller) controller.baseRadius = baseRadius
    onWidthChanged: controller.viewResized(width, height)
    onHeightChanged: controller.viewResized(width, height)
    Component.onCompleted: {
        controller.baseRadius = baseRadius
        controller.viewBuilt(width, height)
    }
    Component.onDestruction: controller.viewGone()

    // The halo: a soft ring behind the sphere that grows with the zoom.
    Shape {
        id: halo
        objectName: "globe-halo"
        readonly property real side: 2 * view.controller.sphereRadius * 1.14
        anchors.centerIn: parent
        width: side
        height: side
        visible: side < 6 * Math.max(view.width, view.height)
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: halo.side / 2
                centerY: halo.side / 2
                centerRadius: halo.side / 2
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0.78; color: view.controller.haloClear }
                GradientStop { position: 0.86; color: view.controller.haloInner }
                GradientStop { position: 0.91; color: view.controller.haloMiddle }
                GradientStop { position: 0.96; color: view.controller.haloOuter }
                GradientStop { position: 1.0; color: view.controller.haloClear }
            }
            PathAngleArc {
                centerX: halo.side / 2
                centerY: halo.side / 2
                radiusX: halo.side / 2
                radiusY: halo.side / 2
                startAngle: 0
                sweepAngle: 360
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: view.has3d
        sourceComponent: View3D {
            id: scene
            objectName: "globe-view3d"
            readonly property GlobeController globe: view.controller
            environment: SceneEnvironment {
                backgroundMode: SceneEnvironment.Transparent
                antialiasingMode: SceneEnvironment.NoAA
            }
            // An orthographic camera draws the same at any distance, but must stay outside
            // the sphere, which at the closest zoom of a large window is thousands of
            // pixels across: one inside it sees only the sphere's back faces, culled.
            OrthographicCamera {
                z: scene.globe.sphereRadius + 1000
                clipFar: 2 * scene.globe.sphereRadius + 2000
            }
            DirectionalLight {
                eulerRotation.x: -18
                eulerRotation.y: -28
                brightness: 0.9
                ambientColor: scene.globe.ambientColor
            }
            Node {
                eulerRotation.x: scene.globe.latitude
                Model {
                    source: "#Sphere"
                    readonly property real s: scene.globe.sphereRadius / 50
                    scale: Qt.vector3d(s, s, s)
                    eulerRotation.y: -scene.globe.longitude
                    materials: PrincipledMaterial {
                        baseColorMap: Texture {
                            source: scene.globe.textureUrl
                        }
                        roughness: 0.9
                        metalness: 0
                    }
                }
            }
        }
    }

    // Without 3D: the sea as a disc.
    Rectangle {
        objectName: "globe-disc"
        visible: !view.has3d
        anchors.centerIn: parent
        width: 2 * view.controller.sphereRadius
        height: width
        radius: width / 2
        color: view.controller.seaColor
    }

    // Tells the controller once the texture can be drawn.
    Image {
        visible: false
        source: view.controller.textureUrl
        asynchronous: true
        sourceSize.width: 16
        onStatusChanged: if (status === Image.Ready || status === Image.Error) view.controller.textureLoaded()
    }

    MouseArea {
        id: input
        objectName: "globe-input"
        anchors.fill: parent
        enabled: view.interactive
        property bool dragged: false
        property point pressedAt
        onPressed: mouse => {
            dragged = false
            pressedAt = Qt.point(mouse.x, mouse.y)
            view.controller.dragStart(mouse.x, mouse.y)
        }
        onPositionChanged: mouse => {
            if (Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) > 4) dragged = true
            view.controller.dragMove(mouse.x, mouse.y)
        }
        onReleased: mouse => {
            view.controller.dragEnd()
            if (dragged) return
            // While the globe turns, the views of plain cells stay behind and let taps through.
            const cell = view.controller.points.cellAt(mouse.x, mouse.y)
            if (cell.length > 0)
                view.pointTapped(cell)
            else
                view.controller.tap(mouse.x, mouse.y)
        }
        // A pinch took the finger over: the turn it began ends where it is.
        onCanceled: view.controller.dragCancel()
        onWheel: wheel => {
            view.controller.wheel(wheel.angleDelta.y)
            view.wheelTurned(-wheel.angleDelta.y)
        }
    }
    // Where the pointer rests, so that the cell under it follows the turning globe.
    HoverHandler {
        onPointChanged: view.controller.points.setPointer(point.position.x, point.position.y, hovered)
        onHoveredChanged: view.controller.points.setPointer(point.position.x, point.position.y, hovered)
    }
    // Fingers on a touch screen zoom the sphere; whoever shows the view follows them itself.
    PinchHandler {
        target: null
        enabled: view.interactive
        acceptedDevices: PointerDevice.TouchScreen
        onActiveChanged: active ? view.controller.pinchStart() : view.controller.pinchEnd()
        onActiveScaleChanged: view.controller.pinchUpdate(activeScale)
    }
    // So does a trackpad's pinch, which is also told by its scale.
    PinchHandler {
        target: null
        enabled: view.interactive
        acceptedDevices: PointerDevice.TouchPad
        onActiveChanged: active ? view.controller.pinchStart() : view.controller.pinchEnd()
        onActiveScaleChanged: {
            view.controller.pinchUpdate(activeScale)
            view.pinched(activeScale)
        }
    }

    // The plain cells at rest, by stacking level (own sites over the others), each under
    // the views of its level.
    Binding {
        target: view.controller.points
        property: "layered"
        value: view.has3d
    }
    GlobeCellLayer {
        anchors.fill: parent
        visible: view.has3d
        points: view.controller.points
        level: 0
        z: 0
    }
    GlobeCellLayer {
        anchors.fill: parent
        visible: view.has3d
        points: view.controller.points
        level: 1
        z: 1
    }

    Repeater {
        model: view.controller.points
        // The spin moves the cells directly, not through their bindings.
        onItemAdded: (index, item) => {
            view.controller.points.attachCell(item.pointKey, item)
            item.layered = Qt.binding(() => view.has3d)
            item.growingChanged.connect(() => view.controller.points.holdCell(item.pointKey, item.growing))
        }
        onItemRemoved: (index, item) => {
            if (view.controller) view.controller.points.detachCell(item.pointKey, item)
        }
        delegate: GlobePointView {
            reduceMotion: view.reduceMotion
            onTapped: key => view.pointTapped(key)
        }
    }
}
