import QtQuick
import Pelarvinde

// A translucent panel over a blurred view of what lies behind it.
Item {
    id: panel

    default property alias content: inner.data
    property real borderRadius: AppTheme.panelRadius
    // Sheets round their top corners only.
    property bool topCornersOnly: false
    property real inset: 0
    // Over the globe: the blur shows only the backdrop picture, never the globe beneath, whose
    // ice and night side would show through a thin glass sharply; a dense tint keeps every
    // text and icon on it readable.
    property bool floating: false
    property color color: floating ? AppTheme.surfaces.floatFill : AppTheme.surfaces.panelFill
    // Gaussian strength of the backdrop blur; 0 or less draws no blur and clips nothing.
    property real blur: floating ? 0 : AppTheme.panelBlur
    // What the blur shows; the backdrop when none is given.
    property Item behind: AppTheme.backdrop

    // An opaque fill hides any blur under it: none is drawn.
    readonly property bool wantsBlur: blur > 0 && behind !== null && color.a < 1
    readonly property bool blurs: wantsBlur && GraphicsInfo.api !== GraphicsInfo.Software
    // Glass meant to blur that draws no blur (the software renderer has none, and a blur is
    // ready a moment after its panel) would show whatever lies beneath through its thin
    // tint: its tint is drawn opaque instead.
    readonly property color fill: wantsBlur && !(blurs && blurLayer.status === Loader.Ready)
                                  ? Qt.alpha(color, 1) : color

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
        // The panel shows its plain fill until the blur is ready.
        asynchronous: true
        Component.onCompleted: setSource("GlassBlur.qml", {panel: panel})
    }

    Item {
        objectName: "glass-panel-surface"
        anchors.fill: parent
        clip: panel.topCornersOnly
        Rectangle {
            width: parent.width
            height: parent.height + panel.bottomOverhang
            radius: panel.borderRadius
            color: panel.fill
            border.width: AppTheme.hairline
            border.color: AppTheme.surfaces.panelBorder
        }
    }

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: panel.inset
    }
}
