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
        width: parent.width
        spacing: AppTheme.spaceXs
        LineIcon { name: tile.icon; color: tile.accent }
        PelarText {
            objectName: tile.objectName + "-value"
            Layout.fillWidth: true
            role: "display"
            font.weight: Font.ExtraBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: AppTheme.bodySmall.pixelSize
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
