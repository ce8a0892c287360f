pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The weather and sea at a site: the warning, now, the details, the forecast days (one
// selected and summarised) and the hours, with the weather source.
ColumnLayout {
    id: root
    objectName: "site-detail-conditions"
    required property SiteConditionsCardState card
    spacing: AppTheme.spaceS

    readonly property int nowColumns: width < 420 ? 2 : width < 560 ? 3 : 5
    readonly property int detailColumns: width >= 480 ? 3 : 2

    component Chip: Rectangle {
        id: chip
        property var chipData: ({})
        implicitWidth: chipText.implicitWidth + 2 * AppTheme.spaceS
        implicitHeight: AppTheme.chipHeight
        radius: height / 2
        color: chipData.ranked ? Qt.alpha(chipData.colour, SitePageLook.chipFill) : AppTheme.surfaces.chipFill
        border.width: AppTheme.hairline
        border.color: chipData.ranked ? Qt.alpha(chipData.colour, SitePageLook.chipEdge) : AppTheme.surfaces.panelBorder
        PelarText { id: chipText; anchors.centerIn: parent; text: chip.chipData.text || ""; role: "caption"; color: AppTheme.colors.text }
    }
    component Block: GlassPanel {
        id: block
        // The cards lie on the page's opaque panel: no backdrop to blur.
        blur: 0
        property string title: ""
        default property alias inner: blockColumn.data
        Layout.fillWidth: true
        implicitHeight: blockColumn.implicitHeight + 2 * AppTheme.spaceM
        ColumnLayout {
            id: blockColumn
            x: AppTheme.spaceM
            y: AppTheme.spaceM
            width: parent.width - 2 * AppTheme.spaceM
            spacing: AppTheme.spaceS
            PelarText { text: block.title.toUpperCase(); role: "captionStrong"; letterSpacing: AppTheme.hairline }
        }
    }

    Rectangle {
        objectName: "site-detail-conditions-watch"
        visible: root.card.watchShown
        Layout.fillWidth: true
        implicitHeight: watchRow.implicitHeight + 2 * AppTheme.spaceS
        radius: AppTheme.mediumRadius
        color: root.card.watchRough ? SitePageLook.warnRed : SitePageLook.amber
        RowLayout {
            id: watchRow
            x: AppTheme.spaceM
            y: AppTheme.spaceS
            width: parent.width - 2 * AppTheme.spaceM
            LineIcon { name: "warning"; size: AppTheme.iconMedium; color: root.card.watchRough ? SitePageLook.white : SitePageLook.navy }
            PelarText {
                Layout.fillWidth: true
                text: root.card.watchText
                color: root.card.watchRough ? SitePageLook.white : SitePageLook.navy
                wrapMode: Text.Wrap
            }
        }
    }

    Block {
        objectName: "site-detail-conditions-now"
        title: Copy.t("circumstancesNow")
        GridLayout {
            Layout.fillWidth: true
            columns: root.nowColumns
            columnSpacing: AppTheme.spaceS
            rowSpacing: AppTheme.spaceM
            Repeater {
                model: root.card.nowCells
                RowLayout {
                    id: nowCell
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    Layout.preferredWidth: AppTheme.hairline
                    spacing: AppTheme.spaceS
                    LineIcon {
                        objectName: "site-detail-conditions-now-icon-" + nowCell.index
                        Layout.alignment: Qt.AlignTop
                        name: nowCell.modelData.icon
                        size: AppTheme.iconMedium
                        color: AppTheme.surfaces.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        PelarText { text: nowCell.modelData.label; role: "caption" }
                        PelarText { Layout.fillWidth: true; text: nowCell.modelData.value; role: "strong"; wrapMode: Text.Wrap }
                    }
                }
            }
        }
        Flow {
            objectName: "site-detail-conditions-chips"
            visible: root.card.chips.length > 0
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Repeater {
                model: root.card.chips
                Chip { required property var modelData; chipData: modelData }
            }
        }
    }

    Block {
        objectName: "site-detail-conditions-details"
        visible: root.card.details.length > 0
        title: Copy.t("circumstancesDetails")
        GridLayout {
            Layout.fillWidth: true
            columns: root.detailColumns
            columnSpacing: AppTheme.spaceM
            rowSpacing: AppTheme.spaceM
            Repeater {
                model: root.card.details
                ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: AppTheme.hairline
                    spacing: 0
                    PelarText { Layout.fillWidth: true; text: parent.modelData.label; role: "caption"; elide: Text.ElideRight; maximumLineCount: 2; wrapMode: Text.Wrap }
                    PelarText { Layout.fillWidth: true; text: parent.modelData.value; role: "strong"; elide: Text.ElideRight; maximumLineCount: 2; wrapMode: Text.Wrap }
                }
            }
        }
    }

    Block {
        objectName: "site-detail-conditions-forecast"
        visible: root.card.days.length > 0
        title: Copy.t("circumstancesForecast")
        ListView {
            Layout.fillWidth: true
            implicitHeight: SitePageLook.forecastHeight
            orientation: ListView.Horizontal
            spacing: AppTheme.spaceS
            clip: true
            model: root.card.days
            delegate: Rectangle {
                id: day
                required property var modelData
                required property int index
                objectName: "site-detail-conditions-day-" + modelData.date
                width: SitePageLook.dayTileWidth
                height: SitePageLook.forecastHeight
                radius: AppTheme.mediumRadius
                color: modelData.selected ? SitePageLook.navy : AppTheme.colors.surface
                border.width: modelData.selected || activeFocus ? AppTheme.focusRing : AppTheme.hairline
                border.color: modelData.selected ? SitePageLook.teal : AppTheme.surfaces.panelBorder
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Accessible.onPressAction: root.card.selectDay(index)
                Keys.onReturnPressed: root.card.selectDay(index)
                Keys.onSpacePressed: root.card.selectDay(index)
                readonly property color ink: modelData.selected ? SitePageLook.white : AppTheme.colors.text
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: AppTheme.spaceS
                    spacing: AppTheme.spaceXs
                    PelarText { text: day.modelData.title; role: "captionStrong"; color: day.ink }
                    LineIcon {
                        objectName: "site-detail-conditions-day-icon-" + day.modelData.date
                        name: day.modelData.icon
                        size: AppTheme.iconMedium
                        color: day.modelData.selected ? SitePageLook.white : AppTheme.surfaces.accent
                    }
                    PelarText { text: day.modelData.wave; role: "strong"; color: day.ink }
                    PelarText { text: day.modelData.air; role: "caption"; color: day.ink }
                    Row {
                        objectName: "site-detail-conditions-day-level-" + day.modelData.date
                        visible: day.modelData.hasLevel
                        spacing: AppTheme.spaceXs
                        ToolTip.visible: levelHover.hovered
                        ToolTip.text: day.modelData.tooltip
                        HoverHandler { id: levelHover }
                        Rectangle {
                            width: levelText.implicitWidth + 2 * AppTheme.spaceXs
                            height: levelText.implicitHeight
                            radius: height / 2
                            color: day.modelData.levelColour
                            PelarText { id: levelText; anchors.centerIn: parent; text: day.modelData.levelText; role: "badge"; color: SitePageLook.white }
                        }
                        Repeater {
                            model: day.modelData.dots
                            Rectangle {
                                required property color modelData
                                width: AppTheme.spaceS
                                height: width
                                radius: width / 2
                                color: modelData
                                // A repeated dot has no parent yet while it is made.
                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            }
                        }
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: root.card.selectDay(day.index) }
            }
        }
        PelarText {
            objectName: "site-detail-conditions-summary"
            Layout.fillWidth: true
            text: root.card.daySummary
            wrapMode: Text.Wrap
        }
        Flow {
            objectName: "site-detail-conditions-day-chips"
            visible: root.card.dayChips.length > 0
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Repeater {
                model: root.card.dayChips
                Chip { required property var modelData; chipData: modelData }
            }
        }
    }

    Block {
        objectName: "site-detail-conditions-hourly"
        visible: root.card.hours.length > 0
        title: Copy.t("circumstancesHourly")
        ListView {
            Layout.fillWidth: true
            implicitHeight: SitePageLook.hourlyHeight
            orientation: ListView.Horizontal
            spacing: AppTheme.spaceS
            clip: true
            model: root.card.hours
            delegate: Rectangle {
                id: hour
                required property var modelData
                required property int index
                width: SitePageLook.hourTileWidth
                height: SitePageLook.hourlyHeight
                radius: AppTheme.mediumRadius
                color: AppTheme.colors.surface
                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: AppTheme.spaceXs
                    PelarText { Layout.alignment: Qt.AlignHCenter; text: hour.modelData.label; role: "caption" }
                    LineIcon {
                        objectName: "site-detail-conditions-hour-icon-" + hour.index
                        Layout.alignment: Qt.AlignHCenter
                        name: hour.modelData.icon
                        size: AppTheme.iconMedium
                        color: AppTheme.surfaces.accent
                    }
                    PelarText { Layout.alignment: Qt.AlignHCenter; text: hour.modelData.air; role: "strong" }
                }
            }
        }
    }

    PelarText { Layout.fillWidth: true; text: Copy.t("sourceOpenMeteo"); role: "caption"; wrapMode: Text.Wrap }
    PelarText { Layout.fillWidth: true; text: Copy.t("circumstancesHint"); role: "caption"; wrapMode: Text.Wrap }
}
