import QtQuick
import Qt5Compat.GraphicalEffects
import Pelarvinde

// Clips its content to a rectangle with curved corners (a circle when the radius is half
// the side); the software renderer, which has no shader effects, clips square.
Item {
    id: clipper
    default property alias content: inner.data
    property real radius: 0
    readonly property bool masks: GraphicsInfo.api !== GraphicsInfo.Software && radius > 0

    clip: !masks
    Item {
        id: inner
        anchors.fill: parent
        layer.enabled: clipper.masks
        layer.smooth: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: inner.width
                height: inner.height
                radius: clipper.radius
            }
        }
    }
}
