import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The sheet that greets one newly unlocked milestone: its stamp popping in under a glow,
// its title and text, and the ways on.
Item {
    id: sheet
    objectName: "celebration-sheet"
    property NavigatorRoute route: null
    required property CelebrationSheetState state

    // The stamp's entrance: a linear motion, eased for the scale.
    property real motion: 0
    readonly property real eased: 1 - Math.pow(1 - motion, 3)
    readonly property real stampScale: eased < 0.7 ? 0.62 + (1.08 - 0.62) * eased / 0.7
                                                    : 1.08 - 0.08 * (eased - 0.7) / 0.3
    readonly property real glow: motion < 0.55 ? 0.55 * motion / 0.55
                                               : 0.55 - (0.55 - 0.22) * (motion - 0.55) / 0.45
    NumberAnimation { target: sheet; property: "motion"; from: 0; to: 1; duration: 650; running: true }

    // Clear of the window's foot by more than its sides: the barrier ends there.
    implicitHeight: panel.implicitHeight + AppTheme.spaceL + AppTheme.spaceXl
    Keys.onEscapePressed: if (route) route.dismiss()

    GlassPanel {
        id: panel
        objectName: "milestone-celebration"
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        // The buttons stand as far from the foot as the close button from the top.
        implicitHeight: column.implicitHeight + AppTheme.spaceL + AppTheme.spaceXl
        borderRadius: AppTheme.largeRadius
        color: AppTheme.surfaces.panelFill

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: panel.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM

            PelarSheetCloseButton {
                objectName: "celebration-close"
                Layout.alignment: Qt.AlignRight
                route: sheet.route
            }
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: DashboardLook.celebrationStamp + 2 * DashboardLook.glowReach
                implicitHeight: implicitWidth
                scale: sheet.stampScale
                StampGlow {
                    objectName: "celebration-glow"
                    anchors.fill: parent
                    stampSize: DashboardLook.celebrationStamp
                    opacity: sheet.glow
                }
                MilestoneStampItem {
                    objectName: "celebration-stamp"
                    anchors.centerIn: parent
                    width: DashboardLook.celebrationStamp
                    height: DashboardLook.celebrationStamp
                    code: sheet.state.code
                    unlocked: true
                    mutedColor: AppTheme.surfaces.textMuted
                }
            }
            PelarText {
                objectName: "celebration-title"
                Layout.fillWidth: true
                role: "display"
                font: DashboardLook.weighted(AppTheme.headlineSmall, Font.Bold)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: AppTheme.surfaces.textStrong
                text: Copy.t(sheet.state.titleKey)
            }
            PelarText {
                objectName: "celebration-body"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                lineHeight: DashboardLook.bodyLineHeight
                text: Copy.t(sheet.state.bodyKey)
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: AppTheme.spaceM
                PelarButton {
                    objectName: "milestone-celebration-ok"
                    focus: true
                    text: Copy.t("msNice")
                    Accessible.name: text
                    onClicked: sheet.route.close(false)
                }
                PelarButton {
                    objectName: "milestone-celebration-shelf"
                    variant: "text"
                    text: Copy.t("msShowInAccount")
                    Accessible.name: text
                    onClicked: sheet.route.close(true)
                }
            }
        }
    }
}
