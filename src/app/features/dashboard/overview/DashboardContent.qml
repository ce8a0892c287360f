import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The dashboard's cards, or the empty state of a new diver below the getting-started card.
ColumnLayout {
    id: content
    required property DashboardPageState state
    required property bool wide
    property Flickable viewport: null
    property real minHeight: 0
    spacing: AppTheme.spaceL

    readonly property bool full: state.body === "full"
    readonly property var tileRows: content.state.tiles
    // The large figures, extra-bold.
    readonly property font heavyDisplay: DashboardLook.weighted(AppTheme.headlineSmall, Font.ExtraBold)

    Connections {
        target: content.Window.window
        function onActiveFocusItemChanged() {
            const item = content.Window.activeFocusItem
            if (!item || !content.viewport) return
            for (let p = item; p; p = p.parent) {
                if (p !== content) continue
                const top = item.mapToItem(content, 0, 0).y
                const view = content.viewport
                if (top < view.contentY) view.contentY = top
                else if (top + item.height > view.contentY + view.height)
                    view.contentY = Math.min(top + item.height - view.height, view.contentHeight - view.height)
                return
            }
        }
    }

    GettingStartedCard {
        visible: content.state.gettingStartedShown
        Layout.fillWidth: !content.full ? false : true
        Layout.preferredWidth: content.full ? content.width : Math.min(content.width, DashboardLook.cardMaxWidth)
        Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
        title: content.state.gettingStartedTitle
        steps: content.state.steps
        onOpened: step => content.state.openStep(step)
        onHidden: content.state.hideGettingStarted()
    }

    ColumnLayout {
        objectName: "dashboard-empty"
        visible: !content.full
        Layout.fillWidth: true
        Layout.topMargin: AppTheme.spaceXl
        spacing: AppTheme.spaceM
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 2 * AppTheme.iconXLarge + 2 * AppTheme.spaceL
            implicitHeight: implicitWidth
            radius: width / 2
            color: Qt.alpha(DashboardLook.teal, 0.18)
            border.width: AppTheme.hairline
            border.color: Qt.alpha(DashboardLook.teal, 0.35)
            LineIcon {
                anchors.centerIn: parent
                name: "diver"
                size: 2 * AppTheme.iconXLarge
                color: DashboardLook.teal
            }
        }
        PelarText {
            objectName: "dashboard-empty-title"
            Layout.fillWidth: true
            role: "subtitle"
            font: DashboardLook.weighted(AppTheme.titleMedium, Font.Bold)
            horizontalAlignment: Text.AlignHCenter
            text: Copy.t("logFirstDive")
        }
        PelarText {
            Layout.fillWidth: true
            role: "muted"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Copy.t("dashFills")
        }
    }

    GridLayout {
        visible: content.full
        Layout.fillWidth: true
        columns: content.wide && content.state.cert.shown ? 2 : 1
        columnSpacing: AppTheme.spaceL
        rowSpacing: AppTheme.spaceL
        GridLayout {
            id: tiles
            objectName: "dashboard-stats"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            columns: content.wide ? 3 : 2
            columnSpacing: AppTheme.spaceS
            rowSpacing: AppTheme.spaceS
            Repeater {
                // Each tile knows its height: the column's width over the tiles' ratio.
                model: content.tileRows.map(tile => Object.assign({
                    height: ((tiles.width + tiles.columnSpacing) / tiles.columns - tiles.columnSpacing)
                            / (content.wide ? DashboardLook.dashTileRatioWide : DashboardLook.dashTileRatio)
                }, tile))
                FiguresTile {
                    id: dashTile
                    required property var modelData
                    objectName: dashTile.modelData.key
                    Layout.fillWidth: true
                    Layout.preferredWidth: DashboardLook.equalShare
                    Layout.preferredHeight: dashTile.modelData.height
                    accent: DashboardLook[dashTile.modelData.accent]
                    icon: dashTile.modelData.icon
                    value: dashTile.modelData.value
                    label: Copy.t(dashTile.modelData.label_key)
                }
            }
        }
        Rectangle {
            objectName: "dashboard-cert-card"
            visible: content.state.cert.shown
            // Opens the certifications of the personal page.
            activeFocusOnTab: content.state.certOpens
            Accessible.role: Accessible.Button
            Accessible.name: Copy.t("newestCert")
            Accessible.onPressAction: content.state.openCertifications()
            Keys.onReturnPressed: content.state.openCertifications()
            Keys.onEnterPressed: content.state.openCertifications()
            Keys.onSpacePressed: content.state.openCertifications()
            border.width: activeFocus ? AppTheme.focusRing : 0
            border.color: AppTheme.colors.primary
            TapHandler {
                enabled: content.state.certOpens
                onTapped: content.state.openCertifications()
            }
            readonly property real cardWidth: content.wide ? (content.width - AppTheme.spaceL) * 2 / 5
                                                           : Math.min(content.width, DashboardLook.certMaxWidth)
            Layout.preferredWidth: cardWidth
            Layout.preferredHeight: cardWidth / DashboardLook.cardRatio
            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
            radius: AppTheme.panelRadius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: DashboardLook.navy }
                GradientStop { position: 1; color: DashboardLook.teal }
            }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                gradient: Gradient {
                    GradientStop { position: 0; color: DashboardLook.cardShadeTop }
                    GradientStop { position: 1; color: DashboardLook.cardShadeBottom }
                }
            }
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: AppTheme.spaceM
                PelarText { role: "caption"; color: DashboardLook.white; opacity: 0.85; text: Copy.t("newestCert") }
                Item { Layout.fillHeight: true }
                PelarText {
                    role: "display"
                    font: content.heavyDisplay
                    color: DashboardLook.white
                    text: content.state.cert.agency ?? ""
                }
                PelarText {
                    visible: text !== ""
                    color: DashboardLook.white
                    text: content.state.cert.level ?? ""
                }
                PelarText {
                    visible: text !== ""
                    role: "caption"
                    color: DashboardLook.white
                    text: content.state.cert.year ?? ""
                }
            }
        }
    }

    FiguresPanel {
        visible: content.full && content.state.monthValues.length > 0
        Layout.fillWidth: true
        accessibleName: Copy.t("activity12m")
        ColumnLayout {
            objectName: "dashboard-month-chart"
            width: parent.width
            RowLayout {
                Layout.fillWidth: true
                PelarText { Layout.fillWidth: true; role: "strong"; text: Copy.t("activity12m") }
                PelarButton {
                    objectName: "dashboard-open-stats"
                    visible: content.state.statsShown
                    variant: "text"
                    text: Copy.t("extendedStats")
                    Accessible.name: text
                    onClicked: content.state.openStats()
                }
            }
            CountBarChart {
                Layout.fillWidth: true
                implicitHeight: DashboardLook.dashBarChart
                maxBarHeight: DashboardLook.dashBarMax
                color: DashboardLook.teal
                graded: true
                values: content.state.monthValues
                labels: content.state.monthLabels
                barKeys: content.state.monthKeys
                axisKey: "dashboard-month-chart-axis"
            }
        }
    }

    GridLayout {
        visible: content.full
        Layout.fillWidth: true
        columns: content.wide ? (content.state.lastDive.shown ? 3 : 2) : 1
        columnSpacing: AppTheme.spaceM
        rowSpacing: AppTheme.spaceM
        FiguresPanel {
            objectName: "dashboard-last-dive"
            visible: content.state.lastDive.shown
            Layout.fillWidth: true
            Layout.preferredWidth: DashboardLook.equalShare
            Layout.alignment: Qt.AlignTop
            tappable: content.state.lastDive.opens ?? false
            accessibleName: Copy.t("lastDive") + ": " + (content.state.lastDive.site ?? "")
            onTapped: content.state.openLastDive()
            ColumnLayout {
                width: parent.width
                spacing: AppTheme.spaceXs
                PelarText { role: "caption"; text: Copy.t("lastDive") }
                Image {
                    Layout.fillWidth: true
                    Layout.preferredHeight: DashboardLook.coverHeight
                    visible: (content.state.lastDive.cover ?? "") !== ""
                    source: content.state.lastDive.cover ?? ""
                    fillMode: Image.PreserveAspectCrop
                    clip: true
                    asynchronous: true
                }
                PelarText {
                    objectName: "dashboard-last-dive-site"
                    Layout.fillWidth: true
                    role: "strong"
                    elide: Text.ElideRight
                    text: content.state.lastDive.site ?? ""
                }
                PelarText {
                    Layout.fillWidth: true
                    role: "caption"
                    elide: Text.ElideRight
                    text: content.state.lastDive.facts ?? ""
                }
            }
        }
        FiguresPanel {
            objectName: "dashboard-species"
            Layout.fillWidth: true
            Layout.preferredWidth: DashboardLook.equalShare
            Layout.alignment: Qt.AlignTop
            accent: DashboardLook.blue
            tappable: content.state.speciesOpens
            onTapped: content.state.openSpecies()
            accessibleName: Copy.t("mySpecies") + ": " + content.state.speciesCount
            ColumnLayout {
                width: parent.width
                spacing: AppTheme.spaceXs
                PelarText { role: "caption"; text: Copy.t("mySpecies") }
                PelarText {
                    role: "display"
                    font: content.heavyDisplay
                    color: AppTheme.surfaces.textStrong
                    text: content.state.speciesCount
                }
                PelarText { Layout.fillWidth: true; role: "caption"; elide: Text.ElideRight; text: content.state.speciesLine }
            }
        }
        FiguresPanel {
            objectName: "dashboard-buddies"
            Layout.fillWidth: true
            Layout.preferredWidth: DashboardLook.equalShare
            Layout.alignment: Qt.AlignTop
            accent: DashboardLook.violet
            accessibleName: Copy.t("buddies") + ": " + content.state.buddyCount
            ColumnLayout {
                width: parent.width
                spacing: AppTheme.spaceXs
                PelarText { role: "caption"; text: Copy.t("buddies") }
                PelarText {
                    objectName: "dashboard-buddies-count"
                    role: "display"
                    font: content.heavyDisplay
                    color: AppTheme.surfaces.textStrong
                    text: content.state.buddyCount
                }
                PelarText { Layout.fillWidth: true; role: "caption"; elide: Text.ElideRight; text: content.state.buddyLine }
            }
        }
    }

    FiguresPanel {
        visible: content.full && content.state.gearDue.length > 0
        Layout.fillWidth: true
        accent: DashboardLook.mint
        accessibleName: Copy.t("gearService")
        objectName: "dashboard-gear-card"
        tappable: content.state.gearOpens
        onTapped: content.state.openEquipment()
        ColumnLayout {
            objectName: "dashboard-gear"
            width: parent.width
            PelarText { role: "strong"; text: Copy.t("gearService") }
            Repeater {
                model: content.state.gearDue
                ColumnLayout {
                    id: gearItem
                    required property var modelData
                    objectName: "dashboard-gear-" + gearItem.modelData.id
                    PelarText { text: gearItem.modelData.name }
                    PelarText { role: "caption"; text: gearItem.modelData.label }
                }
            }
            PelarText { role: "caption"; text: Copy.t("gearServiceDueFoot") }
        }
    }
}
