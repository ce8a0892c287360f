import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A choice among a few values in a glass panel: the icon, then a drop-down labelled with
// the label. A value outside the choices shows as no selection and is kept as it is.
GlassPanel {
    id: tile
    property string icon: ""
    property string label: ""
    property string value: ""
    // Each: {value, text}.
    property var choices: []
    property string fieldKey: ""
    signal chosen(string value)

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 2 * AppTheme.spaceXs
    borderRadius: AppTheme.largeRadius

    RowLayout {
        id: row
        x: AppTheme.spaceM
        y: AppTheme.spaceXs
        width: tile.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceM
        LineIcon {
            name: tile.icon
            color: AppTheme.surfaces.accent
        }
        PelarText {
            role: "fieldLabel"
            text: tile.label
        }
        PelarComboBox {
            objectName: tile.fieldKey
            Layout.fillWidth: true
            label: tile.label
            model: tile.choices
            textRole: "text"
            valueRole: "value"
            currentIndex: tile.choices.findIndex(c => c.value === tile.value)
            onActivated: index => tile.chosen(tile.choices[index].value)
        }
    }
}
