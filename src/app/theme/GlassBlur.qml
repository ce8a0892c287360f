import QtQuick
import Qt5Compat.GraphicalEffects
import Pelarvinde

// The blurred view behind a glass panel. A file of its own, loaded by address, so that the
// effects module and its shader compiler load only once a panel blurs, not with every view.
Item {
    id: layer

    required property Item panel

    clip: panel.topCornersOnly
    ShaderEffectSource {
        id: captured
        anchors.fill: parent
        visible: false
        sourceItem: layer.panel.behind
        live: true
        recursive: false
        sourceRect: {
            const panel = layer.panel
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
        radius: Math.min(64, layer.panel.blur * 2.5)
        transparentBorder: false
    }
    Rectangle {
        id: mask
        width: parent.width
        height: parent.height + layer.panel.bottomOverhang
        radius: layer.panel.borderRadius
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: blurred
        maskSource: ShaderEffectSource {
            sourceItem: mask
            sourceRect: Qt.rect(0, 0, mask.width, layer.height)
            hideSource: true
        }
    }
}
