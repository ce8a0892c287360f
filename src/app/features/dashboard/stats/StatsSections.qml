pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One row of the statistics' sections, by its kind; pairs stand side by side when wide.
Item {
    id: sections
    // "summary", "records", "totals", "trends", "years", "gas" or "countries".
    required property string modelData
    required property StatsPageState state
    required property bool wide

    // Four cells a row: the label, least, mean and most.
    function aggregateCells(rows) {
        let cells = []
        for (let i = 0; i < rows.length; ++i) {
            for (let column = 0; column < 4; ++column)
                cells.push({ row: rows[i], rowIndex: i, column: column })
        }
        return cells
    }

    // The row's sections, made once: a kind never changes for a row. Made here rather than
    // by a Loader, whose context Qt 6.4 gives a bound component refuses.
    property Item row: null
    implicitHeight: row ? row.implicitHeight : 0
    height: implicitHeight
    Component.onCompleted: {
        const component = sections.componentOf(sections.modelData)
        if (component) sections.row = component.createObject(sections, { width: Qt.binding(() => sections.width) })
    }

    function componentOf(kind: string): Component {
        switch (kind) {
        case "summary": return summaryRow
        case "records": return recordsRow
        case "totals": return totalsRow
        case "trends": return trendsRow
        case "years": return yearsRow
        case "gas": return gasRow
        case "countries": return countriesRow
        }
        return null
    }

    Component {
        id: summaryRow
        GridLayout {
            id: summary
            objectName: "stats-summary"
            columns: sections.wide ? 4 : 2
            columnSpacing: AppTheme.spaceS
            rowSpacing: AppTheme.spaceS
            Repeater {
                model: sections.state.summary
                FiguresTile {
                    id: statTile
                    required property var modelData
                    objectName: statTile.modelData.key
                    Layout.fillWidth: true
                    Layout.preferredWidth: DashboardLook.equalShare
                    // The column's width over the tiles' ratio.
                    Layout.preferredHeight: ((summary.width + summary.columnSpacing) / summary.columns - summary.columnSpacing)
                                            / (sections.wide ? DashboardLook.statsTileRatioWide : DashboardLook.statsTileRatio)
                    accent: DashboardLook[statTile.modelData.accent]
                    icon: statTile.modelData.icon
                    value: statTile.modelData.value
                    label: Copy.t(statTile.modelData.label_key)
                }
            }
        }
    }

    Component {
        id: recordsRow
        GridLayout {
            columns: sections.wide ? Math.max(1, sections.state.records.length) : 1
            columnSpacing: AppTheme.spaceM
            rowSpacing: AppTheme.spaceM
            Repeater {
                model: sections.state.records
                onItemAdded: (index, item) => item.picked.connect(key => sections.state.openRecord(key))
                FiguresPanel {
                    id: card
                    required property var modelData
                    signal picked(string key)
                    objectName: card.modelData.key
                    Layout.fillWidth: true
                    Layout.preferredWidth: DashboardLook.equalShare
                    Layout.alignment: Qt.AlignTop
                    accent: DashboardLook[card.modelData.accent]
                    tappable: true
                    accessibleName: Copy.t(card.modelData.title_key) + ": " + card.modelData.value
                    onTapped: card.picked(card.modelData.key)
                    ColumnLayout {
                        width: parent.width
                        spacing: AppTheme.spaceXs
                        PelarText { role: "caption"; text: Copy.t(card.modelData.title_key) }
                        PelarText {
                            objectName: card.modelData.key + "-value"
                            role: "display"
                            color: AppTheme.surfaces.textStrong
                            text: card.modelData.value
                        }
                        PelarText {
                            Layout.fillWidth: true
                            role: "caption"
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: card.modelData.line
                        }
                    }
                }
            }
        }
    }

    Component {
        id: totalsRow
        GridLayout {
            columns: sections.wide && sections.state.aggregates.length > 0
                     && sections.state.depthChart.values.length > 0 ? 2 : 1
            columnSpacing: AppTheme.spaceL
            rowSpacing: AppTheme.spaceL
            FiguresPanel {
                id: aggregates
                objectName: "stats-aggregates"
                visible: sections.state.aggregates.length > 0
                Layout.fillWidth: true
                Layout.preferredWidth: DashboardLook.equalShare
                Layout.alignment: Qt.AlignTop
                accessibleName: Copy.t("totalsAndAverages")
                GridLayout {
                    width: parent.width
                    columns: 4
                    columnSpacing: AppTheme.spaceM
                    rowSpacing: AppTheme.spaceXs
                    PelarText { Layout.columnSpan: 4; role: "strong"; text: Copy.t("totalsAndAverages") }
                    Item { Layout.fillWidth: true; implicitHeight: AppTheme.hairline }
                    PelarText { role: "caption"; text: Copy.t("min") }
                    PelarText { role: "caption"; text: Copy.t("avg") }
                    PelarText { role: "caption"; text: Copy.t("max") }
                    Repeater {
                        model: sections.aggregateCells(sections.state.aggregates)
                        PelarText {
                            id: cellText
                            required property var modelData
                            readonly property var row: cellText.modelData.row
                            readonly property int column: cellText.modelData.column
                            objectName: cellText.column === 0 ? "stats-aggregate-" + cellText.modelData.rowIndex : ""
                            Layout.fillWidth: cellText.column === 0
                            role: cellText.column === 0 ? "body" : "strong"
                            text: cellText.column === 0 ? cellText.row.label : cellText.column === 1 ? cellText.row.min
                                : cellText.column === 2 ? cellText.row.avg : cellText.row.max
                        }
                    }
                }
            }
            FiguresPanel {
                id: depth
                objectName: "stats-depth-chart"
                visible: sections.state.depthChart.values.length > 0
                Layout.fillWidth: true
                Layout.preferredWidth: DashboardLook.equalShare
                Layout.alignment: Qt.AlignTop
                accent: DashboardLook.cyan
                accessibleName: Copy.t("statsDepthDistribution")
                ColumnLayout {
                    width: parent.width
                    PelarText { role: "strong"; text: Copy.t("statsDepthDistribution") }
                    CountBarChart {
                        Layout.fillWidth: true
                        implicitHeight: DashboardLook.statsBarChart
                        color: DashboardLook.teal
                        values: sections.state.depthChart.values
                        labels: sections.state.depthChart.labels
                        axisKey: "stats-depth-chart-axis"
                    }
                }
            }
        }
    }

    Component {
        id: trendsRow
        GridLayout {
            columns: sections.wide && sections.state.sacTrend.values.length > 0
                     && sections.state.airTrend.values.length > 0 ? 2 : 1
            columnSpacing: AppTheme.spaceL
            rowSpacing: AppTheme.spaceL
            Repeater {
                model: [
                    {key: "stats-sac-chart", title: "sacOverTime", trend: sections.state.sacTrend, color: DashboardLook.sacLine},
                    {key: "stats-air-chart", title: "airUsageOverTime", trend: sections.state.airTrend, color: DashboardLook.airLine}
                ]
                FiguresPanel {
                    id: trendPanel
                    required property var modelData
                    objectName: trendPanel.modelData.key
                    visible: trendPanel.modelData.trend.values.length > 0
                    Layout.fillWidth: true
                    Layout.preferredWidth: DashboardLook.equalShare
                    Layout.alignment: Qt.AlignTop
                    accent: trendPanel.modelData.color
                    accessibleName: Copy.t(trendPanel.modelData.title)
                    ColumnLayout {
                        width: parent.width
                        PelarText { role: "strong"; text: Copy.t(trendPanel.modelData.title) }
                        PelarText { role: "caption"; text: Copy.t("lPerMin") }
                        ValueTrendChart {
                            Layout.fillWidth: true
                            implicitHeight: DashboardLook.trendChart
                            color: trendPanel.modelData.color
                            values: trendPanel.modelData.trend.values
                            labels: trendPanel.modelData.trend.labels
                            axisKey: trendPanel.modelData.key + "-axis"
                        }
                    }
                }
            }
        }
    }

    Component {
        id: yearsRow
        GridLayout {
            columns: sections.wide && sections.state.yearChart.values.length > 0
                     && sections.state.seasonChart.values.length > 0 ? 2 : 1
            columnSpacing: AppTheme.spaceL
            rowSpacing: AppTheme.spaceL
            FiguresPanel {
                id: years
                objectName: "stats-year-chart"
                visible: sections.state.yearChart.values.length > 0
                Layout.fillWidth: true
                Layout.preferredWidth: DashboardLook.equalShare
                Layout.alignment: Qt.AlignTop
                accent: DashboardLook.violet
                accessibleName: Copy.t("divesPerYear")
                ColumnLayout {
                    width: parent.width
                    PelarText { role: "strong"; text: Copy.t("divesPerYear") }
                    CountBarChart {
                        Layout.fillWidth: true
                        implicitHeight: DashboardLook.statsBarChart
                        color: DashboardLook.violet
                        scrollable: true
                        values: sections.state.yearChart.values
                        labels: sections.state.yearChart.labels
                        axisKey: "stats-year-chart-axis"
                    }
                }
            }
            FiguresPanel {
                id: season
                objectName: "stats-season-chart"
                visible: sections.state.seasonChart.values.length > 0
                Layout.fillWidth: true
                Layout.preferredWidth: DashboardLook.equalShare
                Layout.alignment: Qt.AlignTop
                accent: DashboardLook.blue
                accessibleName: Copy.t("statsSeason")
                ColumnLayout {
                    width: parent.width
                    PelarText { role: "strong"; text: Copy.t("statsSeason") }
                    CountBarChart {
                        Layout.fillWidth: true
                        implicitHeight: DashboardLook.statsBarChart
                        color: DashboardLook.blue
                        values: sections.state.seasonChart.values
                        labels: sections.state.seasonChart.labels
                        axisKey: "stats-season-chart-axis"
                    }
                }
            }
        }
    }

    Component {
        id: gasRow
        GridLayout {
            columns: sections.wide && sections.state.gasSlices.length > 0
                     && sections.state.topSites.length > 0 ? 2 : 1
            columnSpacing: AppTheme.spaceL
            rowSpacing: AppTheme.spaceL
            FiguresPanel {
                id: gas
                objectName: "stats-gas"
                visible: sections.state.gasSlices.length > 0
                Layout.fillWidth: true
                Layout.preferredWidth: DashboardLook.equalShare
                Layout.alignment: Qt.AlignTop
                accessibleName: Copy.t("gas")
                ColumnLayout {
                    width: parent.width
                    PelarText { role: "strong"; text: Copy.t("gas") }
                    RowLayout {
                        spacing: AppTheme.spaceL
                        DonutRing {
                            objectName: "stats-gas-ring"
                            implicitWidth: DashboardLook.donut
                            implicitHeight: DashboardLook.donut
                            counts: sections.state.gasCounts
                            colors: sections.state.gasColors
                            fallbackColor: AppTheme.surfaces.textMuted
                        }
                        ColumnLayout {
                            spacing: AppTheme.spaceXs
                            Repeater {
                                model: sections.state.gasSlices
                                RowLayout {
                                    id: legendRow
                                    required property var modelData
                                    spacing: AppTheme.spaceS
                                    Rectangle {
                                        implicitWidth: AppTheme.spaceS
                                        implicitHeight: AppTheme.spaceS
                                        radius: AppTheme.hairline
                                        color: legendRow.modelData.color !== "" ? legendRow.modelData.color : AppTheme.surfaces.textMuted
                                    }
                                    PelarText { text: legendRow.modelData.label }
                                    PelarText { role: "strong"; text: legendRow.modelData.amount }
                                }
                            }
                        }
                    }
                }
            }
            RankList {
                id: sites
                objectName: "stats-top-sites"
                Layout.fillWidth: true
                Layout.preferredWidth: DashboardLook.equalShare
                Layout.alignment: Qt.AlignTop
                title: Copy.t("topSites")
                rows: sections.state.topSites
            }
        }
    }

    Component {
        id: countriesRow
        RankList {
            objectName: "stats-top-countries"
            accent: DashboardLook.blue
            title: Copy.t("topCountries")
            rows: sections.state.topCountries
        }
    }
}
