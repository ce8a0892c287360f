import QtQuick
import Pelarvinde

// The blurred view behind a glass panel, loaded only once a panel blurs. The backdrop is
// captured and blurred at a fraction of the panel's size and scaled up: a blur hides the lost
// detail, every buffer shrinks by the square of the fraction, and one shader blurs and rounds
// the corners, so a panel costs one small capture and one small layer.
Item {
    id: layer

    required property Item panel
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
            objectName: "glass-panel-blur-capture"
            anchors.fill: parent
            visible: false
            sourceItem: layer.panel.behind
            live: true
            recursive: false
            // Captured at the reduced size too: left empty it is the size of the source
            // rectangle, a full-size texture and depth buffer the blur samples sparsely anyway.
            textureSize: Qt.size(Math.ceil(reduced.width * Screen.devicePixelRatio),
                                 Math.ceil(reduced.height * Screen.devicePixelRatio))
            sourceRect: {
                const panel = layer.panel
                // Re-read when the panel or the backdrop moves or resizes.
                void (panel.x + panel.y + panel.width + panel.height + panel.behind.width + panel.behind.height)
                return panel.mapToItem(panel.behind, 0, 0, reduced.width / layer.fraction,
                                       reduced.height / layer.fraction)
            }
        }
        ShaderEffect {
            objectName: "glass-panel-blur-effect"
            anchors.fill: parent
            property variant source: captured
            property size texelStep: Qt.size(1 / Math.max(1, width), 1 / Math.max(1, height))
            property size itemSize: Qt.size(width, height)
            property real cornerRadius: Math.min(layer.panel.borderRadius * layer.fraction,
                                                 Math.min(width, height) / 2)
            // The taps lie this many texels apart: a Gaussian of about the panel's blur strength.
            property real spread: Math.max(0.5, layer.panel.blur * layer.fraction / 2)
            fragmentShader: "shaders/glassblur.frag.qsb"
            // Blurred once into a small layer whenever the backdrop changes, not per frame.
            layer.enabled: true
            layer.smooth: true
        }
    }
}
