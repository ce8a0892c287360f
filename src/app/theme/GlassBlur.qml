import QtQuick
import Qt5Compat.GraphicalEffects
import Pelarvinde

// The blurred view behind a glass panel. A file of its own, loaded by address, so that the
// effects module and its shader compiler load only once a panel blurs, not with every view.
Item {
    id: layer

    required property Item panel
    // The blur is drawn at a fraction of the panel's size and scaled up: a blur hides the lost
    // detail, and every buffer of the effect chain shrinks by the square of the fraction.
    readonly property real fraction: AppTheme.panelBlurResolution

    clip: panel.topCornersOnly

    Item {
        id: reduced
        objectName: "glass-panel-blur-reduced"
        width: Math.ceil(layer.width * layer.fraction)
        height: Math.ceil((layer.height + layer.panel.bottomOverhang) * layer.fraction)
        scale: 1 / layer.fraction
        transformOrigin: Item.TopLeft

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
                return panel.mapToItem(panel.behind, 0, 0, reduced.width / layer.fraction,
                                       reduced.height / layer.fraction)
            }
        }
        FastBlur {
            id: blurred
            anchors.fill: parent
            visible: false
            source: captured
            radius: Math.min(64, layer.panel.blur * 2.5) * layer.fraction
            transparentBorder: false
        }
        Rectangle {
            id: mask
            anchors.fill: parent
            radius: layer.panel.borderRadius * layer.fraction
            visible: false
        }
        OpacityMask {
            anchors.fill: parent
            source: blurred
            maskSource: mask
        }
    }
}
