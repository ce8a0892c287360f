pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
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

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: numbersShown ? Copy.t("chartHideCounts") : Copy.t("chartShowCounts")
    Accessible.onPressAction: numbersShown = !numbersShown
    Keys.onReturnPressed: numbersShown = !numbersShown
    Keys.onEnterPressed: numbersShown = !numbersShown
    Keys.onSpacePressed: numbersShown = !numbersShown
    ToolTip.visible: hover.hovered
    ToolTip.text: numbersShown ? Copy.t("hideCounts") : Copy.t("showCounts")
    HoverHandler { id: hover }
    TapHandler { onTapped: chart.numbersShown = !chart.numbersShown }

    FontMetrics { id: labelMetrics; font: AppTheme.bodySmall }
    // One for every bar that rises through the teals.
    Gradient {
        id: rising
        GradientStop { position: 0; color: DashboardLook.tealLight }
        GradientStop { position: 0.5; color: DashboardLook.teal }
        GradientStop { position: 1; color: DashboardLook.tealDeep }
    }
    CountBarLayout {
        id: layout
        values: chart.values
        maxBarHeight: chart.maxBarHeight
        scrollable: chart.scrollable
        spacing: AppTheme.spaceXs
        availableWidth: chart.width - (axis.visible ? axis.width + AppTheme.spaceXs : 0)
    }

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.smallRadius
        color: "transparent"
        border.width: chart.activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.colors.text
    }

    Item {
        id: axis
        objectName: chart.axisKey
        visible: chart.numbersShown
        width: axisMetrics.advanceWidth(layout.axis[0] ?? "0") + AppTheme.spaceXs
        height: chart.barArea
        FontMetrics { id: axisMetrics; font: AppTheme.bodySmall }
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

    PelarFlickable {
        id: scroll
        objectName: chart.axisKey !== "" ? chart.axisKey.replace("-axis", "-scroll") : ""
        x: axis.visible ? axis.width + AppTheme.spaceXs : 0
        width: chart.width - x
        height: chart.height
        contentWidth: layout.contentWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick

        // The numbers over the bars, made only while they show.
        Repeater {
            model: chart.numbersShown ? chart.values.length : 0
            PelarText {
                id: number
                required property int index
                x: number.index * (layout.barWidth + layout.spacing)
                width: layout.barWidth
                y: chart.barArea - (layout.heights[number.index] ?? 0) - number.height - AppTheme.hairline
                role: "captionStrong"
                color: AppTheme.surfaces.textStrong
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 1
                clip: true
                text: layout.valueTexts[number.index] ?? ""
            }
        }
        Row {
            id: bars
            width: layout.contentWidth
            height: scroll.height
            spacing: layout.spacing
            Repeater {
                // By count, so a new width or a toggle of the numbers changes the bars in place.
                model: chart.values.length
                Item {
                    id: column
                    required property int index
                    readonly property bool empty: (chart.values[column.index] ?? 0) === 0
                    width: layout.barWidth
                    height: column.parent ? column.parent.height : 0
                    Rectangle {
                        id: bar
                        objectName: chart.barKeys.length > column.index ? chart.barKeys[column.index] : ""
                        width: column.width
                        height: layout.heights[column.index] ?? 0
                        y: chart.barArea - bar.height
                        radius: AppTheme.smallRadius
                        color: column.empty ? AppTheme.surfaces.textMuted : chart.color
                        opacity: column.empty ? DashboardLook.emptyBarOpacity : 1
                        gradient: chart.graded && !column.empty ? rising : null
                    }
                    PelarText {
                        width: column.width
                        y: chart.barArea + AppTheme.spaceXs
                        role: "caption"
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: chart.labels[column.index] ?? ""
                    }
                }
            }
        }
    }
}
