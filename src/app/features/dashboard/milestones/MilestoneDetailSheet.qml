import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One milestone in full: its stamp, title and text, or the hint of how to reach it.
Item {
    id: sheet
    objectName: "milestone-detail-sheet"
    property NavigatorRoute route: null
    required property var item

    implicitHeight: panel.implicitHeight + 2 * AppTheme.spaceL
    Keys.onEscapePressed: if (route) route.dismiss()

    GlassPanel {
        id: panel
        objectName: "milestone-detail"
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
        borderRadius: AppTheme.largeRadius
        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: panel.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM
            MilestoneStampItem {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: DashboardLook.detailStamp
                implicitHeight: DashboardLook.detailStamp
                code: sheet.item.code
                unlocked: sheet.item.unlocked
                mutedColor: AppTheme.surfaces.textMuted
            }
            PelarText {
                objectName: "milestone-detail-title"
                Layout.fillWidth: true
                role: "subtitle"
                font: DashboardLook.weighted(AppTheme.titleMedium, Font.Bold)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Copy.t(sheet.item.title_key)
            }
            PelarText {
                objectName: "milestone-detail-text"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: sheet.item.unlocked ? Copy.t(sheet.item.bodyKey) : Copy.t("msLockedHint")
            }
            PelarText {
                objectName: "milestone-detail-date"
                Layout.fillWidth: true
                role: "muted"
                horizontalAlignment: Text.AlignHCenter
                visible: sheet.item.unlocked && sheet.item.date_text !== ""
                text: sheet.item.date_text
            }
            PelarButton {
                objectName: "milestone-detail-close"
                Layout.alignment: Qt.AlignHCenter
                variant: "text"
                focus: true
                text: Copy.t("close")
                Accessible.name: text
                onClicked: sheet.route.close()
            }
        }
    }
}
