import QtQuick
import Pelarvinde

// One key figure: its icon in the accent, the value large and the label small.
FiguresPanel {
    id: tile
    property string icon: ""
    property string value: ""
    property string label: ""
    accessibleName: label + ": " + value

    Column {
        id: column
        width: parent.width
        // Centred in the tile's height, which its grid gives it.
        y: Math.max(0, (tile.height - 2 * AppTheme.spaceM - column.implicitHeight) / 2)
        spacing: AppTheme.spaceXs
        LineIcon { name: tile.icon; color: tile.accent }
        PelarText {
            objectName: tile.objectName + "-value"
            width: column.width
            role: "display"
            font: DashboardLook.weighted(AppTheme.headlineSmall, Font.ExtraBold)
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.surfaces.textStrong
            text: tile.value
        }
        PelarText {
            width: column.width
            role: "caption"
            elide: Text.ElideRight
            text: tile.label
        }
    }
}
