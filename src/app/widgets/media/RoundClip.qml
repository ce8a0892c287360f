import QtQuick
import Qt5Compat.GraphicalEffects
import Pelarvinde

// Clips its content to a rectangle with curved corners (a circle when the radius is half
// the side); the software renderer, which has no shader effects, clips square.
Item {
    id: clipper
    default property alias content: inner.data
    property real radius: 0
    // False while the content draws nothing (a picture still loading): the mask and its
    // layer are made once there is something to clip.
    property bool needed: true
    readonly property bool masks: GraphicsInfo.api !== GraphicsInfo.Software && radius > 0 && needed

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
