pragma ComponentBehavior: Bound
import QtQuick
import Pelarvinde

// The sites as cards, as many columns as fit cells of at most the largest width.
Flow {
    id: grid
    required property var sites
    signal opened(string entryId)
    signal actions(string entryId)

    readonly property int columns: Math.max(1, Math.ceil((width + HorizonLook.cellGap) / (HorizonLook.cellMaxWidth + HorizonLook.cellGap)))
    readonly property real cellWidth: (width + HorizonLook.cellGap) / columns - HorizonLook.cellGap
    spacing: HorizonLook.cellGap

    Repeater {
        model: grid.sites
        HorizonSiteCard {
            id: cell
            required property var modelData
            site: cell.modelData
            width: grid.cellWidth
            height: grid.cellWidth / HorizonLook.cellRatio
            onOpened: grid.opened(cell.modelData.id)
            onActions: grid.actions(cell.modelData.id)
        }
    }
}
