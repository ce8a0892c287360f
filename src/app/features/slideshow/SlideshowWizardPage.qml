import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The slideshow wizard: which dives the slideshow covers; the bottom button loads their
// photos and opens the shot picker.
Rectangle {
    id: page
    objectName: "slideshow-wizard-page"
    property NavigatorRoute route: null
    required property SlideshowWizardState state

    color: AppTheme.colors.background
    Component.onDestruction: state.closePage()
    Keys.onEscapePressed: if (route) route.dismiss()

    RowLayout {
        id: bar
        x: AppTheme.spaceL
        y: AppTheme.spaceM
        width: page.width - 2 * AppTheme.spaceL
        PelarText {
            Layout.fillWidth: true
            role: "title"
            text: Copy.t("slideshow")
            elide: Text.ElideRight
        }
        PelarSheetCloseButton {
            objectName: "slideshow-wizard-back"
            route: page.route
        }
    }

    BusyRing {
        objectName: "slideshow-wizard-loading"
        anchors.centerIn: parent
        visible: page.state.loading
        running: visible
    }

    PelarFlickable {
        id: scroll
        objectName: "slideshow-wizard-scroll"
        visible: !page.state.loading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        anchors.topMargin: AppTheme.spaceS
        contentHeight: form.implicitHeight + 2 * AppTheme.spaceL

        ColumnLayout {
            id: form
            x: Math.max(AppTheme.spaceL, (scroll.width - SlideshowLook.contentMax) / 2)
            width: Math.min(scroll.width - 2 * AppTheme.spaceL, SlideshowLook.contentMax)
            spacing: AppTheme.spaceL

            PelarText {
                objectName: "slideshow-wizard-error"
                Layout.fillWidth: true
                visible: page.state.errorText !== ""
                role: "muted"
                wrapMode: Text.Wrap
                text: page.state.errorText
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                wrapMode: Text.Wrap
                text: Copy.t("slideshowHint")
            }
            SlideshowSwitchRow {
                objectName: "slideshow-newest-first"
                Layout.fillWidth: true
                focus: true
                title: Copy.t("slideshowNewest")
                checked: page.state.newestFirst
                onToggled: page.state.setNewestFirst(checked)
            }
            PelarText {
                objectName: "slideshow-summary"
                Layout.fillWidth: true
                role: "strong"
                wrapMode: Text.Wrap
                text: page.state.summaryText
            }

            GlassPanel {
                objectName: "slideshow-trip-card"
                visible: page.state.hasTrip
                Layout.fillWidth: true
                implicitHeight: tripColumn.implicitHeight + 2 * AppTheme.spaceL
                ColumnLayout {
                    id: tripColumn
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: parent.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceXs
                    PelarText { role: "strong"; text: page.state.tripName }
                    PelarText {
                        objectName: "slideshow-trip-line"
                        Layout.fillWidth: true
                        role: "caption"
                        wrapMode: Text.Wrap
                        text: page.state.tripLine
                    }
                    PelarText {
                        objectName: "slideshow-trip-empty"
                        visible: page.state.tripEmpty
                        Layout.fillWidth: true
                        role: "caption"
                        wrapMode: Text.Wrap
                        text: Copy.t("slideshowTripAssign")
                    }
                }
            }

            SlideshowChipBlock {
                objectName: "slideshow-block-trip"
                visible: page.state.pickMode
                Layout.fillWidth: true
                title: Copy.t("slideshowByTrip")
                lineIcon: "sailing"
                chips: page.state.tripChips
                chipPrefix: "slideshow-pick-trip-"
                emptyText: Copy.t("slideshowNoTrips")
                onPicked: chipId => page.state.chooseTrip(chipId)
            }
            SlideshowChipBlock {
                objectName: "slideshow-block-category"
                visible: page.state.pickMode
                Layout.fillWidth: true
                title: Copy.t("slideshowByCategory")
                lineIcon: "label"
                chips: page.state.categoryChips
                chipPrefix: "slideshow-pick-category-"
                emptyText: Copy.t("noResults")
                onPicked: chipId => page.state.toggleCategory(chipId)
            }
            SlideshowChipBlock {
                objectName: "slideshow-block-site"
                visible: page.state.pickMode
                Layout.fillWidth: true
                title: Copy.t("slideshowBySite")
                lineIcon: "pin"
                chips: page.state.siteChips
                chipPrefix: "slideshow-pick-site-"
                emptyText: Copy.t("noResults")
                onPicked: chipId => page.state.toggleSite(chipId)
            }
            SlideshowChipBlock {
                objectName: "slideshow-block-buddy"
                visible: page.state.pickMode
                Layout.fillWidth: true
                title: Copy.t("slideshowByBuddy")
                lineIcon: "groups"
                chips: page.state.buddyChips
                chipPrefix: "slideshow-pick-buddy-"
                emptyText: Copy.t("noResults")
                onPicked: chipId => page.state.toggleBuddy(chipId)
            }

            GlassPanel {
                objectName: "slideshow-block-dives"
                Layout.fillWidth: true
                implicitHeight: divesColumn.implicitHeight + 2 * AppTheme.spaceL
                ColumnLayout {
                    id: divesColumn
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: parent.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceS
                    RowLayout {
                        spacing: AppTheme.spaceS
                        LineIcon {
                            name: "diver"
                            size: AppTheme.iconMedium
                            color: AppTheme.surfaces.accent
                        }
                        PelarText { role: "heading"; text: Copy.t("dives") }
                    }
                    PelarTextField {
                        objectName: "slideshow-selection-query"
                        visible: page.state.pickMode
                        Layout.fillWidth: true
                        label: Copy.t("filterSelection")
                        placeholderText: label
                        text: page.state.query
                        onTextEdited: page.state.query = text
                    }
                    RowLayout {
                        visible: page.state.pickMode
                        spacing: AppTheme.spaceS
                        PelarButton {
                            objectName: "slideshow-select-all"
                            variant: "text"
                            text: Copy.t("allDives")
                            onClicked: page.state.selectAll()
                        }
                        PelarButton {
                            objectName: "slideshow-select-none"
                            variant: "text"
                            text: Copy.t("noDives")
                            onClicked: page.state.selectNone()
                        }
                    }
                    PelarListView {
                        id: diveList
                        objectName: "slideshow-select-dives"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(contentHeight, SlideshowLook.diveListMax)
                        clip: true
                        model: page.state.diveRows
                        delegate: Loader {
                            id: rowLoader
                            required property string diveId
                            required property string title
                            required property string subtitle
                            required property bool ticked
                            width: diveList.width
                            sourceComponent: page.state.pickMode ? pickRow : plainRow
                            Component {
                                id: pickRow
                                SlideshowPickRow {
                                    objectName: "slideshow-select-dive-" + rowLoader.diveId
                                    title: rowLoader.title
                                    subtitle: rowLoader.subtitle
                                    ticked: rowLoader.ticked
                                    onClicked: page.state.toggleDive(rowLoader.diveId)
                                }
                            }
                            Component {
                                id: plainRow
                                Column {
                                    objectName: "slideshow-dive-" + rowLoader.diveId
                                    topPadding: AppTheme.spaceXs
                                    bottomPadding: AppTheme.spaceXs
                                    PelarText { text: rowLoader.title }
                                    PelarText { role: "caption"; text: rowLoader.subtitle }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: footer
        visible: !page.state.loading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: visible ? AppTheme.controlHeight + 2 * AppTheme.spaceM : 0
        color: AppTheme.surfaces.panelFill
        PelarButton {
            objectName: "slideshow-shots"
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * AppTheme.spaceL, AppTheme.fieldMaxWidth)
            enabled: !page.state.opening
            busy: page.state.opening
            lineIcon: "photos"
            text: Copy.t("slideshowNext")
            onClicked: page.state.openShots()
        }
    }
}
