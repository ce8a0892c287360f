import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// All of the diver's milestones as stamps on their shelves, the latest on top, and the
// switch of the celebration sheets.
Rectangle {
    id: page
    objectName: "milestones-page"
    property NavigatorRoute route: null
    required property MilestonesPageState state

    color: AppTheme.colors.background
    Component.onDestruction: state.closePage()
    Keys.onEscapePressed: if (route) route.dismiss()

    RowLayout {
        id: bar
        x: AppTheme.spaceL
        y: AppTheme.spaceM
        width: page.width - 2 * AppTheme.spaceL
        PelarText {
            Layout.fillWidth: true
            role: "title"
            text: Copy.t("msShelf")
            elide: Text.ElideRight
        }
        PelarSheetCloseButton {
            objectName: "milestones-back"
            route: page.route
        }
    }

    PelarFlickable {
        id: scroll
        objectName: "milestones-scroll"
        anchors.fill: parent
        anchors.topMargin: bar.y + bar.height + AppTheme.spaceS
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL

        ColumnLayout {
            id: column
            x: Math.max(AppTheme.spaceL, (scroll.width - DashboardLook.pageMaxWidth) / 2)
            width: Math.min(scroll.width - 2 * AppTheme.spaceL, DashboardLook.pageMaxWidth)
            spacing: AppTheme.spaceL

            PelarSwitch {
                id: uiToggle
                objectName: "milestones-ui-toggle"
                Layout.fillWidth: true
                focus: true
                text: Copy.t("msShowCelebrations")
                checked: page.state.uiEnabled
                onToggled: page.state.setUi(checked)
                contentItem: PelarText {
                    text: uiToggle.text
                    rightPadding: uiToggle.indicator.width + uiToggle.spacing
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                }
            }
            BusyRing {
                objectName: "milestones-loading"
                Layout.alignment: Qt.AlignHCenter
                visible: page.state.loading
                running: visible
            }
            GlassPanel {
                objectName: "milestones-last"
                visible: page.state.latest.code !== undefined
                Layout.fillWidth: true
                implicitHeight: lastRow.implicitHeight + 2 * AppTheme.spaceM
                RowLayout {
                    id: lastRow
                    x: AppTheme.spaceM
                    y: AppTheme.spaceM
                    width: parent.width - 2 * AppTheme.spaceM
                    spacing: AppTheme.spaceM
                    MilestoneStampItem {
                        implicitWidth: DashboardLook.cellStamp
                        implicitHeight: DashboardLook.cellStamp
                        code: page.state.latest.code ?? ""
                        unlocked: true
                        mutedColor: AppTheme.surfaces.textMuted
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        PelarText { role: "caption"; text: Copy.t("msLastMilestone") }
                        PelarText {
                            objectName: "milestones-last-title"
                            Layout.fillWidth: true
                            role: "strong"
                            elide: Text.ElideRight
                            text: page.state.latest.title_key ? Copy.t(page.state.latest.title_key) : ""
                        }
                        PelarText {
                            role: "caption"
                            visible: text !== ""
                            text: page.state.latest.date_text ?? ""
                        }
                    }
                }
            }
            Repeater {
                model: page.state.shelves
                onItemAdded: (index, item) => item.opened.connect(code => page.state.openDetail(code))
                ColumnLayout {
                    id: shelf
                    required property var modelData
                    signal opened(string code)
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    PelarText {
                        objectName: "milestones-group-" + shelf.modelData.name
                        role: "heading"
                        color: AppTheme.surfaces.textStrong
                        text: Copy.t(shelf.modelData.title_key)
                    }
                    Flow {
                        objectName: "milestones-grid-" + shelf.modelData.name
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        Repeater {
                            model: shelf.modelData.items
                            onItemAdded: (index, item) => item.picked.connect(shelf.opened)
                            MilestoneCell {
                                id: cell
                                required property var modelData
                                signal picked(string code)
                                item: cell.modelData
                                onOpened: cell.picked(cell.modelData.code)
                            }
                        }
                    }
                }
            }
        }
    }
}
