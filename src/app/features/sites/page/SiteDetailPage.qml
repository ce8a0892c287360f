pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One dive site over the current screen: its map, title, place and coordinates, where it
// comes from and what the user may do with it, its facts, life, board, season, notes,
// photos, the user's dives there and what buddies shared.
FocusScope {
    id: page
    objectName: "site-detail-page"
    property NavigatorRoute route: null
    required property SiteDetailPageState state
    property bool lifeOpen: false
    property bool aboutOpen: false

    Component.onDestruction: state.closePage()
    Component.onCompleted: back.forceActiveFocus()
    Keys.onEscapePressed: if (route) route.dismiss()

    // A capsule with an icon and a short text.
    component Pill: Rectangle {
        id: pill
        property string icon: ""
        property string text: ""
        implicitWidth: pillRow.implicitWidth + 2 * AppTheme.spaceS
        implicitHeight: AppTheme.chipHeight
        radius: height / 2
        color: AppTheme.colors.surface
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: AppTheme.spaceXs
            LineIcon {
                visible: pill.icon !== ""
                name: pill.icon
                size: AppTheme.iconSmall
                color: SitePageLook.teal
                anchors.verticalCenter: parent.verticalCenter
            }
            PelarText {
                text: pill.text
                role: "caption"
                color: AppTheme.colors.text
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    component SectionTitle: PelarText {
        Layout.fillWidth: true
        Layout.topMargin: AppTheme.spaceM
        role: "heading"
        color: AppTheme.surfaces.textStrong
        wrapMode: Text.Wrap
    }
    component StatCard: GlassPanel {
        id: stat
        // The cards lie on the page's opaque panel: no backdrop to blur.
        blur: 0
        property string icon: ""
        property string label: ""
        property var values: []
        Layout.fillWidth: true
        Layout.preferredWidth: AppTheme.hairline
        implicitHeight: statColumn.implicitHeight + 2 * AppTheme.spaceM
        ColumnLayout {
            id: statColumn
            x: AppTheme.spaceM
            y: AppTheme.spaceM
            width: parent.width - 2 * AppTheme.spaceM
            spacing: AppTheme.spaceXs
            LineIcon { name: stat.icon; size: AppTheme.iconMedium; color: SitePageLook.teal }
            PelarText { Layout.fillWidth: true; text: stat.label; role: "caption"; wrapMode: Text.Wrap; maximumLineCount: 2 }
            PelarText {
                Layout.fillWidth: true
                text: stat.values.length > 0 ? stat.values[0] : ""
                role: "strong"
                wrapMode: Text.Wrap
                maximumLineCount: 3
            }
            PelarText {
                Layout.fillWidth: true
                text: stat.values.length > 1 ? stat.values[1] : ""
                role: "caption"
                wrapMode: Text.Wrap
                maximumLineCount: 2
            }
        }
    }
    // A row that opens and closes what follows it; Enter or Space toggles it.
    component Toggle: Rectangle {
        id: toggle
        property string title: ""
        property string subtitle: ""
        property bool open: false
        signal toggled()
        Layout.fillWidth: true
        implicitHeight: AppTheme.rowHeight
        color: "transparent"
        radius: AppTheme.smallRadius
        border.width: activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.onPressAction: toggled()
        Keys.onReturnPressed: toggled()
        Keys.onEnterPressed: toggled()
        Keys.onSpacePressed: toggled()
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: AppTheme.spaceS
            anchors.rightMargin: AppTheme.spaceS
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PelarText { Layout.fillWidth: true; text: toggle.title; role: "heading"; elide: Text.ElideRight }
                PelarText {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: toggle.subtitle
                    role: "caption"
                    elide: Text.ElideRight
                }
            }
            LineIcon {
                name: "chevronRight"
                size: AppTheme.iconMedium
                rotation: toggle.open ? 90 : 0
                color: toggle.open ? SitePageLook.teal : AppTheme.surfaces.textMuted
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: toggle.toggled()
        }
    }
    // A species row; a click or Enter opens its species card.
    component LifeRow: Rectangle {
        id: lifeRow
        property var row: ({})
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: row.name || ""
        Accessible.onPressAction: page.state.openLife(row.id)
        Keys.onReturnPressed: page.state.openLife(row.id)
        Keys.onEnterPressed: page.state.openLife(row.id)
        Keys.onSpacePressed: page.state.openLife(row.id)
        border.width: activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
        TapHandler { onTapped: page.state.openLife(lifeRow.row.id) }
        Layout.fillWidth: true
        implicitHeight: SitePageLook.thumb + 2 * AppTheme.spaceS
        radius: AppTheme.mediumRadius
        color: AppTheme.colors.surface
        RowLayout {
            anchors.fill: parent
            anchors.margins: AppTheme.spaceS
            spacing: AppTheme.spaceS
            Rectangle {
                Layout.preferredWidth: SitePageLook.thumb
                Layout.preferredHeight: SitePageLook.thumb
                radius: AppTheme.smallRadius
                color: AppTheme.surfaces.chipFill
                clip: true
                Image {
                    anchors.fill: parent
                    source: lifeRow.row.thumb || ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PelarText { Layout.fillWidth: true; text: lifeRow.row.name || ""; role: "strong"; elide: Text.ElideRight }
                PelarText {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: lifeRow.row.scientific || ""
                    role: "caption"
                    italic: true
                    elide: Text.ElideRight
                }
                PelarText { Layout.fillWidth: true; text: lifeRow.row.line || ""; role: "caption"; elide: Text.ElideRight }
            }
        }
    }

    OverlayGlass {
        id: glass
        anchors.fill: parent
        panelKey: "site-detail-bevel"
        color: AppTheme.dark ? SitePageLook.panelDark : SitePageLook.panelLight

        Item {
            x: 0
            y: 0
            width: glass.area.width
            height: glass.area.height
            clip: true

            SiteMapPreview {
                id: header
                // Above the scrolled body, so nothing of it shows over the map.
                z: 1
                width: parent.width
                mapHeight: SitePageLook.headerHeight
                height: SitePageLook.headerHeight
                key: "site-detail-map"
                latitude: page.state.latitude
                longitude: page.state.longitude
                initialZoom: 12
                radius: 0
                topInset: SitePageLook.headerInset
                showPin: true
                interactive: false
            }
            RoundButton {
                id: back
                // The interface's own press of a Qt Quick button clicks nothing.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: "site-detail-back"
                z: 2
                x: AppTheme.spaceS
                y: AppTheme.spaceS
                width: AppTheme.controlHeight
                height: AppTheme.controlHeight
                Accessible.name: Copy.t("back")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("back")
                background: Rectangle {
                    radius: width / 2
                    color: SitePageLook.headerButton
                    border.width: back.activeFocus ? AppTheme.focusRing : 0
                    border.color: AppTheme.onMedia
                }
                contentItem: PelarIcon { name: "back"; color: AppTheme.onMedia; size: AppTheme.iconMedium }
                Keys.onReturnPressed: clicked()
                onClicked: if (page.route) page.route.close()
            }
            RoundButton {
                id: horizon
                // The interface's own press of a Qt Quick button clicks nothing.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: "site-detail-horizon"
                z: 2
                anchors.right: parent.right
                anchors.rightMargin: AppTheme.spaceS
                y: AppTheme.spaceS
                width: AppTheme.controlHeight
                height: AppTheme.controlHeight
                enabled: !page.state.horizonBusy
                text: page.state.onHorizon ? Copy.t("fromHorizon") : Copy.t("putOnHorizon")
                Accessible.name: text
                ToolTip.visible: hovered
                ToolTip.text: text
                background: Rectangle {
                    radius: width / 2
                    color: page.state.onHorizon ? SitePageLook.amber : SitePageLook.headerButton
                    border.width: horizon.activeFocus ? AppTheme.focusRing : AppTheme.hairline
                    border.color: SitePageLook.amber
                }
                contentItem: LineIcon {
                    name: "explore"
                    size: AppTheme.iconMedium
                    color: page.state.onHorizon ? SitePageLook.navy : SitePageLook.amber
                }
                Keys.onReturnPressed: clicked()
                onClicked: page.state.toggleHorizon()
            }

            PelarFlickable {
                id: scroller
                objectName: "site-detail-scroll"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                contentHeight: body.implicitHeight + AppTheme.spaceL + AppTheme.spaceXl

                ColumnLayout {
                    id: body
                    objectName: "site-detail-body-" + page.state.siteId
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: scroller.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceS

                    // The title block.
                    PelarText {
                        objectName: "site-detail-title"
                        Layout.fillWidth: true
                        text: page.state.name
                        role: "display"
                        color: AppTheme.surfaces.textStrong
                        wrapMode: Text.Wrap
                    }
                    PelarText {
                        objectName: "site-detail-buddy-line"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: page.state.buddyLine
                        role: "strong"
                    }
                    RowLayout {
                        visible: page.state.placeLine !== ""
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        CountryFlag {
                            code: page.state.flagCode
                            emoji: page.state.flagEmoji
                            url: page.state.flagPng
                            size: AppTheme.iconMedium
                        }
                        PelarText {
                            objectName: "site-detail-place"
                            Layout.fillWidth: true
                            text: page.state.placeLine
                            role: "muted"
                            wrapMode: Text.Wrap
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        Row {
                            spacing: AppTheme.spaceXs
                            height: AppTheme.controlHeight
                            LineIcon {
                                name: "location"
                                size: AppTheme.iconSmall
                                color: SitePageLook.teal
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            PelarText {
                                objectName: "site-detail-coords"
                                text: page.state.coordsLine
                                role: "body"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        PelarButton {
                            objectName: "site-detail-route"
                            variant: "text"
                            lineIcon: "directions"
                            text: Copy.t("directions")
                            onClicked: page.state.openDirections()
                        }
                        PelarButton {
                            objectName: "site-detail-tripadvisor"
                            variant: "text"
                            lineIcon: "search"
                            text: Copy.t("tripadvisorOpen")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("tripadvisorHint")
                            onClicked: page.state.openTripadvisor()
                        }
                        Pill {
                            objectName: "site-detail-coords-uncertain"
                            visible: page.state.coordsUncertain
                            icon: "warning"
                            text: Copy.t("coordsUncertain")
                        }
                    }

                    // The origin row and block.
                    Flow {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        Pill {
                            objectName: "site-detail-origin-catalog-pill"
                            visible: page.state.catalogPill
                            icon: "archive"
                            text: Copy.t("diveLocation")
                        }
                        Pill {
                            id: originChip
                            objectName: page.state.originKey
                            visible: page.state.hasDetail
                            icon: page.state.originIcon === "people" ? "groups" : page.state.originIcon === "book" ? "book" : "pin"
                            text: page.state.originText
                            border.width: originOpener.activeFocus ? AppTheme.focusRing : AppTheme.hairline
                            border.color: originOpener.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
                            Item {
                                id: originOpener
                                objectName: "site-detail-copied-from"
                                anchors.fill: parent
                                visible: page.state.originOpens
                                activeFocusOnTab: true
                                Accessible.role: Accessible.Button
                                Accessible.name: page.state.originText
                                Accessible.onPressAction: page.state.openSource()
                                Keys.onReturnPressed: page.state.openSource()
                                Keys.onSpacePressed: page.state.openSource()
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: page.state.openSource()
                                }
                            }
                        }
                        Pill {
                            objectName: "site-detail-dive-count"
                            icon: "diver"
                            text: page.state.diveCountText
                        }
                    }
                    PelarText {
                        objectName: "site-detail-origin-hint"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: page.state.originHint
                        role: "caption"
                        wrapMode: Text.Wrap
                    }
                    Flow {
                        Layout.fillWidth: true
                        visible: page.state.hasDetail
                        spacing: AppTheme.spaceS
                        Repeater {
                            model: page.state.canEdit ? 1 : 0
                            PelarButton {
                                objectName: "site-detail-edit"
                                variant: "outlined"
                                lineIcon: "edit"
                                text: Copy.t("siteEdit")
                                onClicked: page.state.editSite(false)
                            }
                        }
                        Repeater {
                            model: page.state.showSetPin ? 1 : 0
                            PelarButton {
                                objectName: "site-detail-set-pin"
                                variant: "outlined"
                                lineIcon: "pin"
                                text: Copy.t("siteSetPin")
                                onClicked: page.state.editSite(true)
                            }
                        }
                        Repeater {
                            model: page.state.showCopy ? 1 : 0
                            PelarButton {
                                objectName: "site-detail-make-copy"
                                enabled: !page.state.copying
                                busy: page.state.copying
                                variant: "outlined"
                                lineIcon: "archive"
                                text: Copy.t("siteMakeCopy")
                                onClicked: page.state.makeCopy()
                            }
                        }
                        Repeater {
                            model: page.state.suggestPending ? 1 : 0
                            PelarButton {
                                objectName: "site-detail-suggest-pending"
                                enabled: false
                                variant: "outlined"
                                lineIcon: "watch"
                                text: Copy.t("siteSuggestPending")
                            }
                        }
                        Repeater {
                            model: page.state.showSuggest ? 1 : 0
                            PelarButton {
                                objectName: "site-detail-suggest-change"
                                variant: "outlined"
                                lineIcon: "edit"
                                text: Copy.t("siteSuggestChange")
                                onClicked: page.state.suggestChange()
                            }
                        }
                    }

                    // The body.
                    BusyRing {
                        objectName: "site-detail-busy"
                        Layout.topMargin: AppTheme.spaceXl
                        Layout.alignment: Qt.AlignHCenter
                        visible: page.state.loading
                        running: visible
                    }
                    PelarText {
                        objectName: "site-detail-error"
                        Layout.fillWidth: true
                        Layout.topMargin: AppTheme.spaceL
                        visible: !page.state.loading && page.state.loadError !== ""
                        text: page.state.loadError
                        color: AppTheme.colors.error
                        wrapMode: Text.Wrap
                    }
                    ColumnLayout {
                        id: sections
                        Layout.fillWidth: true
                        visible: !page.state.loading && page.state.loadError === ""
                        spacing: AppTheme.spaceS

                        GlassPanel {
                            blur: 0
                            objectName: "site-detail-country"
                            visible: page.state.hasCountry
                            Layout.fillWidth: true
                            Layout.topMargin: AppTheme.spaceL
                            implicitHeight: countryColumn.implicitHeight + 2 * AppTheme.spaceM
                            ColumnLayout {
                                id: countryColumn
                                x: AppTheme.spaceM
                                y: AppTheme.spaceM
                                width: parent.width - 2 * AppTheme.spaceM
                                spacing: AppTheme.spaceS
                                RowLayout {
                                    spacing: AppTheme.spaceS
                                    CountryFlag {
                                        code: page.state.countryCode
                                        emoji: page.state.flagEmoji
                                        url: page.state.flagPng
                                        size: AppTheme.iconMedium
                                    }
                                    PelarText { text: page.state.countryName; role: "strong" }
                                }
                                PelarText {
                                    Layout.fillWidth: true
                                    visible: text !== ""
                                    text: page.state.countryFacts
                                    role: "body"
                                    wrapMode: Text.Wrap
                                }
                                SiteTimezoneStrip {
                                    Layout.fillWidth: true
                                    visible: page.state.hasTimezones
                                    zone: page.state.timezone
                                }
                                PelarText { text: Copy.t("dataCountriesDev"); role: "caption" }
                            }
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            Layout.topMargin: AppTheme.spaceM
                            spacing: AppTheme.spaceS
                            StatCard { objectName: "site-detail-stat-depth"; icon: "insights"; label: Copy.t("depthAvg"); values: page.state.depthStat }
                            StatCard { objectName: "site-detail-stat-visibility"; icon: "view"; label: Copy.t("visAvg"); values: page.state.visibilityStat }
                            StatCard { objectName: "site-detail-stat-current"; icon: "sailing"; label: Copy.t("current"); values: page.state.currentStat }
                        }

                        SectionTitle { visible: page.state.typicalChips.length > 0; text: Copy.t("typicalMarlofeen") }
                        Flow {
                            objectName: "site-detail-typical"
                            Layout.fillWidth: true
                            visible: page.state.typicalChips.length > 0
                            spacing: AppTheme.spaceS
                            Repeater {
                                model: page.state.typicalChips
                                Pill { required property string modelData; icon: "tune"; text: modelData }
                            }
                        }
                        SectionTitle { visible: page.state.featureChips.length > 0; text: Copy.t("features") }
                        Flow {
                            objectName: "site-detail-odm-chips"
                            Layout.fillWidth: true
                            visible: page.state.featureChips.length > 0
                            spacing: AppTheme.spaceS
                            Repeater {
                                model: page.state.featureChips
                                Pill { required property string modelData; icon: "sailing"; text: modelData }
                            }
                        }
                        SectionTitle { visible: page.state.hasConditions; text: Copy.t("circumstances") }
                        SiteConditionsCard {
                            Layout.fillWidth: true
                            visible: page.state.hasConditions
                            card: page.state.conditions
                        }

                        // The dive schools nearby.
                        // Switched off, the list's own note already says "schoolsNearby".
                        SectionTitle { visible: page.state.operators.shown !== "disabled"; text: Copy.t("schoolsNearby") }
                        NearbyOperators {
                            objectName: "site-detail-operators"
                            Layout.fillWidth: true
                            state: page.state.operators
                        }

                        // Nearby life.
                        GlassPanel {
                            blur: 0
                            objectName: "site-detail-life"
                            Layout.fillWidth: true
                            Layout.topMargin: AppTheme.spaceM
                            implicitHeight: lifeColumn.implicitHeight + 2 * AppTheme.spaceS
                            ColumnLayout {
                                id: lifeColumn
                                x: AppTheme.spaceS
                                y: AppTheme.spaceS
                                width: parent.width - 2 * AppTheme.spaceS
                                spacing: AppTheme.spaceS
                                Toggle {
                                    objectName: "site-detail-life-toggle"
                                    title: Copy.t("top10NearbyLife")
                                    open: page.lifeOpen
                                    onToggled: page.lifeOpen = !page.lifeOpen
                                }
                                ColumnLayout {
                                    objectName: "site-detail-life-bevel"
                                    visible: page.lifeOpen
                                    Layout.fillWidth: true
                                    spacing: AppTheme.spaceXs
                                    BusyRing {
                                        objectName: "site-detail-life-busy"
                                        visible: page.state.lifeLoading
                                        running: visible
                                        size: SitePageLook.spinner
                                    }
                                    PelarText {
                                        visible: !page.state.lifeLoading && !page.state.hasAnimals && !page.state.hasPlants
                                        text: Copy.t("noObisNearby")
                                        role: "muted"
                                    }
                                    PelarText {
                                        visible: !page.state.lifeLoading && page.state.hasAnimals
                                        text: Copy.t("animals")
                                        role: "captionStrong"
                                    }
                                    Repeater {
                                        model: page.lifeOpen && !page.state.lifeLoading ? page.state.lifeRows : null
                                        LifeRow {
                                            required property var model
                                            objectName: "site-detail-life-" + model.id
                                            visible: model.group === "animals"
                                            row: model
                                        }
                                    }
                                    PelarText {
                                        visible: !page.state.lifeLoading && page.state.hasPlants
                                        text: Copy.t("plantsAlgae")
                                        role: "captionStrong"
                                    }
                                    Repeater {
                                        model: page.lifeOpen && !page.state.lifeLoading ? page.state.lifeRows : null
                                        LifeRow {
                                            required property var model
                                            objectName: "site-detail-life-" + model.id
                                            visible: model.group === "plants"
                                            row: model
                                        }
                                    }
                                    PelarText { text: Copy.t("obsObisWorms"); role: "caption" }
                                }
                            }
                        }

                        // The community board.
                        ColumnLayout {
                            objectName: "site-detail-board"
                            visible: page.state.boardShown
                            Layout.fillWidth: true
                            spacing: AppTheme.spaceS
                            SectionTitle { text: Copy.t("recentAtSite") }
                            GlassPanel {
                                blur: 0
                                objectName: "site-detail-board-bevel"
                                Layout.fillWidth: true
                                implicitHeight: boardColumn.implicitHeight + 2 * AppTheme.spaceM
                                ColumnLayout {
                                    id: boardColumn
                                    x: AppTheme.spaceM
                                    y: AppTheme.spaceM
                                    width: parent.width - 2 * AppTheme.spaceM
                                    spacing: AppTheme.spaceS
                                    BusyRing {
                                        objectName: "site-detail-board-busy"
                                        visible: page.state.boardLoading
                                        running: visible
                                        size: SitePageLook.spinner
                                    }
                                    PelarText {
                                        objectName: "site-detail-board-empty"
                                        visible: !page.state.boardLoading && page.state.boardEmpty
                                        text: Copy.t("tooFewRecentLogs")
                                        role: "muted"
                                    }
                                    PelarText {
                                        objectName: "site-detail-board-suppressed"
                                        Layout.fillWidth: true
                                        visible: !page.state.boardLoading && page.state.boardSuppressedText
                                        text: Copy.t("tooFewAnonTotals")
                                        role: "muted"
                                        wrapMode: Text.Wrap
                                    }
                                    Flow {
                                        objectName: "site-detail-board-chips"
                                        Layout.fillWidth: true
                                        visible: !page.state.boardLoading && page.state.boardChips.length > 0
                                        spacing: AppTheme.spaceS
                                        Repeater {
                                            model: page.state.boardChips
                                            Pill { required property string modelData; text: modelData }
                                        }
                                    }
                                    PelarText {
                                        visible: !page.state.boardLoading && page.state.boardTaxa.length > 0
                                        Layout.topMargin: AppTheme.spaceS
                                        text: Copy.t("species")
                                        role: "captionStrong"
                                    }
                                    Repeater {
                                        model: page.state.boardLoading ? [] : page.state.boardTaxa
                                        PelarText {
                                            required property string modelData
                                            required property int index
                                            objectName: page.state.boardTaxonKeys[index] || ""
                                            text: modelData
                                        }
                                    }
                                    PelarText {
                                        visible: !page.state.boardLoading && page.state.boardBuddies.length > 0
                                        Layout.topMargin: AppTheme.spaceS
                                        text: Copy.t("buddiesHere")
                                        role: "captionStrong"
                                    }
                                    Repeater {
                                        model: page.state.boardLoading ? [] : page.state.boardBuddies
                                        PelarText { required property string modelData; text: modelData }
                                    }
                                }
                            }
                            PelarText { text: Copy.t("anonTotalsHint"); role: "caption" }
                        }

                        SeasonStrip {
                            Layout.fillWidth: true
                            Layout.topMargin: AppTheme.spaceM
                            strip: page.state.season
                            keyPrefix: "site-detail-season"
                            tileKeyPrefix: "site-detail-life"
                        }

                        // Notes and sources.
                        SectionTitle { visible: page.state.notes !== ""; text: Copy.t("aboutThisSite") }
                        GlassPanel {
                            blur: 0
                            objectName: "site-detail-notes"
                            visible: page.state.notes !== ""
                            Layout.fillWidth: true
                            implicitHeight: notesColumn.implicitHeight + 2 * AppTheme.spaceM
                            ColumnLayout {
                                id: notesColumn
                                x: AppTheme.spaceM
                                y: AppTheme.spaceM
                                width: parent.width - 2 * AppTheme.spaceM
                                spacing: AppTheme.spaceXs
                                PelarText {
                                    objectName: "site-detail-notes-text"
                                    Layout.fillWidth: true
                                    text: page.state.notes
                                    wrapMode: Text.Wrap
                                    lineHeight: SitePageLook.lineHeight
                                }
                                PelarButton {
                                    objectName: "site-detail-notes-more"
                                    visible: page.state.notesCut
                                    variant: "text"
                                    text: Copy.t("moreShort")
                                    onClicked: page.state.expandNotes()
                                }
                                PelarText { text: page.state.notesSource; role: "caption" }
                            }
                        }
                        ColumnLayout {
                            objectName: "site-detail-odm-footer"
                            visible: page.state.openDiveMapFooter
                            Layout.fillWidth: true
                            spacing: AppTheme.spaceXs
                            Flow {
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceXs
                                PelarText { text: Copy.t("dataColon"); role: "caption" }
                                PelarButton {
                                    objectName: "site-detail-odm-link"
                                    variant: "text"
                                    text: page.state.odmAttribution
                                    onClicked: page.state.openOdmSite()
                                }
                                PelarText { text: " · "; role: "caption" }
                                PelarButton {
                                    objectName: "site-detail-odbl-link"
                                    variant: "text"
                                    text: "ODbL"
                                    onClicked: page.state.openOdmLicence()
                                }
                            }
                            PelarText { text: Copy.t("labCatalog"); role: "caption" }
                        }
                        PelarText {
                            objectName: "site-detail-catalog-source"
                            visible: page.state.catalogSourceLine !== ""
                            text: page.state.catalogSourceLine
                            role: "caption"
                        }
                        Toggle {
                            objectName: "site-detail-wikipedia"
                            visible: page.state.hasAbout
                            title: "Wikipedia"
                            subtitle: page.state.aboutTitle
                            open: page.aboutOpen
                            onToggled: page.aboutOpen = !page.aboutOpen
                        }
                        GlassPanel {
                            blur: 0
                            objectName: "site-detail-about"
                            visible: page.state.hasAbout && page.aboutOpen
                            Layout.fillWidth: true
                            implicitHeight: aboutColumn.implicitHeight + 2 * AppTheme.spaceM
                            ColumnLayout {
                                id: aboutColumn
                                x: AppTheme.spaceM
                                y: AppTheme.spaceM
                                width: parent.width - 2 * AppTheme.spaceM
                                spacing: AppTheme.spaceXs
                                PelarText { text: page.state.aboutTitle; role: "strong" }
                                PelarText {
                                    Layout.fillWidth: true
                                    text: page.state.aboutExtract
                                    wrapMode: Text.Wrap
                                    lineHeight: SitePageLook.lineHeight
                                }
                                Row {
                                    spacing: AppTheme.spaceXs
                                    PelarText {
                                        text: page.state.aboutLinked ? Copy.t("sourcePrefix") : Copy.t("sourceWikipedia")
                                        role: "caption"
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    PelarButton {
                                        objectName: "site-detail-about-link"
                                        visible: page.state.aboutLinked
                                        variant: "text"
                                        text: "Wikipedia"
                                        onClicked: page.state.openAbout()
                                    }
                                }
                            }
                        }

                        // Photos, the user's dives and what buddies shared.
                        SectionTitle { text: Copy.t("photosOfSite") }
                        MediaStrip {
                            Layout.fillWidth: true
                            implicitHeight: AppTheme.thumbHeight
                            visible: page.state.photos.length > 0
                            items: page.state.photos
                            keyPrefix: "site-photo"
                            onOpenItem: index => MediaViews.openPhotos(page.state.photos, index)
                        }
                        PelarText { visible: page.state.photos.length === 0; text: Copy.t("noPhotosYet"); role: "muted" }

                        SectionTitle { text: Copy.t("yourDivesHere") }
                        // A site lists many dives: they stand in a plain column, each a panel's look
                        // laid out by anchors, which costs far less to make and place than layouts.
                        // The column always shows (its note when there are none), so it has its
                        // width before the rows come and each row's texts are laid out once.
                        Column {
                            Layout.fillWidth: true
                            spacing: sections.spacing
                            PelarText {
                                objectName: "site-detail-no-dives"
                                visible: page.state.diveRows.count === 0
                                text: Copy.t("noOwnDivesHere")
                                role: "muted"
                            }
                            Repeater {
                                model: page.state.diveRows
                                Rectangle {
                                    id: diveTile
                                    required property var model
                                    objectName: "site-detail-dive-" + model.id
                                    width: parent ? parent.width : 0
                                    height: Math.max(diveTexts.implicitHeight, AppTheme.iconMedium, diveAvatars.height)
                                            + 2 * AppTheme.spaceM
                                    radius: AppTheme.panelRadius
                                    color: AppTheme.surfaces.panelFill
                                    border.width: diveTile.activeFocus ? AppTheme.focusRing : AppTheme.hairline
                                    border.color: diveTile.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
                                    activeFocusOnTab: true
                                    Accessible.role: Accessible.Button
                                    Accessible.name: model.date
                                    Accessible.onPressAction: page.state.openDive(model.id)
                                    Keys.onReturnPressed: page.state.openDive(model.id)
                                    Keys.onEnterPressed: page.state.openDive(model.id)
                                    Keys.onSpacePressed: page.state.openDive(model.id)
                                    Rectangle {
                                        id: diveDot
                                        x: AppTheme.spaceM
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: SitePageLook.dot
                                        height: SitePageLook.dot
                                        radius: width / 2
                                        color: SitePageLook.teal
                                    }
                                    Column {
                                        id: diveTexts
                                        anchors.left: diveDot.right
                                        anchors.leftMargin: AppTheme.spaceS
                                        anchors.right: diveVerified.shown ? diveVerified.left
                                                     : diveAvatars.visible ? diveAvatars.left : diveEdit.left
                                        anchors.rightMargin: AppTheme.spaceS
                                        anchors.verticalCenter: parent.verticalCenter
                                        PelarText { width: parent.width; text: diveTile.model.date; role: "strong" }
                                        PelarText {
                                            width: parent.width
                                            visible: text !== ""
                                            text: diveTile.model.line
                                            role: "caption"
                                            elide: Text.ElideRight
                                        }
                                    }
                                    // Its icon is made only for a signed-off dive.
                                    Item {
                                        id: diveVerified
                                        readonly property bool shown: diveTile.model.verified !== ""
                                        visible: shown
                                        width: shown ? AppTheme.iconMedium : 0
                                        height: AppTheme.iconMedium
                                        anchors.right: diveAvatars.visible ? diveAvatars.left : diveEdit.left
                                        anchors.rightMargin: AppTheme.spaceS
                                        anchors.verticalCenter: parent.verticalCenter
                                        Repeater {
                                            model: diveVerified.shown ? 1 : 0
                                            LineIcon {
                                                objectName: "site-detail-validated-" + diveTile.model.id
                                                name: "verified"
                                                size: AppTheme.iconMedium
                                                color: SitePageLook.teal
                                                ToolTip.visible: verifiedHover.hovered
                                                ToolTip.text: diveTile.model.verified
                                                HoverHandler { id: verifiedHover }
                                            }
                                        }
                                    }
                                    PersonAvatarStack {
                                        id: diveAvatars
                                        objectName: "site-detail-dive-people-" + diveTile.model.id
                                        anchors.right: diveEdit.left
                                        anchors.rightMargin: AppTheme.spaceS
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: people.length > 0
                                        people: diveTile.model.people
                                        firstKey: "site-detail-dive-avatar-" + diveTile.model.id
                                    }
                                    LineIcon {
                                        id: diveEdit
                                        anchors.right: parent.right
                                        anchors.rightMargin: AppTheme.spaceM
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "edit"
                                        size: AppTheme.iconMedium
                                        color: AppTheme.surfaces.textMuted
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: page.state.openDive(diveTile.model.id)
                                    }
                                }
                            }
                        }

                        SectionTitle { text: Copy.t("sharedByBuddies") }
                        PelarText { visible: page.state.shareRows.count === 0; text: Copy.t("nothingSharedHere"); role: "muted" }
                        Repeater {
                            model: page.state.shareRows
                            GlassPanel {
                                id: shareTile
                                blur: 0
                                required property var model
                                objectName: "site-detail-share-" + model.id
                                Layout.fillWidth: true
                                implicitHeight: shareRow.implicitHeight + 2 * AppTheme.spaceM
                                RowLayout {
                                    id: shareRow
                                    x: AppTheme.spaceM
                                    y: AppTheme.spaceM
                                    width: parent.width - 2 * AppTheme.spaceM
                                    spacing: AppTheme.spaceS
                                    PersonAvatar { name: shareTile.model.name; radius: AppTheme.iconMedium / 2 * 1.5 }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 0
                                        PelarText { text: shareTile.model.name; role: "strong" }
                                        PelarText { Layout.fillWidth: true; text: shareTile.model.line; role: "caption"; wrapMode: Text.Wrap }
                                    }
                                }
                            }
                        }
                    }

                    PelarButton {
                        objectName: "site-detail-link-catalog"
                        visible: page.state.canLinkToCatalog
                        Layout.topMargin: AppTheme.spaceM
                        variant: "outlined"
                        lineIcon: "verified"
                        text: Copy.t("linkToCatalogSite")
                        onClicked: page.state.linkCatalog()
                    }
                    PelarButton {
                        objectName: "site-detail-new-dive"
                        Layout.fillWidth: true
                        Layout.topMargin: AppTheme.spaceXl
                        implicitHeight: SitePageLook.newDiveHeight
                        variant: "filled"
                        iconName: "add"
                        text: Copy.t("newDiveHere")
                        onClicked: page.state.newDive()
                    }
                    PelarButton {
                        objectName: "site-detail-back-footer"
                        Layout.alignment: Qt.AlignHCenter
                        variant: "text"
                        iconName: "back"
                        text: Copy.t("back")
                        onClicked: if (page.route) page.route.close()
                    }
                }
            }
        }
    }
}
