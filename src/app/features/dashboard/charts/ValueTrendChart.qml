import QtQuick
import QtQuick.Controls.Basic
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

    visible: values.length > 0
    activeFocusOnTab: visible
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
    TrendLayout {
        id: layout
        values: chart.values
        labels: chart.labels
        availableWidth: scroll.width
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
        width: visible ? axisMetrics.advanceWidth(layout.axis[0] ?? "0") + AppTheme.spaceS : 0
        height: chart.plotHeight
        FontMetrics { id: axisMetrics; font: AppTheme.bodySmall }
        Repeater {
            model: layout.axis
            PelarText {
                required property string modelData
                required property int index
                role: "caption"
                anchors.right: parent.right
                anchors.rightMargin: AppTheme.spaceXs
                y: Math.max(0, Math.min(chart.plotHeight - height, index * chart.plotHeight / 2 - height / 2))
                text: modelData
            }
        }
    }

    PelarFlickable {
        id: scroll
        objectName: chart.axisKey !== "" ? chart.axisKey.replace("-axis", "-scroll") : ""
        x: axis.width
        width: chart.width - x
        height: chart.plotHeight
        contentWidth: layout.plotWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        TrendPlot {
            width: layout.plotWidth
            height: scroll.height
            values: chart.values
            color: chart.color
            gridColor: AppTheme.surfaces.textMuted
            lower: layout.lower
            span: layout.span
            dots: layout.dots
        }
    }

    Row {
        x: axis.width
        y: chart.plotHeight + AppTheme.spaceXs
        width: scroll.width
        Repeater {
            model: layout.shownLabels
            PelarText {
                required property string modelData
                width: parent.width / Math.max(1, layout.shownLabels.length)
                role: "caption"
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: modelData
            }
        }
    }
}
