import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// Every shared control, as a developer looks at them.
Window {
    id: gallery
    title: "Pelarvinde controls"
    visible: true
    color: AppTheme.colors.background

    property AppNavigator navigator: null
    property SuggestFieldState suggestState: null
    property OperatorSuggestState operatorState: null
    property EditorStepHost stepHost: null
    property real scroll: 0

    component Section: Column {
        property string heading: ""
        spacing: AppTheme.spaceS
        // Two columns in a wide window, one in a narrow one.
        width: parent ? Math.min(460, parent.width > 900 ? (parent.width - AppTheme.spaceXl) / 2 : parent.width) : 0
        Text {
            text: parent.heading
            color: AppTheme.surfaces.textMuted
            font: AppTheme.labelMedium
        }
    }

    AtmosphereBackdrop { anchors.fill: parent }

    NavigatorHost {
        anchors.fill: parent
        navigator: gallery.navigator

        PelarFlickable {
            id: flick
            anchors.fill: parent
            contentHeight: flow.implicitHeight + 2 * AppTheme.spaceXl
            contentY: Math.min(gallery.scroll, Math.max(0, contentHeight - height))

            Flow {
                id: flow
                x: AppTheme.spaceXl
                y: AppTheme.spaceXl
                width: parent.width - 2 * AppTheme.spaceXl
                spacing: AppTheme.spaceXl

                Section {
                    heading: "Buttons, errors and busy states"
                    Flow {
                        width: parent.width
                        spacing: AppTheme.spaceS
                        PelarButton { text: Copy.t("save"); iconName: "check" }
                        PelarButton { text: Copy.t("busy"); busy: true }
                        PelarButton { text: Copy.t("cancel"); variant: "text" }
                        PelarButton { text: Copy.t("onlyName"); variant: "outlined" }
                        PelarButton { text: Copy.t("diveStepUp"); variant: "tonal"; iconName: "up" }
                        PelarButton { text: Copy.t("save"); enabled: false }
                    }
                    InlineError { width: parent.width; text: "The dives could not be loaded."; canRetry: true }
                    BusyBlock { width: parent.width; text: Copy.t("busy") }
                }

                Section {
                    heading: "Suggestion fields"
                    SuggestField {
                        width: parent.width
                        model: gallery.suggestState
                        fieldKey: "gallery-site"
                        label: Copy.t("site")
                        iconName: "place"
                    }
                    OperatorSuggestField {
                        width: parent.width
                        model: gallery.operatorState
                    }
                }

                Section {
                    heading: "Panel pickers"
                    PanelPicker {
                        width: parent.width
                        title: "Sites nearby"
                        collapseAt: 4
                        rows: [{ id: "a", label: "Blue Hole", subtitle: "Dahab" },
                               { id: "b", label: "Canyon", subtitle: "" },
                               { id: "c", label: "Lighthouse", subtitle: "Dahab" }]
                        leading: Component { CountryFlag { code: ""; emoji: "\u{1F1EA}\u{1F1EC}"; size: 16 } }
                    }
                    PanelPicker {
                        width: parent.width
                        title: "Sites of the cluster"
                        collapseAt: 4
                        initiallyOpen: 1
                        rows: [{ id: "1", label: "Salt Pier", subtitle: "Bonaire" },
                               { id: "2", label: "1000 Steps", subtitle: "Bonaire" },
                               { id: "3", label: "Karpata", subtitle: "Bonaire" },
                               { id: "4", label: "Hilma Hooker", subtitle: "Bonaire" },
                               { id: "5", label: "Klein Bonaire", subtitle: "Bonaire" }]
                    }
                    PanelPicker {
                        width: parent.width
                        title: "Closed picker"
                        collapseAt: 2
                        rows: [{ id: "x", label: "One", subtitle: "" }, { id: "y", label: "Two", subtitle: "" }]
                    }
                }

                Section {
                    heading: "Flags and chips"
                    Row {
                        spacing: AppTheme.spaceM
                        CountryFlag { code: "NL"; emoji: "\u{1F1F3}\u{1F1F1}"; size: 18 }
                        CountryFlag { code: ""; emoji: "\u{1F1E7}\u{1F1F6}"; size: 18 }
                        CountryFlag { code: "XYZ"; size: 18 }
                        Text { text: "Bonaire"; color: AppTheme.surfaces.textStrong; font: AppTheme.bodyMedium }
                    }
                    Flow {
                        width: parent.width
                        spacing: AppTheme.spaceS
                        SatelliteChip { label: "Satellite"; iconName: "place"; selected: true }
                        SatelliteChip { label: "Street map" }
                        SatelliteChip { label: "Disabled"; selected: true; enabled: false }
                        SatelliteChip { label: "Wide"; expand: true; width: 140 }
                        SatelliteChipGroup {
                            SatelliteChip { label: "Going"; grouped: true; selected: true }
                            SatelliteChip { label: "Maybe"; grouped: true }
                            SatelliteChip { label: "No"; grouped: true }
                        }
                    }
                }

                Section {
                    heading: "Editor footer and previews"
                    GlassPanel {
                        width: parent.width
                        height: footer.implicitHeight
                        color: AppTheme.surfaces.sheetFill
                        EditorPinnedFooter {
                            id: footer
                            width: parent.width
                            saveKey: "gallery-save"
                            hint: Copy.t("visibleLinkedBuddies")
                            stepButtons: EditorStepButtons { host: gallery.stepHost; upKey: "g-up"; downKey: "g-down" }
                        }
                    }
                    GlassPanel {
                        width: parent.width
                        height: busyFooter.implicitHeight
                        color: AppTheme.surfaces.sheetFill
                        EditorPinnedFooter { id: busyFooter; width: parent.width; busy: true; saveKey: "gallery-busy" }
                    }
                    Row {
                        spacing: AppTheme.spaceS
                        RemovablePreview { label: "IMG_0042.jpg" }
                        RemovablePreview { label: Copy.t("video"); isVideo: true }
                        PelarSheetCloseButton { }
                    }
                }

                Section {
                    heading: "Fade under header, overlay glass, trip bar"
                    Item {
                        width: parent.width
                        height: 220
                        clip: true
                        PelarListView {
                            anchors.fill: parent
                            model: 12
                            contentY: 70
                            delegate: FadeUnderHeader {
                                required property int index
                                transparentAt: 40
                                width: ListView.view.width
                                height: 44
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    radius: 10
                                    color: AppTheme.surfaces.chipFill
                                    Text {
                                        anchors.centerIn: parent
                                        text: "Row " + (index + 1)
                                        color: AppTheme.surfaces.textStrong
                                        font: AppTheme.bodyMedium
                                    }
                                }
                            }
                        }
                        GlassPanel {
                            width: parent.width
                            height: 56
                            Text {
                                anchors.centerIn: parent
                                text: "Pinned header"
                                color: AppTheme.surfaces.textStrong
                                font: AppTheme.titleSmall
                            }
                        }
                    }
                    OverlayGlass {
                        width: parent.width
                        height: 160
                        TripPageTopBar { width: parent.width; title: "Bonaire 2026" }
                    }
                }
            }
        }
    }
}
