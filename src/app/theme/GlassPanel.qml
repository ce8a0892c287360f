import QtQuick
import Qt5Compat.GraphicalEffects
import Pelarvinde

// A translucent panel over a blurred view of what lies behind it.
Item {
    id: panel

    default property alias content: inner.data
    property real borderRadius: AppTheme.panelRadius
    // Sheets round their top corners only.
    property bool topCornersOnly: false
    property real inset: 0
    property color color: AppTheme.surfaces.panelFill
    // Gaussian strength of the backdrop blur; 0 or less draws no blur and clips nothing.
    property real blur: AppTheme.panelBlur
    // What the blur shows; the backdrop when none is given.
    property Item behind: AppTheme.backdrop

    readonly property bool blurs: blur > 0 && behind !== null
                                  && GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: inner.childrenRect.width + 2 * inset
    implicitHeight: inner.childrenRect.height + 2 * inset

    Behavior on borderRadius { NumberAnimation { duration: AppTheme.shapeAnimationMs } }

    // The extra height hides the rounded bottom corners of a sheet below its edge.
    readonly property real bottomOverhang: topCornersOnly ? borderRadius : 0

    Loader {
        id: blurLayer
        objectName: "glass-panel-blur"
        anchors.fill: parent
        active: panel.blurs
        sourceComponent: Item {
            clip: panel.topCornersOnly
            ShaderEffectSource {
                id: captured
                anchors.fill: parent
                visible: false
                sourceItem: panel.behind
                live: true
                recursive: false
                sourceRect: {
                    // Re-read when the panel or the backdrop moves or resizes.
                    void (panel.x + panel.y + panel.width + panel.height + panel.behind.width + panel.behind.height)
                    return panel.mapToItem(panel.behind, 0, 0, panel.width, panel.height)
                }
            }
            FastBlur {
                id: blurred
                anchors.fill: parent
                visible: false
                source: captured
                radius: Math.min(64, panel.blur * 2.5)
                transparentBorder: false
            }
            Rectangle {
                id: mask
                width: parent.width
                height: parent.height + panel.bottomOverhang
                radius: panel.borderRadius
                visible: false
            }
            OpacityMask {
                anchors.fill: parent
                source: blurred
                maskSource: ShaderEffectSource {
                    sourceItem: mask
                    sourceRect: Qt.rect(0, 0, mask.width, blurLayer.height)
                    hideSource: true
                }
            }
        }
    }

    Item {
        objectName: "glass-panel-surface"
        anchors.fill: parent
        clip: panel.topCornersOnly
        Rectangle {
            width: parent.width
            height: parent.height + panel.bottomOverhang
            radius: panel.borderRadius
            color: panel.color
            border.width: 1
            border.color: AppTheme.surfaces.panelBorder
        }
    }

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: panel.inset
    }
}
