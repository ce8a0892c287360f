import QtQuick
import Pelarvinde

// The globe's zoom controls: back to the previous view, zoom in and out, the idle spin
// and back home.
GlassPanel {
    id: controls
    required property GlobePageState state
    objectName: "globe-zoom-controls"
    borderRadius: 16
    floating: true
    implicitWidth: column.implicitWidth + 8
    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        x: 4
        y: 4
        GlobeIconButton {
            objectName: "globe-back"
            iconName: "rotateLeft"
            label: Copy.t("globePrevView")
            enabled: controls.state.canGoBack
            onPressed: controls.state.goBackView()
        }
        GlobeIconButton {
            objectName: "zoom-in"
            glyph: "add"
            label: Copy.t("zoomIn")
            onPressed: controls.state.nudgeZoom(1)
        }
        GlobeIconButton {
            objectName: "zoom-out"
            glyph: "remove"
            label: Copy.t("zoomOut")
            onPressed: controls.state.nudgeZoom(-1)
        }
        GlobeIconButton {
            objectName: "globe-spin"
            iconName: controls.state.spin ? "close" : "refresh"
            label: controls.state.spin ? Copy.t("globeSpinStop") : Copy.t("globeSpin")
            tint: controls.state.spin ? controls.state.ownColour : AppTheme.surfaces.textStrong
            onPressed: controls.state.toggleSpin()
        }
        GlobeIconButton {
            objectName: "zoom-reset"
            iconName: "location"
            label: Copy.t("globeRecenter")
            onPressed: controls.state.goHome()
        }
    }
}
