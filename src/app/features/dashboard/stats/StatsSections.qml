pragma ComponentBehavior: Bound

import QtQuick
import Pelarvinde

// One row of the statistics' sections, by its kind; pairs stand side by side when wide.
Item {
    id: sections
    // "summary", "records", "totals", "trends", "years", "gas" or "countries".
    required property string modelData
    required property StatsPageState state
    required property bool wide

    // One figure of every aggregate under its heading, as wide as its widest text.
    component AggregateColumn: Column {
        id: aggregateColumn
        required property string head
        required property string field
        readonly property real headHeight: heading.height
        width: Math.ceil(aggregateColumn.implicitWidth)
        spacing: AppTheme.spaceXs
        PelarText { id: heading; role: "caption"; text: Copy.t(aggregateColumn.head) }
        Repeater {
            model: sections.state.aggregates
            PelarText {
                id: figure
                required property var modelData
                role: "strong"
                text: figure.modelData[aggregateColumn.field]
            }
        }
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

    // Two sections side by side when wide and both shown, else the shown ones one above the
    // other; placed as a grid layout would, on whole pixels.
    component Pair: Item {
        id: pair
        required property Item first
        required property Item second
        property real gap: AppTheme.spaceL
        readonly property bool side: sections.wide && pair.first.visible && pair.second.visible
        readonly property real share: pair.side ? (pair.width - pair.gap) / 2 : pair.width
        readonly property real secondX: pair.side ? Math.round(pair.share + pair.gap) : 0
        readonly property real secondY: pair.side || !pair.first.visible ? 0 : Math.ceil(pair.first.implicitHeight) + pair.gap
        implicitHeight: pair.side ? Math.max(Math.ceil(pair.first.implicitHeight), Math.ceil(pair.second.implicitHeight))
                      : (pair.second.visible ? pair.secondY + Math.ceil(pair.second.implicitHeight)
                                             : pair.first.visible ? Math.ceil(pair.first.implicitHeight) : 0)
    }

    // A framed chart under its title.
    component ChartPanel: FiguresPanel {
        id: chartPanel
        required property string title
        readonly property real headBottom: head.height + DashboardLook.stackGap
        // Where the chart goes, under the title.
        property real chartY: chartPanel.headBottom
        accessibleName: Copy.t(chartPanel.title)
        PelarText { id: head; role: "strong"; text: Copy.t(chartPanel.title); Accessible.role: Accessible.Heading }
    }

    Component {
        id: summaryRow
        Item {
            id: summary
            objectName: "stats-summary"
            readonly property int columns: sections.wide ? 4 : 2
            readonly property real share: (summary.width + AppTheme.spaceS) / summary.columns - AppTheme.spaceS
            // The column's width over the tiles' ratio.
            readonly property real tileHeight: summary.share / (sections.wide ? DashboardLook.statsTileRatioWide : DashboardLook.statsTileRatio)
            readonly property int rows: Math.ceil(tiles.count / summary.columns)
            implicitHeight: summary.rows > 0 ? summary.rows * (Math.ceil(summary.tileHeight) + AppTheme.spaceS) - AppTheme.spaceS : 0
            Repeater {
                id: tiles
                model: sections.state.summary
                FiguresTile {
                    id: statTile
                    required property var modelData
                    required property int index
                    objectName: statTile.modelData.key
                    x: Math.round((statTile.index % summary.columns) * (summary.share + AppTheme.spaceS))
                    y: Math.floor(statTile.index / summary.columns) * (Math.ceil(summary.tileHeight) + AppTheme.spaceS)
                    width: summary.share
                    height: summary.tileHeight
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
        Item {
            id: records
            readonly property int columns: sections.wide ? Math.max(1, cards.count) : 1
            readonly property real share: (records.width + AppTheme.spaceM) / records.columns - AppTheme.spaceM
            implicitHeight: records.childrenRect.height
            Repeater {
                id: cards
                model: sections.state.records
                onItemAdded: (index, item) => item.picked.connect(key => sections.state.openRecord(key))
                FiguresPanel {
                    id: card
                    required property var modelData
                    required property int index
                    signal picked(string key)
                    objectName: card.modelData.key
                    x: Math.round((card.index % records.columns) * (records.share + AppTheme.spaceM))
                    // Every card has the same three lines, so the same height.
                    y: Math.floor(card.index / records.columns) * (Math.ceil(card.implicitHeight) + AppTheme.spaceM)
                    width: records.share
                    accent: DashboardLook[card.modelData.accent]
                    tappable: true
                    accessibleName: Copy.t(card.modelData.title_key) + ": " + card.modelData.value
                    onTapped: card.picked(card.modelData.key)
                    Column {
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
                            width: parent.width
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
        Pair {
            id: totals
            first: aggregates
            second: depth
            FiguresPanel {
                id: aggregates
                objectName: "stats-aggregates"
                visible: sections.state.aggregates.length > 0
                width: totals.share
                accessibleName: Copy.t("totalsAndAverages")
                PelarText { id: aggregatesTitle; role: "strong"; text: Copy.t("totalsAndAverages") }
                Row {
                    id: aggregateTable
                    y: aggregatesTitle.height + AppTheme.spaceXs
                    width: parent.width
                    spacing: AppTheme.spaceM
                    Column {
                        id: aggregateNames
                        // The names take what the figures leave.
                        width: aggregateTable.width - 3 * aggregateTable.spacing - mins.width - means.width - maxes.width
                        spacing: AppTheme.spaceXs
                        Item { width: parent.width; height: mins.headHeight }
                        Repeater {
                            model: sections.state.aggregates
                            PelarText {
                                id: aggregateName
                                required property var modelData
                                required property int index
                                objectName: "stats-aggregate-" + aggregateName.index
                                width: aggregateNames.width
                                text: aggregateName.modelData.label
                            }
                        }
                    }
                    AggregateColumn { id: mins; head: "min"; field: "min" }
                    AggregateColumn { id: means; head: "avg"; field: "avg" }
                    AggregateColumn { id: maxes; head: "max"; field: "max" }
                }
            }
            ChartPanel {
                id: depth
                objectName: "stats-depth-chart"
                visible: sections.state.depthChart.values.length > 0
                x: totals.secondX
                y: totals.secondY
                width: totals.share
                accent: DashboardLook.cyan
                title: "statsDepthDistribution"
                CountBarChart {
                    y: depth.chartY
                    chartName: Copy.t(depth.title)
                    width: parent.width
                    implicitHeight: DashboardLook.statsBarChart
                    color: DashboardLook.teal
                    values: sections.state.depthChart.values
                    labels: sections.state.depthChart.labels
                    axisKey: "stats-depth-chart-axis"
                }
            }
        }
    }

    component TrendPanel: ChartPanel {
        id: trendPanel
        required property var trend
        required property color lineColor
        visible: trendPanel.trend.values.length > 0
        accent: trendPanel.lineColor
        chartY: unit.y + unit.height + DashboardLook.stackGap
        PelarText { id: unit; y: trendPanel.headBottom; role: "caption"; text: Copy.t("lPerMin") }
        ValueTrendChart {
            y: trendPanel.chartY
            chartName: Copy.t(trendPanel.title)
            width: parent.width
            implicitHeight: DashboardLook.trendChart
            color: trendPanel.lineColor
            values: trendPanel.trend.values
            labels: trendPanel.trend.labels
            axisKey: trendPanel.objectName + "-axis"
        }
    }

    Component {
        id: trendsRow
        Pair {
            id: trends
            first: sac
            second: air
            TrendPanel {
                id: sac
                objectName: "stats-sac-chart"
                width: trends.share
                title: "sacOverTime"
                trend: sections.state.sacTrend
                lineColor: DashboardLook.sacLine
            }
            TrendPanel {
                id: air
                objectName: "stats-air-chart"
                x: trends.secondX
                y: trends.secondY
                width: trends.share
                title: "airUsageOverTime"
                trend: sections.state.airTrend
                lineColor: DashboardLook.airLine
            }
        }
    }

    Component {
        id: yearsRow
        Pair {
            id: yearsPair
            first: years
            second: season
            ChartPanel {
                id: years
                objectName: "stats-year-chart"
                visible: sections.state.yearChart.values.length > 0
                width: yearsPair.share
                accent: DashboardLook.violet
                title: "divesPerYear"
                CountBarChart {
                    y: years.chartY
                    chartName: Copy.t(years.title)
                    width: parent.width
                    implicitHeight: DashboardLook.statsBarChart
                    color: DashboardLook.violet
                    scrollable: true
                    values: sections.state.yearChart.values
                    labels: sections.state.yearChart.labels
                    axisKey: "stats-year-chart-axis"
                }
            }
            ChartPanel {
                id: season
                objectName: "stats-season-chart"
                visible: sections.state.seasonChart.values.length > 0
                x: yearsPair.secondX
                y: yearsPair.secondY
                width: yearsPair.share
                accent: DashboardLook.blue
                title: "statsSeason"
                CountBarChart {
                    y: season.chartY
                    chartName: Copy.t(season.title)
                    width: parent.width
                    implicitHeight: DashboardLook.statsBarChart
                    color: DashboardLook.blue
                    values: sections.state.seasonChart.values
                    labels: sections.state.seasonChart.labels
                    axisKey: "stats-season-chart-axis"
                }
            }
        }
    }

    Component {
        id: gasRow
        Pair {
            id: gasPair
            first: gas
            second: sites
            ChartPanel {
                id: gas
                objectName: "stats-gas"
                visible: sections.state.gasSlices.length > 0
                width: gasPair.share
                title: "gas"
                Row {
                    y: gas.chartY
                    spacing: AppTheme.spaceL
                    DonutRing {
                        id: ring
                        objectName: "stats-gas-ring"
                        width: DashboardLook.donut
                        height: DashboardLook.donut
                        counts: sections.state.gasCounts
                        colors: sections.state.gasColors
                        fallbackColor: AppTheme.surfaces.textMuted
                    }
                    Column {
                        // Centred beside the ring.
                        y: Math.round((ring.height - height) / 2)
                        spacing: AppTheme.spaceXs
                        Repeater {
                            model: sections.state.gasSlices
                            Item {
                                id: legendRow
                                required property var modelData
                                width: amount.x + amount.width
                                height: Math.max(name.height, amount.height)
                                Rectangle {
                                    y: Math.round((legendRow.height - height) / 2)
                                    width: AppTheme.spaceS
                                    height: AppTheme.spaceS
                                    radius: AppTheme.hairline
                                    color: legendRow.modelData.color !== "" ? legendRow.modelData.color : AppTheme.surfaces.textMuted
                                }
                                PelarText {
                                    id: name
                                    x: 2 * AppTheme.spaceS
                                    width: Math.ceil(implicitWidth)
                                    text: legendRow.modelData.label
                                }
                                PelarText {
                                    id: amount
                                    x: name.x + name.width + AppTheme.spaceS
                                    role: "strong"
                                    text: legendRow.modelData.amount
                                }
                            }
                        }
                    }
                }
            }
            RankList {
                id: sites
                objectName: "stats-top-sites"
                x: gasPair.secondX
                y: gasPair.secondY
                width: gasPair.share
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
