import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One facet of the wizard (trips, categories, sites, buddies): a panel with its title and
// one chip per entry, or its empty text.
GlassPanel {
    id: block
    required property string title
    required property string lineIcon
    required property var chips
    required property string chipPrefix
    required property string emptyText
    signal picked(string chipId)

    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: block.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceS
        RowLayout {
            spacing: AppTheme.spaceS
            LineIcon {
                name: block.lineIcon
                size: AppTheme.iconMedium
                color: AppTheme.surfaces.accent
            }
            PelarText { role: "heading"; text: block.title }
        }
        PelarText {
            visible: chipRepeater.count === 0
            role: "caption"
            text: block.emptyText
        }
        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Repeater {
                id: chipRepeater
                model: block.chips
                // The entry's text comes through the model: a role named like the chip's own
                // label property would hide it.
                delegate: SatelliteChip {
                    id: facetChip
                    required property var model
                    objectName: block.chipPrefix + model.chip_id
                    label: model.label
                    selected: model.chosen
                    iconName: model.chosen ? "check" : ""
                    onTapped: block.picked(facetChip.model.chip_id)
                }
            }
        }
    }
}
