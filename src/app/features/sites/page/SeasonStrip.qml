pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The year of a site in twelve months: observations (teal), own and shared dives, the sea
// temperature stubs (blue), the summaries, and the species of a selected month.
ColumnLayout {
    id: root
    required property SeasonStripState strip
    property string keyPrefix: "season"
    property string tileKeyPrefix: "season-life"
    objectName: keyPrefix
    spacing: AppTheme.spaceS

    readonly property real chartHeight: Math.min(SitePageLook.chartMax,
                                                 Math.max(SitePageLook.chartMin, Window.height * SitePageLook.chartShare))

    // A species of the selected month; a click or Enter opens its species card.
    component Tile: Rectangle {
        id: tile
        property var row: ({})
        readonly property bool opens: root.strip.opensTaxa
        Layout.fillWidth: true
        implicitHeight: SitePageLook.thumb + 2 * AppTheme.spaceS
        radius: AppTheme.mediumRadius
        color: AppTheme.colors.surface
        objectName: root.tileKeyPrefix + "-" + (row.id || "")
        activeFocusOnTab: opens
        border.width: activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
        Accessible.role: opens ? Accessible.Button : Accessible.StaticText
        Accessible.name: row.name || ""
        Accessible.onPressAction: if (opens) root.strip.openTaxon(row.id)
        Keys.onReturnPressed: if (opens) root.strip.openTaxon(row.id)
        Keys.onEnterPressed: if (opens) root.strip.openTaxon(row.id)
        Keys.onSpacePressed: if (opens) root.strip.openTaxon(row.id)
        TapHandler {
            enabled: tile.opens
            onTapped: root.strip.openTaxon(tile.row.id)
        }
        RowLayout {
            anchors.fill: parent
            anchors.margins: AppTheme.spaceS
            spacing: AppTheme.spaceS
            Rectangle {
                Layout.preferredWidth: SitePageLook.thumb
                Layout.preferredHeight: SitePageLook.thumb
                radius: AppTheme.smallRadius
                color: AppTheme.surfaces.chipFill
                clip: true
                Image {
                    anchors.fill: parent
                    source: tile.row.thumb || ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PelarText { Layout.fillWidth: true; text: tile.row.name || ""; role: "strong"; elide: Text.ElideRight }
                PelarText { Layout.fillWidth: true; visible: text !== ""; text: tile.row.scientific || ""; role: "caption"; italic: true }
                PelarText { Layout.fillWidth: true; text: tile.row.line || ""; role: "caption" }
            }
            LineIcon {
                visible: tile.opens
                name: "chevronRight"
                size: AppTheme.iconMedium
                color: AppTheme.surfaces.textMuted
            }
        }
    }

    PelarText { text: Copy.t("observationsPerMonth"); role: "heading"; color: AppTheme.surfaces.textStrong }
    GlassPanel {
        // The cards lie on the page's opaque panel: no backdrop to blur.
        blur: 0
        objectName: root.keyPrefix + "-bevel"
        Layout.fillWidth: true
        implicitHeight: panelColumn.implicitHeight + 2 * AppTheme.spaceM
        ColumnLayout {
            id: panelColumn
            x: AppTheme.spaceM
            y: AppTheme.spaceM
            width: parent.width - 2 * AppTheme.spaceM
            spacing: AppTheme.spaceM
            BusyRing {
                objectName: root.keyPrefix + "-busy"
                visible: root.strip.mode === "busy"
                running: visible
                size: SitePageLook.spinner
            }
            PelarText {
                objectName: root.keyPrefix + "-empty"
                visible: root.strip.mode === "wide" || root.strip.mode === "empty"
                Layout.fillWidth: true
                text: root.strip.emptyText
                role: "muted"
                wrapMode: Text.Wrap
            }
            PelarText {
                visible: root.strip.mode === "chart" && root.strip.sparse
                text: Copy.t("sparseObservations")
                role: "caption"
            }
            RowLayout {
                objectName: root.keyPrefix + "-chart"
                visible: root.strip.mode === "chart"
                Layout.fillWidth: true
                spacing: AppTheme.hairline * 2
                // By count, not by the list: the list is read anew on every change, and a new
                // list would make the months again, the pressed and focused one among them,
                // while their row lays them out.
                Repeater {
                    model: root.strip.months.length
                    Item {
                        id: column
                        required property int index
                        readonly property var modelData: root.strip.months[index] ?? ({})
                        objectName: root.keyPrefix + "-month-" + modelData.month
                        Layout.fillWidth: true
                        Layout.preferredWidth: AppTheme.hairline
                        implicitHeight: root.chartHeight + monthName.implicitHeight
                                        + (modelData.climate ? SitePageLook.stubHeight + AppTheme.spaceXs : 0)
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.tip
                        Accessible.onPressAction: root.strip.toggleMonth(modelData.month)
                        Keys.onReturnPressed: root.strip.toggleMonth(modelData.month)
                        Keys.onSpacePressed: root.strip.toggleMonth(modelData.month)
                        ToolTip.visible: hover.hovered
                        ToolTip.delay: 400
                        ToolTip.text: modelData.tip
                        HoverHandler { id: hover }
                        Item {
                            id: bars
                            width: parent.width
                            height: root.chartHeight
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: parent.height * column.modelData.bar
                                radius: AppTheme.smallRadius
                                color: column.modelData.selected ? SitePageLook.teal
                                     : column.modelData.empty ? AppTheme.surfaces.textMuted
                                     : Qt.tint(AppTheme.colors.surface, Qt.alpha(SitePageLook.teal, column.modelData.mix))
                                opacity: column.modelData.empty && !column.modelData.selected ? 0.28 : 1
                                border.width: column.modelData.selected || column.activeFocus ? AppTheme.hairline : 0
                                border.color: AppTheme.colors.text
                            }
                            Rectangle {
                                objectName: root.keyPrefix + "-dive-bar-" + column.modelData.month
                                visible: column.modelData.hasDive
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: parent.width * SitePageLook.diveBarShare
                                height: parent.height * column.modelData.loggedBar
                                radius: AppTheme.smallRadius
                                color: SitePageLook.teal
                                border.width: AppTheme.hairline
                                border.color: Qt.alpha(AppTheme.colors.text, 0.28)
                                Rectangle {
                                    width: parent.width
                                    height: parent.height * column.modelData.sharedShare
                                    radius: parent.radius
                                    color: SitePageLook.purple
                                }
                            }
                        }
                        PelarText {
                            id: monthName
                            anchors.top: bars.bottom
                            x: AppTheme.hairline
                            width: parent.width - 2 * AppTheme.hairline
                            horizontalAlignment: Text.AlignHCenter
                            text: column.modelData.short
                            role: column.modelData.selected ? "captionStrong" : "caption"
                            // A narrow chart shrinks the names rather than running them together.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: Math.round(font.pixelSize * 0.65)
                            clip: true
                        }
                        Item {
                            visible: column.modelData.climate
                            anchors.top: monthName.bottom
                            anchors.topMargin: AppTheme.spaceXs
                            width: parent.width
                            height: SitePageLook.stubHeight
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: parent.height * column.modelData.stub
                                radius: AppTheme.hairline * 2
                                color: column.modelData.selected ? SitePageLook.blue
                                     : column.modelData.hasTemp ? Qt.tint(AppTheme.colors.surface, Qt.alpha(SitePageLook.blue, column.modelData.stubMix))
                                     : AppTheme.surfaces.textMuted
                                opacity: column.modelData.hasTemp || column.modelData.selected ? 1 : 0.18
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: root.strip.toggleMonth(column.modelData.month) }
                    }
                }
            }
            Rectangle {
                objectName: root.keyPrefix + "-climate-bevel"
                visible: root.strip.mode === "chart" && root.strip.hasClimate
                Layout.fillWidth: true
                implicitHeight: climateColumn.implicitHeight + 2 * AppTheme.spaceM
                radius: AppTheme.mediumRadius
                color: AppTheme.colors.surface
                ColumnLayout {
                    id: climateColumn
                    objectName: root.keyPrefix + "-climate"
                    x: AppTheme.spaceM
                    y: AppTheme.spaceM
                    width: parent.width - 2 * AppTheme.spaceM
                    spacing: AppTheme.spaceXs
                    PelarText {
                        objectName: root.keyPrefix + "-water"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: root.strip.waterLine
                        wrapMode: Text.Wrap
                    }
                    PelarText { Layout.fillWidth: true; text: root.strip.climateSummary; wrapMode: Text.Wrap }
                    PelarText { text: Copy.t("multiYearAverage"); role: "caption" }
                }
            }
            Rectangle {
                objectName: root.keyPrefix + "-dives-bevel"
                visible: root.strip.mode === "chart" && root.strip.hasDives
                Layout.fillWidth: true
                implicitHeight: divesColumn.implicitHeight + 2 * AppTheme.spaceM
                radius: AppTheme.mediumRadius
                color: AppTheme.colors.surface
                ColumnLayout {
                    id: divesColumn
                    x: AppTheme.spaceM
                    y: AppTheme.spaceM
                    width: parent.width - 2 * AppTheme.spaceM
                    spacing: AppTheme.spaceXs
                    PelarText {
                        objectName: root.keyPrefix + "-dives"
                        Layout.fillWidth: true
                        text: root.strip.diveText
                        role: root.strip.diveTextMuted ? "muted" : "body"
                        wrapMode: Text.Wrap
                    }
                    Row {
                        objectName: root.keyPrefix + "-dives-legend"
                        spacing: AppTheme.spaceM
                        Row {
                            visible: root.strip.legendOwn
                            spacing: AppTheme.spaceXs
                            Rectangle { width: AppTheme.spaceS; height: width; radius: AppTheme.hairline * 2; color: SitePageLook.teal; anchors.verticalCenter: parent.verticalCenter }
                            PelarText { text: Copy.t("ownDivesLegend"); role: "caption" }
                        }
                        Row {
                            visible: root.strip.legendShared
                            spacing: AppTheme.spaceXs
                            Rectangle { width: AppTheme.spaceS; height: width; radius: AppTheme.hairline * 2; color: SitePageLook.purple; anchors.verticalCenter: parent.verticalCenter }
                            PelarText { text: Copy.t("sharedLegend"); role: "caption" }
                        }
                    }
                }
            }
            ColumnLayout {
                objectName: root.keyPrefix + "-month-life"
                visible: root.strip.mode === "chart" && root.strip.selectedMonth > 0
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                PelarText { text: root.strip.monthHeading; role: "strong" }
                PelarText { visible: root.strip.monthAnimals.length > 0; text: Copy.t("animals"); role: "captionStrong" }
                Repeater { model: root.strip.monthAnimals; Tile { required property var modelData; row: modelData } }
                PelarText { visible: root.strip.monthPlants.length > 0; text: Copy.t("plantsAlgae"); role: "captionStrong" }
                Repeater { model: root.strip.monthPlants; Tile { required property var modelData; row: modelData } }
                PelarText {
                    visible: root.strip.monthAnimals.length === 0 && root.strip.monthPlants.length === 0
                    text: Copy.t("noSeasonThisMonth")
                    role: "muted"
                }
            }
        }
    }
    PelarText { Layout.fillWidth: true; text: root.strip.attribution; role: "caption"; wrapMode: Text.Wrap }
}
