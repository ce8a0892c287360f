pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The statistics of one period over the current screen: the period controls, the key
// figures, the records, the tables and the charts.
FocusScope {
    id: page
    objectName: "stats-page"
    property NavigatorRoute route: null
    required property StatsPageState state

    readonly property bool wide: body.width >= DashboardLook.wideFrom

    Component.onDestruction: state.closePage()
    Keys.onEscapePressed: if (route) route.dismiss()
    Binding { target: page.state; property: "imperial"; value: LogbookPrefsScope.imperial }
    Binding { target: page.state; property: "fahrenheit"; value: LogbookPrefsScope.fahrenheit }

    OverlayGlass {
        id: glass
        anchors.fill: parent
        panelKey: "stats-glass"
        sigma: 20
        color: AppTheme.dark ? DashboardLook.darkGlass : AppTheme.surfaces.panelFill

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceM
            width: glass.area.width - 2 * AppTheme.spaceL
            height: glass.area.height - 2 * AppTheme.spaceM
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceXs
                    PelarText { role: "title"; text: Copy.t("moreStats") }
                    PelarText {
                        objectName: "stats-subtitle"
                        Layout.fillWidth: true
                        role: "muted"
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        text: page.state.subtitle
                    }
                }
                PelarSheetCloseButton {
                    objectName: "stats-back"
                    Layout.alignment: Qt.AlignTop
                    route: page.route
                }
            }

            Flow {
                id: periods
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                SatelliteChip {
                    objectName: "stats-period-all"
                    focus: true
                    label: Copy.t("all")
                    selected: page.state.period === "all"
                    onTapped: page.state.choosePeriod("all")
                }
                SatelliteChip {
                    objectName: "stats-period-year"
                    label: Copy.t("thisYear")
                    selected: page.state.period === "year"
                    onTapped: page.state.choosePeriod("year")
                }
                PelarComboBox {
                    objectName: "stats-period-year-pick"
                    visible: page.state.yearChoices.length > 0
                    label: Copy.t("year")
                    model: page.state.yearChoices
                    currentIndex: page.state.yearIndex
                    displayText: currentIndex < 0 ? Copy.t("year") : currentText
                    onActivated: index => page.state.chooseYear(index)
                }
            }

            Item {
                id: body
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyRing {
                    objectName: "stats-loading"
                    anchors.centerIn: parent
                    visible: page.state.body === "loading"
                    running: visible
                }
                PelarText {
                    objectName: "stats-error"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: page.state.body === "error"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: page.state.errorText
                }
                ColumnLayout {
                    objectName: "stats-empty"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: page.state.body === "first_use" || page.state.body === "empty_period"
                    spacing: AppTheme.spaceS
                    PelarText {
                        objectName: "stats-empty-title"
                        Layout.fillWidth: true
                        role: "subtitle"
                        horizontalAlignment: Text.AlignHCenter
                        text: page.state.body === "first_use" ? Copy.t("logFirstDive") : Copy.t("noDivesInPeriod")
                    }
                    PelarText {
                        Layout.fillWidth: true
                        role: "muted"
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: page.state.body === "first_use" ? Copy.t("statsFill") : Copy.t("pickOtherPeriod")
                    }
                }

                PelarListView {
                    id: scroll
                    objectName: "stats-scroll"
                    anchors.fill: parent
                    visible: page.state.body === "sections"
                    spacing: AppTheme.spaceL
                    bottomMargin: AppTheme.spaceL
                    // The first frame of an answer makes the rows it shows; the rest follow in
                    // the frames after it, and all of them stay for the keyboard's Tab and the
                    // charts' toggles.
                    cacheBuffer: scroll.shown ? DashboardLook.statsRowBuffer : 0
                    currentIndex: -1
                    keyNavigationEnabled: false
                    model: scroll.rows
                    // Handed over only once the buffer is dropped: a binding would hand the new rows over
                    // first, with the buffer of the frames before still set, and rows below the edge
                    // would be made for the first frame too.
                    property var rows: []
                    property bool shown: false
                    Component.onCompleted: scroll.rows = page.state.sectionRows
                    Connections {
                        target: page.state
                        function onSectionRowsChanged() {
                            // The answer's subtitle and year list change the header's height: placed
                            // now, the list makes only the rows that show under it.
                            periods.ensurePolished()
                            column.ensurePolished()
                            scroll.shown = false
                            scroll.rows = page.state.sectionRows
                        }
                    }
                    Connections {
                        target: scroll.shown ? null : scroll.Window.window
                        function onFrameSwapped() { scroll.shown = true }
                    }
                    delegate: StatsSections {
                        width: scroll.availableWidth
                        state: page.state
                        wide: page.wide
                    }

                    // Tabbing keeps the focused card in view.
                    function reveal(item: Item) {
                        const top = item.mapToItem(scroll.contentItem, 0, 0).y
                        if (top < scroll.contentY) scroll.contentY = top
                        else if (top + item.height > scroll.contentY + scroll.height)
                            scroll.contentY = Math.min(top + item.height - scroll.height,
                                                       scroll.contentHeight + scroll.originY + scroll.bottomMargin - scroll.height)
                    }
                    Connections {
                        target: scroll.Window.window
                        function onActiveFocusItemChanged() {
                            const item = scroll.Window.activeFocusItem
                            for (let p = item; p; p = p.parent)
                                if (p === scroll.contentItem) { scroll.reveal(item); return }
                        }
                    }
                }
            }
        }
    }
}
