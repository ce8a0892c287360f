import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One milestone on a shelf: its stamp and title, faint while locked; opens its details.
FocusScope {
    id: cell
    objectName: "milestone-" + item.code
    required property var item
    signal opened()

    implicitWidth: DashboardLook.cellWidth
    implicitHeight: column.implicitHeight + AppTheme.spaceS
    opacity: item.unlocked ? 1 : 0.55
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: Copy.t(item.title_key)
    Accessible.onPressAction: opened()
    Keys.onReturnPressed: opened()
    Keys.onEnterPressed: opened()
    Keys.onSpacePressed: opened()

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.mediumRadius
        color: "transparent"
        border.width: cell.activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.colors.text
    }
    ColumnLayout {
        id: column
        width: cell.width
        spacing: AppTheme.spaceXs
        MilestoneStampItem {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: DashboardLook.cellStamp
            implicitHeight: DashboardLook.cellStamp
            code: cell.item.code
            unlocked: cell.item.unlocked
            mutedColor: AppTheme.surfaces.textMuted
        }
        PelarText {
            Layout.fillWidth: true
            role: "captionStrong"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: cell.item.unlocked ? AppTheme.surfaces.textStrong : AppTheme.surfaces.textMuted
            text: Copy.t(cell.item.title_key)
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: cell.opened()
    }
}
