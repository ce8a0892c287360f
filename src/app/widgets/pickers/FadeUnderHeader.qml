import QtQuick
import Qt5Compat.GraphicalEffects
import Pelarvinde

// Wraps a row of a list that scrolls under a pinned, translucent header: the row fades
// out as it passes under the header and lets clicks above `passThroughAt` through. A focus
// scope, so that a list giving its current row the focus leaves it on the row's control.
FocusScope {
    id: fade
    property real transparentAt: 56
    readonly property real opaqueAt: 116
    readonly property real passThroughAt: 116
    readonly property real fadeExtent: opaqueAt - transparentAt
    default property alias content: row.data

    // The nearest enclosing scrolling view.
    readonly property Item viewport: {
        for (let at = parent; at; at = at.parent)
            if (at instanceof Flickable) return at
        return null
    }
    // The row's top in the viewport's coordinates; NaN without one.
    readonly property real topInViewport: {
        if (!viewport) return NaN
        void (viewport.contentY + y + height)
        return mapToItem(viewport, 0, 0).y
    }
    readonly property bool masked: !isNaN(topInViewport) && fadeExtent > 0 && height > 0
                                   && topInViewport < transparentAt + fadeExtent

    implicitWidth: row.childrenRect.width
    implicitHeight: row.childrenRect.height
    clip: true
    containmentMask: QtObject {
        function contains(point: point): bool {
            if (isNaN(fade.topInViewport)) return point.x >= 0 && point.y >= 0 && point.x <= fade.width && point.y <= fade.height
            return fade.topInViewport + point.y >= fade.passThroughAt
                   && point.x >= 0 && point.x <= fade.width && point.y >= 0 && point.y <= fade.height
        }
    }

    Item {
        id: row
        anchors.fill: parent
        layer.enabled: fade.masked && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Item {
                width: row.width
                height: row.height
                Rectangle {
                    width: parent.width
                    y: fade.transparentAt - fade.topInViewport
                    height: fade.fadeExtent
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "#00FFFFFF" }
                        GradientStop { position: 0.25; color: "#28FFFFFF" }
                        GradientStop { position: 0.5; color: "#80FFFFFF" }
                        GradientStop { position: 0.75; color: "#D7FFFFFF" }
                        GradientStop { position: 1.0; color: "#FFFFFFFF" }
                    }
                }
                Rectangle {
                    width: parent.width
                    y: fade.transparentAt - fade.topInViewport + fade.fadeExtent
                    height: Math.max(0, parent.height - y)
                    color: "white"
                }
            }
        }
    }
}
