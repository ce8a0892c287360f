pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelarvinde

// A line chart of real values over labelled samples; a tap or Enter shows the value axis.
FocusScope {
    id: chart
    property color color: DashboardLook.teal
    property var values: []
    property var labels: []
    property string axisKey: ""
    property bool numbersShown: false

    readonly property real labelRow: labelMetrics.height + AppTheme.spaceXs
    readonly property real plotHeight: height - labelRow
    // What the shown axis takes from the plot's width.
    readonly property real axisSpace: axis.visible ? axis.width : 0

    visible: values.length > 0
    readonly property var axisTexts: layout.axis
    readonly property var shownLabels: layout.shownLabels
    // The scrolling area while there is one.
    property Flickable scrollArea: null

    // The labels the thinning keeps, each with its value's column; made again only when the
    // labels change, never when the width does.
    function labelCells(texts) {
        let cells = []
        for (let i = 0; i < texts.length; ++i) {
            if (texts[i] !== "")
                cells.push({ text: texts[i], column: i })
        }
        return cells
    }

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    // What the chart shows, so that charts side by side are told apart; empty for a lone chart.
    property string chartName: ""
    Accessible.name: chartName === "" ? (numbersShown ? Copy.t("chartHideCounts") : Copy.t("chartShowCounts"))
                   : Copy.t(numbersShown ? "chartHideCountsOf" : "chartShowCountsOf", {chart: chartName})
    Accessible.onPressAction: numbersShown = !numbersShown
    Keys.onReturnPressed: numbersShown = !numbersShown
    Keys.onEnterPressed: numbersShown = !numbersShown
    Keys.onSpacePressed: numbersShown = !numbersShown
    ToolTip.visible: hover.hovered
    ToolTip.text: numbersShown ? Copy.t("hideCounts") : Copy.t("showCounts")
    HoverHandler { id: hover }
    TapHandler { onTapped: chart.numbersShown = !chart.numbersShown }

    FontMetrics { id: labelMetrics; font: AppTheme.bodySmall }
    TrendLayout {
        id: layout
        values: chart.values
        labels: chart.labels
        availableWidth: scroll.width
    }

    // The focus ring, drawn only while focused.
    Rectangle {
        anchors.fill: parent
        visible: chart.activeFocus
        radius: AppTheme.smallRadius
        color: "transparent"
        border.width: chart.activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.colors.text
    }

    Item {
        id: axis
        objectName: chart.axisKey
        visible: chart.numbersShown
        // As wide while hidden: a width that followed the toggle would feed the plot's width,
        // which the axis texts are read with, back into itself.
        width: labelMetrics.advanceWidth(layout.axis[0] ?? "0") + AppTheme.spaceS
        height: chart.plotHeight
        Repeater {
            // Level with the three grid lines.
            model: !chart.numbersShown ? [] : chart.axisTexts.map((text, i) => ({ text: text, level: i * chart.plotHeight / 2,
                                                  plot: chart.plotHeight }))
            PelarText {
                id: axisLabel
                required property var modelData
                role: "caption"
                anchors.right: parent ? parent.right : undefined
                anchors.rightMargin: AppTheme.spaceXs
                // Kept inside the plot.
                y: Math.max(0, Math.min(axisLabel.modelData.plot - axisLabel.height,
                                        axisLabel.modelData.level - axisLabel.height / 2))
                text: axisLabel.modelData.text
            }
        }
    }

    // A scrolling area only for a plot wider than the chart (a Repeater: Qt 6.4's Loader
    // refuses a bound component).
    Item {
        id: scroll
        x: chart.axisSpace
        width: chart.width - x
        height: chart.plotHeight
        Repeater {
            model: layout.scrolls ? 1 : 0
            // Scrolled sideways only, so with no vertical bar to make; else as a PelarFlickable.
            Flickable {
                id: area
                objectName: chart.axisKey !== "" ? chart.axisKey.replace("-axis", "-scroll") : ""
                width: scroll.width
                height: scroll.height
                contentWidth: layout.plotWidth
                contentHeight: height
                interactive: area.contentWidth > area.width + 0.5
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.HorizontalFlick
                T.ScrollBar.horizontal: PelarScrollBar { objectName: "scroll-bar-horizontal" }
                Component.onCompleted: chart.scrollArea = area
            }
        }
    }
    // Over the scrolling area, painting only what shows of the whole plot.
    TrendPlot {
        x: scroll.x
        width: scroll.width
        height: scroll.height
        plotWidth: layout.plotWidth
        offset: chart.scrollArea ? chart.scrollArea.contentX : 0
        values: chart.values
        color: chart.color
        gridColor: AppTheme.surfaces.textMuted
        lower: layout.lower
        span: layout.span
        dots: layout.dots
    }

    Item {
        x: chart.axisSpace
        y: chart.plotHeight + AppTheme.spaceXs
        width: scroll.width
        height: labelMetrics.height
        Repeater {
            // Only the labels the thinning keeps get an item, each in its value's column.
            model: chart.labelCells(chart.shownLabels)
            PelarText {
                id: trendLabel
                required property var modelData
                x: trendLabel.modelData.column * layout.labelWidth
                width: layout.labelWidth
                role: "caption"
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: trendLabel.modelData.text
            }
        }
    }
}
