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
            model: chart.axisTexts.map((text, i) => ({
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

        Row {
            id: bars
            width: layout.contentWidth
            height: scroll.height
            spacing: layout.spacing
            Repeater {
                model: chart.values.map((value, i) => ({
                    value: value,
                    key: chart.barKeys.length > i ? chart.barKeys[i] : "",
                    height: layout.heights[i] ?? 0,
                    text: layout.valueTexts[i] ?? "",
                    label: chart.labels[i] ?? "",
                    width: layout.barWidth,
                    area: chart.barArea,
                    shown: chart.numbersShown,
                    color: chart.color,
                    graded: chart.graded
                }))
                Item {
                    id: column
                    required property var modelData
                    readonly property bool empty: column.modelData.value === 0
                    width: column.modelData.width
                    height: column.parent ? column.parent.height : 0
                    Rectangle {
                        id: bar
                        objectName: column.modelData.key
                        width: column.width
                        height: column.modelData.height
                        y: column.modelData.area - bar.height
                        radius: AppTheme.smallRadius
                        color: column.empty ? AppTheme.surfaces.textMuted : column.modelData.color
                        opacity: column.empty ? DashboardLook.emptyBarOpacity : 1
                        gradient: column.modelData.graded && !column.empty ? rising : null
                    }
                    PelarText {
                        id: number
                        visible: column.modelData.shown
                        width: column.width
                        y: bar.y - number.height - AppTheme.hairline
                        role: "captionStrong"
                        color: AppTheme.surfaces.textStrong
                        horizontalAlignment: Text.AlignHCenter
                        maximumLineCount: 1
                        clip: true
                        text: column.modelData.text
                    }
                    PelarText {
                        width: column.width
                        y: column.modelData.area + AppTheme.spaceXs
                        role: "caption"
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: column.modelData.label
                    }
                    Gradient {
                        id: rising
                        GradientStop { position: 0; color: DashboardLook.tealLight }
                        GradientStop { position: 0.5; color: DashboardLook.teal }
                        GradientStop { position: 1; color: DashboardLook.tealDeep }
                    }
                }
            }
        }
    }
}
