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
            model: layout.axis
            PelarText {
                required property string modelData
                required property int index
                role: "caption"
                anchors.right: parent.right
                y: index === 0 ? chart.barArea - chart.maxBarHeight - height / 2
                 : index === layout.axis.length - 1 ? chart.barArea - height
                 : chart.barArea - chart.maxBarHeight / 2 - height / 2
                text: modelData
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
            spacing: AppTheme.spaceXs
            Repeater {
                model: chart.values.length
                Item {
                    id: column
                    required property int index
                    readonly property int value: chart.values[index]
                    width: (bars.width - bars.spacing * (chart.values.length - 1)) / Math.max(1, chart.values.length)
                    height: bars.height
                    Rectangle {
                        id: bar
                        objectName: chart.barKeys.length > column.index ? chart.barKeys[column.index] : ""
                        width: parent.width
                        height: layout.heights[column.index] ?? 0
                        y: chart.barArea - height
                        radius: AppTheme.smallRadius
                        color: column.value !== 0 ? chart.color : AppTheme.surfaces.textMuted
                        opacity: column.value !== 0 ? 1 : 0.28
                        gradient: chart.graded && column.value !== 0 ? rising : null
                    }
                    PelarText {
                        visible: chart.numbersShown
                        width: parent.width
                        y: bar.y - height - 1
                        role: "captionStrong"
                        color: AppTheme.surfaces.textStrong
                        horizontalAlignment: Text.AlignHCenter
                        maximumLineCount: 1
                        clip: true
                        text: layout.valueTexts[column.index] ?? ""
                    }
                    PelarText {
                        width: parent.width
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

    Gradient {
        id: rising
        GradientStop { position: 0; color: DashboardLook.tealLight }
        GradientStop { position: 0.5; color: DashboardLook.teal }
        GradientStop { position: 1; color: DashboardLook.tealDeep }
    }
}
