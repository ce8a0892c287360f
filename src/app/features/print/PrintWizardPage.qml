import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The print wizard: what goes into the printed logbook, which design and how it looks;
// the bottom button makes the PDF and opens its preview.
Rectangle {
    id: page
    objectName: "print-wizard-page"
    property NavigatorRoute route: null
    required property PrintWizardState state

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
            text: Copy.t("morePrint")
            elide: Text.ElideRight
        }
        PelarSheetCloseButton {
            objectName: "print-back"
            route: page.route
        }
    }

    BusyRing {
        objectName: "print-loading"
        anchors.centerIn: parent
        visible: page.state.loading
        running: visible
    }

    PelarFlickable {
        id: scroll
        objectName: "print-scroll"
        visible: !page.state.loading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        anchors.topMargin: AppTheme.spaceS
        contentHeight: form.implicitHeight + 2 * AppTheme.spaceL

        ColumnLayout {
            id: form
            x: Math.max(AppTheme.spaceL, (scroll.width - AppTheme.fieldMaxWidth * 2) / 2)
            width: Math.min(scroll.width - 2 * AppTheme.spaceL, AppTheme.fieldMaxWidth * 2)
            spacing: AppTheme.spaceL

            InlineError {
                objectName: "print-error"
                Layout.fillWidth: true
                visible: page.state.errorText !== ""
                text: page.state.errorText
            }

            GlassPanel {
                objectName: "print-what"
                Layout.fillWidth: true
                implicitHeight: what.implicitHeight + 2 * AppTheme.spaceL
                ColumnLayout {
                    id: what
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: parent.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceS
                    PelarText { role: "heading"; text: Copy.t("printWhat") }
                    PrintSwitchRow {
                        objectName: "print-include-dives"
                        Layout.fillWidth: true
                        focus: true
                        title: Copy.t("dives")
                        checked: page.state.includeDives
                        onToggled: page.state.setInclude("dives", checked)
                    }
                    PrintSwitchRow {
                        objectName: "print-include-sites"
                        Layout.fillWidth: true
                        title: Copy.t("logbookTabSites")
                        checked: page.state.includeSites
                        onToggled: page.state.setInclude("sites", checked)
                    }
                    Repeater {
                        model: page.state.entryLocked ? page.state.entryLines : []
                        delegate: PelarText {
                            required property string modelData
                            required property int index
                            objectName: "print-entry-line-" + index
                            role: "caption"
                            text: modelData
                        }
                    }
                    PrintScopeRow {
                        objectName: "print-scope-all"
                        visible: !page.state.entryLocked
                        Layout.fillWidth: true
                        title: Copy.t("wholeLogbook")
                        subtitle: page.state.wholeSubtitle
                        checked: !page.state.pickMode
                        onChosen: page.state.setPickMode(false)
                    }
                    PrintScopeRow {
                        objectName: "print-scope-pick"
                        visible: !page.state.entryLocked
                        Layout.fillWidth: true
                        title: Copy.t("selection")
                        subtitle: page.state.pickSubtitle
                        checked: page.state.pickMode
                        onChosen: page.state.setPickMode(true)
                    }
                    PrintPickLists {
                        Layout.fillWidth: true
                        visible: !page.state.entryLocked && page.state.pickMode
                        state: page.state
                    }
                }
            }

            GlassPanel {
                objectName: "print-look"
                Layout.fillWidth: true
                implicitHeight: look.implicitHeight + 2 * AppTheme.spaceL
                ColumnLayout {
                    id: look
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: parent.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceS
                    PelarText { role: "heading"; text: Copy.t("printLook") }
                    PrintTemplateCard {
                        objectName: "print-template-reef_folio"
                        Layout.fillWidth: true
                        picture: "print/reef_folio/cover-hero.jpg"
                        name: "Reef Folio"
                        blurb: Copy.t("reefBlurb")
                        selected: page.state.templateId === "reef_folio"
                        onChosen: page.state.chooseTemplate("reef_folio")
                    }
                    PrintTemplateCard {
                        objectName: "print-template-night_ledger"
                        Layout.fillWidth: true
                        picture: "print/night_ledger/cover-hero.jpg"
                        name: "Night Ledger"
                        blurb: Copy.t("nightBlurb")
                        selected: page.state.templateId === "night_ledger"
                        onChosen: page.state.chooseTemplate("night_ledger")
                    }
                    PelarText { role: "caption"; text: Copy.t("coverTitle") }
                    PelarTextField {
                        objectName: "print-cover-title"
                        Layout.fillWidth: true
                        label: Copy.t("coverTitle")
                        text: page.state.coverTitle
                        onTextEdited: page.state.editCoverTitle(text)
                    }
                    PelarText { role: "caption"; text: Copy.t("printSubtitle") }
                    PelarTextField {
                        objectName: "print-cover-subtitle"
                        Layout.fillWidth: true
                        label: Copy.t("printSubtitle")
                        text: page.state.coverSubtitle
                        onTextEdited: page.state.editCoverSubtitle(text)
                    }
                    PelarText { role: "caption"; text: Copy.t("photosPerDive") }
                    Flow {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        SatelliteChip {
                            objectName: "print-photos-0"
                            label: Copy.t("none")
                            selected: page.state.photos === 0
                            onTapped: page.state.choosePhotos(0)
                        }
                        SatelliteChip {
                            objectName: "print-photos-1"
                            label: "1"
                            selected: page.state.photos === 1
                            onTapped: page.state.choosePhotos(1)
                        }
                        SatelliteChip {
                            objectName: "print-photos-3"
                            label: Copy.t("printUpToThree")
                            selected: page.state.photos > 1
                            onTapped: page.state.choosePhotos(3)
                        }
                    }
                    PelarText { role: "caption"; text: Copy.t("map") }
                    Flow {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        SatelliteChip {
                            objectName: "print-map-satellite"
                            label: Copy.t("satellite")
                            selected: page.state.mapStyle === "satellite"
                            onTapped: page.state.chooseMapStyle("satellite")
                        }
                        SatelliteChip {
                            objectName: "print-map-streets"
                            label: Copy.t("map")
                            selected: page.state.mapStyle === "streets"
                            onTapped: page.state.chooseMapStyle("streets")
                        }
                        SatelliteChip {
                            objectName: "print-map-off"
                            label: Copy.t("none")
                            // Heard apart from the photos' "None" beside it.
                            Accessible.name: Copy.t("map") + ": " + label
                            selected: page.state.mapStyle === "off"
                            onTapped: page.state.chooseMapStyle("off")
                        }
                    }
                    PrintSwitchRow {
                        objectName: "print-compact"
                        Layout.fillWidth: true
                        title: Copy.t("compactTwo")
                        checked: page.state.compact
                        onToggled: page.state.setCompact(checked)
                    }
                    PrintSwitchRow {
                        objectName: "print-ink-saver"
                        visible: page.state.night
                        Layout.fillWidth: true
                        title: Copy.t("inkSaver")
                        subtitle: Copy.t("lightPages")
                        checked: page.state.inkSaver
                        onToggled: page.state.setInkSaver(checked)
                    }
                    PelarText {
                        objectName: "print-photos-note"
                        visible: page.state.photosNote
                        Layout.fillWidth: true
                        role: "caption"
                        wrapMode: Text.WordWrap
                        text: Copy.t("photosOffOver80")
                    }
                }
            }

            GlassPanel {
                Layout.fillWidth: true
                implicitHeight: more.implicitHeight + 2 * AppTheme.spaceL
                ColumnLayout {
                    id: more
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: parent.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceS
                    PelarButton {
                        id: moreToggle
                        objectName: "print-more-options"
                        property bool open: false
                        variant: "text"
                        iconName: open ? "expand_less" : "expand_more"
                        text: Copy.t("printMore")
                        onClicked: open = !open
                    }
                    ColumnLayout {
                        visible: moreToggle.open
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        PrintSwitchRow {
                            objectName: "print-include-shared"
                            Layout.fillWidth: true
                            title: Copy.t("sharedDives")
                            subtitle: Copy.t("buddySiteNameMayShow")
                            checked: page.state.includeShared
                            onToggled: page.state.setInclude("shared", checked)
                        }
                        PrintSwitchRow {
                            objectName: "print-buddy-names"
                            Layout.fillWidth: true
                            title: Copy.t("printBuddyNames")
                            checked: page.state.includeBuddyNames
                            onToggled: page.state.setInclude("buddy_names", checked)
                        }
                        PrintSwitchRow {
                            objectName: "print-buddy-photos"
                            Layout.fillWidth: true
                            title: Copy.t("printBuddyPhotos")
                            subtitle: Copy.t("printBuddyPhotosHint")
                            checked: page.state.includeBuddyPhotos
                            onToggled: page.state.setInclude("buddy_photos", checked)
                        }
                        PrintSwitchRow {
                            objectName: "print-include-nonprintable"
                            Layout.fillWidth: true
                            title: Copy.t("nonPrintableCats")
                            checked: page.state.includeNonprintable
                            onToggled: page.state.setInclude("nonprintable", checked)
                        }
                        PrintSwitchRow {
                            objectName: "print-coords"
                            Layout.fillWidth: true
                            title: Copy.t("coordsAsText")
                            checked: page.state.showCoords
                            onToggled: page.state.setShowCoords(checked)
                        }
                        PrintSwitchRow {
                            objectName: "print-price"
                            Layout.fillWidth: true
                            title: Copy.t("showPrice")
                            checked: page.state.includePrice
                            onToggled: page.state.setIncludePrice(checked)
                        }
                        PrintSwitchRow {
                            objectName: "print-toc"
                            Layout.fillWidth: true
                            title: Copy.t("toc")
                            checked: page.state.showToc
                            onToggled: page.state.setShowToc(checked)
                        }
                        PrintSwitchRow {
                            objectName: "print-stats"
                            visible: !page.state.night
                            Layout.fillWidth: true
                            title: Copy.t("statsPage")
                            checked: page.state.showStats
                            onToggled: page.state.setShowStats(checked)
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
            objectName: "print-preview"
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * AppTheme.spaceL, AppTheme.fieldMaxWidth)
            enabled: !page.state.making
            busy: page.state.making
            text: page.state.making ? Copy.t("makingPdf") : Copy.t("preview")
            onClicked: page.state.startPreview()
        }
    }
}
