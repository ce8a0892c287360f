import QtQuick
import Pelarvinde

// What is selected on the globe: the figure chips, the card of the site, cluster or place,
// the schools nearby and three tabs (the diver's dives there, the sites nearby, what
// buddies share there). Tab reaches every control; Escape closes it.
FocusScope {
    id: panel
    required property SelectionPanelState state
    readonly property bool roomy: width >= AppTheme.fieldMinWidth - AppTheme.spaceXl * 5
    objectName: "selection-panel-host"

    Connections {
        target: panel.state
        function onJumpToCard() { flick.contentY = 0 }
    }
    // In a small window the panel is short: the control the keyboard reaches scrolls into view.
    Connections {
        target: panel.Window.window
        function onActiveFocusItemChanged() { panel.reveal(panel.Window.activeFocusItem) }
    }
    function reveal(item) {
        if (!item) return
        for (let p = item.parent; p; p = p.parent) {
            if (p !== body) continue
            const top = item.mapToItem(body, 0, 0).y
            const margin = AppTheme.spaceS
            const bottomMost = Math.max(0, flick.contentHeight - flick.height)
            if (top - margin < flick.contentY)
                flick.contentY = Math.max(0, top - margin)
            else if (top + item.height + margin > flick.contentY + flick.height)
                flick.contentY = Math.min(top + item.height + margin - flick.height, bottomMost)
            return
        }
    }

    GlassPanel {
        visible: panel.roomy
        anchors.fill: parent
        borderRadius: AppTheme.spaceXl
    }
    Item {
        objectName: "selection-panel"
        visible: panel.roomy
        anchors.fill: parent

        PelarFlickable {
            id: flick
            anchors.fill: parent
            anchors.margins: AppTheme.spaceL
            anchors.topMargin: AppTheme.spaceXxl + AppTheme.spaceL
            contentHeight: body.implicitHeight
            Keys.onEscapePressed: panel.state.close()

            Column {
                id: body
                width: flick.width
                spacing: AppTheme.spaceM

                // Figure chips.
                Flow {
                    objectName: "selection-chips"
                    width: parent.width
                    spacing: AppTheme.spaceS
                    Repeater {
                        model: panel.state.chips
                        Row {
                            id: chip
                            required property var modelData
                            spacing: AppTheme.spaceXs
                            LineIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: chip.modelData.icon === "scuba" ? "diver" : chip.modelData.icon === "flag" ? "pin" : "location"
                                size: AppTheme.iconSmall
                                color: AppTheme.surfaces.textMuted
                            }
                            PelarText {
                                text: chip.modelData.text
                                font: AppTheme.labelMedium
                                color: AppTheme.surfaces.textStrong
                            }
                        }
                    }
                }

                // The site card.
                Rectangle {
                    objectName: "selection-site-card"
                    visible: panel.state.kind === "site"
                    width: parent.width
                    height: visible ? siteColumn.implicitHeight + AppTheme.spaceL : 0
                    radius: AppTheme.largeRadius
                    color: AppTheme.surfaces.chipFill
                    clip: true
                    Column {
                        id: siteColumn
                        width: parent.width
                        spacing: AppTheme.spaceS
                        Rectangle {
                            width: parent.width
                            height: panel.state.photoUrl !== "" ? AppTheme.thumbWidth + 2 * AppTheme.spaceXl : AppTheme.thumbWidth
                            color: AppTheme.accentTint
                            LineIcon {
                                anchors.centerIn: parent
                                name: "diver"
                                size: AppTheme.iconXLarge + AppTheme.spaceM
                                color: AppTheme.surfaces.accent
                            }
                            // The service's own pictures need the session.
                            ServicePhoto {
                                objectName: "selection-photo"
                                anchors.fill: parent
                                visible: panel.state.photoUrl !== ""
                                url: panel.state.photoUrl
                                variant: "card"
                            }
                        }
                        Column {
                            x: AppTheme.spaceM
                            width: parent.width - 2 * AppTheme.spaceM
                            spacing: AppTheme.spaceXs
                            PelarText {
                                objectName: "selection-title"
                                width: parent.width
                                text: panel.state.title
                                font: AppTheme.titleMedium
                                wrapMode: Text.Wrap
                            }
                            PelarText {
                                visible: text !== ""
                                text: panel.state.buddyLine
                                font: AppTheme.captionStrongFont
                            }
                            Row {
                                visible: panel.state.placeLine !== ""
                                spacing: AppTheme.spaceXs
                                CountryFlag {
                                    visible: panel.state.countryCode !== ""
                                    code: panel.state.countryCode
                                    size: AppTheme.iconSmall
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                PelarText {
                                    text: panel.state.placeLine
                                    font: AppTheme.labelMedium
                                    color: AppTheme.surfaces.textMuted
                                }
                            }
                            Flow {
                                width: parent.width
                                spacing: AppTheme.spaceM
                                PelarText {
                                    objectName: "selection-facts"
                                    text: panel.state.factsText
                                    font: AppTheme.labelMedium
                                    color: AppTheme.surfaces.textMuted
                                }
                                PelarText {
                                    visible: text !== ""
                                    text: panel.state.dateText
                                    font: AppTheme.labelMedium
                                    color: AppTheme.surfaces.textMuted
                                }
                            }
                            Flow {
                                width: parent.width
                                spacing: AppTheme.spaceS
                                PelarButton {
                                    objectName: "site-detail-open"
                                    variant: "outlined"
                                    lineIcon: "info"
                                    text: Copy.t("diveMoreAboutSite")
                                    onClicked: panel.state.openSitePage()
                                }
                                PelarButton {
                                    objectName: "view-on-map"
                                    variant: "outlined"
                                    lineIcon: "globe"
                                    text: Copy.t("viewOnGlobe")
                                    onClicked: panel.state.viewOnGlobe()
                                }
                                PelarButton {
                                    objectName: "site-route"
                                    variant: "outlined"
                                    lineIcon: "directions"
                                    text: Copy.t("directions")
                                    onClicked: panel.state.directions()
                                }
                                PelarButton {
                                    objectName: "site-tripadvisor"
                                    variant: "outlined"
                                    lineIcon: "explore"
                                    text: Copy.t("tripadvisorOpen")
                                    onClicked: panel.state.tripadvisor()
                                }
                                PelarButton {
                                    objectName: "log-dive-here"
                                    lineIcon: "addCircle"
                                    text: Copy.t("logDiveHere")
                                    onClicked: panel.state.logDiveHere()
                                }
                            }
                        }
                    }
                }

                NearbyOperators {
                    visible: panel.state.kind === "site"
                    width: parent.width
                    state: panel.state.operators
                }

                // The cluster card and the place card.
                Column {
                    objectName: panel.state.kind === "cluster" ? "selection-cluster-card" : "selection-place-card"
                    visible: panel.state.kind === "cluster" || panel.state.kind === "place"
                    width: parent.width
                    spacing: AppTheme.spaceXs
                    Row {
                        spacing: AppTheme.spaceS
                        CountryFlag {
                            visible: panel.state.kind === "place" && panel.state.countryCode !== ""
                            code: panel.state.countryCode
                            size: AppTheme.iconMedium
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PelarText {
                            id: areaTitle
                            objectName: "selection-area-title"
                            // Measured apart: a wrapping text's own implicit width follows its width.
                            width: Math.min(Math.ceil(areaTitleWidth.advanceWidth), body.width - AppTheme.spaceXl)
                            text: panel.state.title
                            font: AppTheme.titleMedium
                            wrapMode: Text.Wrap
                            TextMetrics {
                                id: areaTitleWidth
                                font: areaTitle.font
                                text: areaTitle.text
                            }
                        }
                    }
                    PelarText {
                        objectName: "selection-area-subtitle"
                        width: parent.width
                        text: panel.state.cardSubtitle
                        color: AppTheme.surfaces.textMuted
                        wrapMode: Text.Wrap
                    }
                    BusyRing {
                        objectName: "cluster-members-loading"
                        visible: panel.state.membersShown === "spinner"
                        size: AppTheme.iconMedium
                        stroke: 2
                    }
                    PelarText {
                        visible: panel.state.membersShown === "unavailable"
                        text: Copy.t("clusterMembersUnavailable")
                        color: AppTheme.surfaces.textMuted
                    }
                    PanelPicker {
                            visible: panel.state.membersShown === "list"
                            width: parent.width
                            title: panel.state.membersTitle
                            rows: panel.state.memberRows
                            collapseAt: 6
                            initiallyOpen: 1
                            showSearch: panel.state.memberSearch ? -1 : 0
                            searchHint: Copy.t("searchDiveLocation")
                            emptyText: Copy.t("noSitesForQuery")
                            searchKey: "cluster-search"
                            listKey: "cluster-member-list"
                            onTapped: (row, index) => panel.state.chooseSite(row.id)
                    }
                }

                // The season of the area.
                SeasonStrip {
                    visible: panel.state.seasonShown
                    width: parent.width
                    strip: panel.state.season
                    keyPrefix: "area-season"
                    tileKeyPrefix: "area-season-life"
                }

                // The tabs.
                Row {
                    objectName: "selection-tabs"
                    spacing: AppTheme.spaceS
                    PelarButton {
                        objectName: "panel-tab-timeline"
                        variant: panel.state.tab === "timeline" ? "filled" : "tonal"
                        text: Copy.t("timeline")
                        Accessible.role: Accessible.PageTab
                        onClicked: panel.state.setTab("timeline")
                    }
                    PelarButton {
                        objectName: "panel-tab-sites"
                        variant: panel.state.tab === "sites" ? "filled" : "tonal"
                        text: Copy.t("panelSites")
                        Accessible.role: Accessible.PageTab
                        onClicked: panel.state.setTab("sites")
                    }
                    PelarButton {
                        objectName: "panel-tab-buddies"
                        variant: panel.state.tab === "buddies" ? "filled" : "tonal"
                        text: Copy.t("panelShared")
                        Accessible.role: Accessible.PageTab
                        onClicked: panel.state.setTab("buddies")
                    }
                }

                // Timeline: the diver's own dives here.
                Column {
                    objectName: "panel-timeline"
                    visible: panel.state.tab === "timeline"
                    width: parent.width
                    spacing: AppTheme.spaceXs
                    PelarText {
                        objectName: "panel-dives-note"
                        visible: text !== ""
                        width: parent.width
                        text: panel.state.divesNote
                        color: AppTheme.surfaces.textMuted
                        wrapMode: Text.Wrap
                    }
                    BusyRing {
                        objectName: "panel-dives-loading"
                        visible: panel.state.divesLoading && panel.state.divesNote === ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: AppTheme.iconMedium
                        stroke: 2
                    }
                    PelarText {
                        objectName: "panel-dives-heading"
                        visible: text !== ""
                        text: panel.state.divesHeading
                        font: AppTheme.titleSmall
                    }
                    Repeater {
                        model: panel.state.divesHeading !== "" ? panel.state.dives : null
                        onItemAdded: (index, item) => item.opened.connect(panel.state.openDive)
                        SelectionDiveRow {
                            width: parent ? parent.width : 0
                        }
                    }
                }

                // Sites: the sites nearby, and for an area its schools.
                Column {
                    objectName: "panel-sites"
                    visible: panel.state.tab === "sites"
                    width: parent.width
                    spacing: AppTheme.spaceM
                    PelarText {
                        visible: panel.state.nearbyTitle === ""
                        width: parent.width
                        text: Copy.t("noNearbySitesInView")
                        color: AppTheme.surfaces.textMuted
                        wrapMode: Text.Wrap
                    }
                    PanelPicker {
                            visible: panel.state.nearbyTitle !== ""
                            width: parent.width
                            title: panel.state.nearbyTitle
                            rows: panel.state.nearbyRows
                            searchHint: Copy.t("searchDiveLocation")
                            emptyText: Copy.t("noSitesForQuery")
                            searchKey: "nearby-sites-search"
                            listKey: "nearby-sites-list"
                            onTapped: (row, index) => panel.state.chooseSite(row.id)
                    }
                    NearbyOperators {
                        visible: panel.state.kind !== "site"
                        width: parent.width
                        state: panel.state.operators
                    }
                }

                // Shared: what buddies share here.
                Column {
                    objectName: "panel-shared"
                    visible: panel.state.tab === "buddies"
                    width: parent.width
                    spacing: AppTheme.spaceXs
                    PelarText {
                        objectName: "panel-shared-note"
                        visible: text !== ""
                        width: parent.width
                        text: panel.state.sharedNote
                        color: AppTheme.surfaces.textMuted
                        wrapMode: Text.Wrap
                    }
                    BusyRing {
                        visible: panel.state.sharedLoading && panel.state.sharedNote === ""
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: AppTheme.iconMedium
                        stroke: 2
                    }
                    PelarText {
                        visible: panel.state.sharedNote === "" && panel.state.sharedDives.count > 0
                        text: Copy.t("sharedDivesHere")
                        font: AppTheme.titleSmall
                    }
                    Repeater {
                        model: panel.state.sharedNote === "" ? panel.state.sharedDives : null
                        SelectionDiveRow {
                            width: parent ? parent.width : 0
                        }
                    }
                    PanelPicker {
                            visible: panel.state.sharedNote === "" && panel.state.sharedSiteRows.length > 0
                            width: parent.width
                            title: panel.state.sharedSitesTitle
                            rows: panel.state.sharedSiteRows
                            searchHint: Copy.t("searchSharedSite")
                            emptyText: Copy.t("noSharedSitesForQuery")
                            searchKey: "shared-sites-search"
                            listKey: "shared-sites-list"
                            onTapped: (row, index) => panel.state.chooseSite(row.id)
                    }
                }
            }
        }

        GlobeIconButton {
            objectName: "selection-close"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: AppTheme.spaceM
            iconName: "close"
            label: Copy.t("close")
            onPressed: panel.state.close()
        }
    }
}
