import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One species of a grid: its picture (or a placeholder), names and dive count; a tap or
// Enter opens its card.
Rectangle {
    id: cell
    property var cellData: ({})
    signal opened(string taxonId)
    objectName: "life-collection-taxon-" + (cellData.id || "")
    radius: LifeLook.boxRadius
    color: AppTheme.surfaces.panelFill
    clip: true
    activeFocusOnTab: true
    border.width: activeFocus ? AppTheme.focusRing : 0
    border.color: LifeLook.teal
    Accessible.role: Accessible.Button
    Accessible.name: cellData.name || ""
    Accessible.onPressAction: opened(cellData.id)
    Keys.onReturnPressed: opened(cellData.id)
    Keys.onEnterPressed: opened(cellData.id)
    Keys.onSpacePressed: opened(cellData.id)
    TapHandler { onTapped: cell.opened(cell.cellData.id) }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Qt.alpha(LifeLook.teal, LifeLook.pictureTint)
            LineIcon {
                anchors.centerIn: parent
                visible: picture.status !== Image.Ready
                name: cell.cellData.missing ? "view" : "smile"
                color: AppTheme.surfaces.textMuted
            }
            Image {
                id: picture
                anchors.fill: parent
                source: cell.cellData.thumb || ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: AppTheme.spaceS
            spacing: 0
            PelarText {
                Layout.fillWidth: true
                role: "strong"
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                text: cell.cellData.name || ""
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                italic: true
                elide: Text.ElideRight
                text: cell.cellData.scientific || ""
            }
            PelarText {
                Layout.fillWidth: true
                visible: text !== ""
                role: "caption"
                color: cell.cellData.missing ? AppTheme.surfaces.textMuted : LifeLook.teal
                text: cell.cellData.line || ""
            }
        }
    }
}
