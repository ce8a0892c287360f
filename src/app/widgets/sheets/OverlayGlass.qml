import QtQuick
import Pelarvinde

// The glass column of a full-window overlay page: edge to edge in a compact window, else
// 0.7 of the width and centred, 8 px from the top and 12 px from the bottom.
Item {
    id: overlay
    objectName: "overlay-glass"
    property string panelKey: "overlay-glass-panel"
    property color color: SheetLayout.overlayGlassFill(AppTheme.dark)
    property real compactInset: 12
    property real sigma: 16
    default property alias content: panel.content

    readonly property rect area: SheetLayout.overlayGlassRect(width, height, compactInset)
    // The part of the column that an opaque fill covers whole, in this item: clear of the
    // rounded corners and the hairline by the corner's radius. Empty for a translucent fill.
    readonly property rect opaqueArea: color.a < 1 || opacity < 1 || !visible ? Qt.rect(0, 0, 0, 0)
        : Qt.rect(area.x + panel.borderRadius, area.y + panel.borderRadius,
                  Math.max(0, area.width - 2 * panel.borderRadius), Math.max(0, area.height - 2 * panel.borderRadius))

    GlassPanel {
        id: panel
        objectName: overlay.panelKey
        x: overlay.area.x
        y: overlay.area.y
        width: overlay.area.width
        height: overlay.area.height
        borderRadius: AppTheme.panelRadius
        color: overlay.color
        blur: overlay.sigma
    }
}
