import QtQuick
import QtQuick.Shapes
import Pelarvinde

// The turning ring of work in progress: three quarters of a circle in the given colour.
Item {
    id: ring
    objectName: "busy-ring"
    property bool running: true
    property color color: AppTheme.surfaces.accent
    property real size: AppTheme.iconMedium
    property real stroke: Math.max(2, size / 9)

    implicitWidth: size
    implicitHeight: size
    visible: running
    Accessible.role: Accessible.Animation
    Accessible.name: Copy.t("busy")

    Shape {
        id: arc
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (ring.width - ring.stroke) / 2
                radiusY: (ring.height - ring.stroke) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }
        RotationAnimation on rotation {
            running: ring.running && ring.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
