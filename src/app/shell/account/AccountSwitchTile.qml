import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A title and subtitle with a switch at the end; Space toggles it when it has the focus.
// `toggledByUser` carries the asked value; the owner decides what `checked` shows.
RowLayout {
    id: tile
    property alias key: toggle.objectName
    property string title
    property string subtitle
    property bool checked: false
    property bool switchEnabled: true
    signal toggledByUser(bool on)

    Layout.fillWidth: true
    spacing: AppTheme.spaceM

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: tile.title
            color: AppTheme.surfaces.textStrong
            font: AppTheme.bodyLarge
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: tile.subtitle.length > 0
            text: tile.subtitle
            color: AppTheme.surfaces.textMuted
            font: AppTheme.bodySmall
            wrapMode: Text.Wrap
        }
    }
    PelarSwitch {
        id: toggle
        checked: tile.checked
        enabled: tile.switchEnabled
        Accessible.name: tile.title
        onToggled: {
            const asked = checked
            // The shown value follows the state, not the click.
            checked = Qt.binding(function() { return tile.checked })
            tile.toggledByUser(asked)
        }
    }
}
