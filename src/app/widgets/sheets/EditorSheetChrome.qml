import QtQuick
import Pelarvinde

// The glass frame of an editor panel: rounded top corners, the sheet surface, a blur.
Item {
    id: chrome
    objectName: "editor-sheet-chrome"
    property string panelKey: "editor-sheet-panel"
    default property alias content: panel.content

    GlassPanel {
        id: panel
        objectName: chrome.panelKey
        anchors.fill: parent
        borderRadius: AppTheme.panelRadius
        topCornersOnly: true
        // Denser than a floating panel: an editor must stay legible over any screen.
        color: AppTheme.denserPanel(AppTheme.surfaces.sheetFill, 0.85)
        blur: AppTheme.panelBlur
    }
}
