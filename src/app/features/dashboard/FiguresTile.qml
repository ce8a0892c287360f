import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One key figure: its icon in the accent, the value large and the label small.
FiguresPanel {
    id: tile
    property string icon: ""
    property string value: ""
    property string label: ""
    accessibleName: label + ": " + value

    ColumnLayout {
        id: column
        width: parent.width
        // Centred in the tile's height, which its grid gives it.
        y: Math.max(0, (tile.height - 2 * AppTheme.spaceM - column.implicitHeight) / 2)
        spacing: AppTheme.spaceXs
        LineIcon { name: tile.icon; color: tile.accent }
        PelarText {
            objectName: tile.objectName + "-value"
            Layout.fillWidth: true
            role: "display"
            font: DashboardLook.weighted(AppTheme.headlineSmall, Font.ExtraBold)
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.surfaces.textStrong
            text: tile.value
        }
        PelarText {
            Layout.fillWidth: true
            role: "caption"
            elide: Text.ElideRight
            text: tile.label
        }
    }
}
