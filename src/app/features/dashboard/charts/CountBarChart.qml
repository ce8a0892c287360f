pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelarvinde

// A bar chart of whole counts with a label under each bar; a tap or Enter shows the
// numbers over the bars and the value axis.
FocusScope {
    id: chart
    property color color: DashboardLook.teal
    property var values: []
    property var labels: []
    property bool scrollable: false
    // The dashboard's bars rise through three teals instead of one colour.
    property bool graded: false
    property real maxBarHeight: DashboardLook.statsBarMax
    property string axisKey: ""
    // One key per bar; none when empty.
    property var barKeys: []
    property bool numbersShown: false

    readonly property real labelRow: labelMetrics.height + AppTheme.spaceXs
    readonly property real barArea: height - labelRow
    readonly property var axisTexts: layout.axis
    // The scrolling area while there is one.
    property Flickable scrollArea: null

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    // What the chart shows, so that charts side by side are told apart; empty for a lone chart.
    property string chartName: ""
    Accessible.name: chartName === "" ? (numbersShown ? Copy.t("chartHideCounts") : Copy.t("chartShowCounts"))
                   : Copy.t(numbersShown ? "chartHideCountsOf" : "chartShowCountsOf", {chart: chartName})
    Accessible.description: plot.description
    Accessible.onPressAction: numbersShown = !numbersShown
    Keys.onReturnPressed: numbersShown = !numbersShown
    Keys.onEnterPressed: numbersShown = !numbersShown
    Keys.onSpacePressed: numbersShown = !numbersShown
    ToolTip.visible: hover.hovered
    ToolTip.text: numbersShown ? Copy.t("hideCounts") : Copy.t("showCounts")
    HoverHandler { id: hover }
    TapHandler { onTapped: chart.numbersShown = !chart.numbersShown }

    FontMetrics { id: labelMetrics; font: AppTheme.bodySmall }
    CountBarLayout {
        id: layout
        values: chart.values
        maxBarHeight: chart.maxBarHeight
        scrollable: chart.scrollable
        spacing: AppTheme.spaceXs
        availableWidth: chart.width - (axis.visible ? axis.width + AppTheme.spaceXs : 0)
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
        width: labelMetrics.advanceWidth(layout.axis[0] ?? "0") + AppTheme.spaceXs
        height: chart.barArea
        Repeater {
            // The largest at the top of the tallest bar, 0 at the bars' foot, the half between.
            model: !chart.numbersShown ? [] : chart.axisTexts.map((text, i) => ({
                text: text,
                centre: i === 0 ? chart.barArea - chart.maxBarHeight
                      : i === chart.axisTexts.length - 1 ? chart.barArea
                      : chart.barArea - chart.maxBarHeight / 2,
                foot: i === chart.axisTexts.length - 1
            }))
            PelarText {
                id: axisLabel
                required property var modelData
                role: "caption"
                anchors.right: parent ? parent.right : undefined
                y: axisLabel.modelData.foot ? axisLabel.modelData.centre - axisLabel.height
                   : axisLabel.modelData.centre - axisLabel.height / 2
                text: axisLabel.modelData.text
            }
        }
    }

    // A scrolling area only for bars wider than the chart (a Repeater: Qt 6.4's Loader
    // refuses a bound component).
    Item {
        id: scroller
        x: axis.visible ? axis.width + AppTheme.spaceXs : 0
        width: chart.width - x
        height: chart.height
        Repeater {
            model: layout.scrolls ? 1 : 0
            // Scrolled sideways only, so with no vertical bar to make; else as a PelarFlickable.
            Flickable {
                id: area
                objectName: chart.axisKey !== "" ? chart.axisKey.replace("-axis", "-scroll") : ""
                width: scroller.width
                height: scroller.height
                contentWidth: layout.contentWidth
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

    CountBarPlot {
        id: plot
        parent: chart.scrollArea ? chart.scrollArea.contentItem : chart
        x: chart.scrollArea ? 0 : scroller.x
        width: layout.contentWidth
        height: chart.height
        layout: layout
        labels: chart.labels
        barKeys: chart.barKeys
        barArea: chart.barArea
        labelGap: AppTheme.spaceXs
        radius: AppTheme.smallRadius
        color: chart.color
        gradeColors: chart.graded ? [DashboardLook.tealLight, DashboardLook.teal, DashboardLook.tealDeep] : []
        mutedColor: AppTheme.surfaces.textMuted
        emptyOpacity: DashboardLook.emptyBarOpacity
        labelFont: AppTheme.bodySmall
        numbersShown: chart.numbersShown
        numberColor: AppTheme.surfaces.textStrong
        numberFont: AppTheme.captionStrongFont
        numberGap: AppTheme.hairline
    }
}
