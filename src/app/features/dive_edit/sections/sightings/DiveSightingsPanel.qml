import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The species seen on the dive: search (on Enter or the search button), the site's
// suggestions and one chip per sighting with its photo button.
FocusScope {
    id: section
    objectName: "dive-sightings-group"
    required property DiveSightingsSection sightings

    implicitHeight: column.implicitHeight
    implicitWidth: 320

    // A species' round picture; the teal fish while it has none or it cannot be loaded.
    component TaxonThumb: Item {
        id: thumb
        property string source: ""
        property real size: 24
        width: size
        height: size
        implicitWidth: size
        implicitHeight: size
        Accessible.ignored: true
        RoundClip {
            anchors.fill: parent
            radius: thumb.size / 2
            needed: picture.visible
            Image {
                id: picture
                objectName: thumb.objectName !== "" ? thumb.objectName + "-picture" : ""
                anchors.fill: parent
                source: thumb.source
                fillMode: Image.PreserveAspectCrop
                visible: thumb.source !== "" && status === Image.Ready
                sourceSize.width: thumb.size * 2
                sourceSize.height: thumb.size * 2
            }
        }
        LineIcon {
            objectName: thumb.objectName !== "" ? thumb.objectName + "-fish" : ""
            anchors.centerIn: parent
            visible: !picture.visible
            name: "fish"
            size: thumb.size * 0.55
            color: AppTheme.colors.primary
        }
    }

    // A control taken from the keyboard goes with its species; the search keeps the focus
    // for the next one.
    function taken(control) {
        if (control.activeFocus) search.forceActiveFocus()
    }

    ColumnLayout {
        id: column
        width: section.width
        spacing: AppTheme.spaceS

        Label {
            textFormat: Text.PlainText
            text: Copy.t("seen")
            font: AppTheme.titleMedium
            color: AppTheme.surfaces.textStrong
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            PelarTextField {
                id: search
                objectName: "dive-taxon-search"
                Layout.fillWidth: true
                focus: true
                placeholderText: Copy.t("searchLifeHint")
                label: Copy.t("searchLife")
                enabled: section.sightings.editable
                text: section.sightings.taxonQuery
                onTextEdited: section.sightings.taxonQuery = text
                onAccepted: section.sightings.submitSearch()
            }
            PelarButton {
                objectName: "dive-taxon-search-go"
                visible: !section.sightings.searching
                Layout.alignment: Qt.AlignBottom
                variant: "tonal"
                lineIcon: "search"
                text: ""
                enabled: section.sightings.editable
                Accessible.name: Copy.t("searchEnter")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("searchEnter")
                onClicked: section.sightings.submitSearch()
            }
            BusyIndicator {
                objectName: "dive-taxon-search-busy"
                visible: section.sightings.searching
                Layout.alignment: Qt.AlignBottom
                enabled: false
                running: visible
                implicitWidth: AppTheme.iconXLarge
                implicitHeight: AppTheme.iconXLarge
                ToolTip.visible: hoverHandler.hovered
                ToolTip.text: Copy.t("searching")
                HoverHandler { id: hoverHandler }
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "dive-taxon-search-wait"
            visible: section.sightings.searching
            text: Copy.t("searchWait")
            color: AppTheme.surfaces.textMuted
            font: AppTheme.bodySmall
        }
        Repeater {
            model: section.sightings.hits
            delegate: PelarItemDelegate {
                id: hit
                required property string key
                required property string taxon
                required property string label
                required property string kingdom
                required property string thumbnail
                readonly property bool cardOffered: section.sightings.offersSpeciesCard
                function add() {
                    section.taken(hit)
                    section.sightings.addTaxon(taxon)
                }
                function openCard() { section.sightings.openSpeciesCard(taxon) }
                objectName: key
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: label
                Keys.onReturnPressed: add()
                Keys.onEnterPressed: add()
                onClicked: add()
                background: Rectangle {
                    radius: AppTheme.controlRadius
                    color: hit.hovered || hit.visualFocus ? AppTheme.surfaces.chipFill : "transparent"
                    border.width: hit.visualFocus ? AppTheme.hairline : 0
                    border.color: AppTheme.surfaces.accent
                }
                contentItem: RowLayout {
                    spacing: AppTheme.spaceS
                    TaxonThumb { source: hit.thumbnail; size: 36 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { textFormat: Text.PlainText; text: hit.label; color: AppTheme.surfaces.textStrong; font: AppTheme.bodyMedium; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { textFormat: Text.PlainText; text: hit.kingdom; color: AppTheme.surfaces.textMuted; font: AppTheme.bodySmall }
                    }
                    PelarButton {
                        objectName: "dive-taxon-info-" + hit.taxon
                        visible: hit.cardOffered
                        variant: "text"
                        lineIcon: "info"
                        text: ""
                        Accessible.name: Copy.t("speciesCard")
                        ToolTip.visible: hovered
                        ToolTip.text: Copy.t("speciesCard")
                        onClicked: hit.openCard()
                    }
                }
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "dive-sighting-prefill-hint"
            Layout.fillWidth: true
            visible: section.sightings.showSuggestions
            text: Copy.t("top10Copied")
            color: AppTheme.surfaces.textMuted
            font: AppTheme.bodySmall
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            visible: section.sightings.showSuggestions
            Repeater {
                model: section.sightings.suggestions
                delegate: PelarButton {
                    id: suggestion
                    required property string key
                    required property string taxon
                    required property string label
                    required property string thumbnail
                    objectName: key
                    variant: "outlined"
                    text: label
                    leftPadding: AppTheme.spaceS
                    enabled: section.sightings.editable
                    onClicked: {
                        section.taken(suggestion)
                        section.sightings.addTaxon(taxon)
                    }
                    contentItem: RowLayout {
                        spacing: AppTheme.spaceS
                        TaxonThumb { objectName: suggestion.key + "-thumb"; source: suggestion.thumbnail; size: 24 }
                        Label {
                            textFormat: Text.PlainText
                            objectName: suggestion.key + "-label"
                            text: suggestion.label
                            color: suggestion.foreground
                            font: AppTheme.bodyMedium
                        }
                    }
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Repeater {
                model: section.sightings.chips
                delegate: Rectangle {
                    id: chip
                    required property string key
                    required property string taxon
                    required property string label
                    required property string thumbnail
                    required property bool photo
                    required property string error
                    readonly property bool failed: error !== ""
                    readonly property color ink: failed ? AppTheme.colors.onError : AppTheme.surfaces.textStrong
                    objectName: key
                    radius: height / 2
                    color: failed ? AppTheme.colors.error : AppTheme.surfaces.chipFill
                    implicitHeight: 36
                    implicitWidth: chipRow.implicitWidth + 2 * AppTheme.spaceS
                    Accessible.role: Accessible.ListItem
                    Accessible.name: label
                    Accessible.description: error
                    ToolTip.visible: failed && chipHover.hovered
                    ToolTip.text: error
                    HoverHandler { id: chipHover }
                    RowLayout {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: AppTheme.spaceXs
                        PelarButton {
                            id: photoButton
                            objectName: "dive-sighting-photo-" + chip.taxon
                            variant: "text"
                            implicitHeight: 28
                            implicitWidth: implicitHeight
                            padding: 0
                            lineIcon: chip.photo ? "cameraFilled" : "camera"
                            text: ""
                            ink: chip.ink
                            background: Rectangle {
                                radius: width / 2
                                color: "transparent"
                                border.width: photoButton.visualFocus ? AppTheme.hairline : 0
                                border.color: photoButton.accent
                            }
                            Accessible.name: Copy.t("sightingAddPhoto")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("sightingAddPhoto")
                            enabled: section.sightings.editable && !section.sightings.nativePicking
                            onClicked: section.sightings.pickPhoto(chip.taxon)
                        }
                        TaxonThumb { objectName: chip.key + "-thumb"; source: chip.thumbnail; size: 24 }
                        Label {
                            textFormat: Text.PlainText
                            objectName: chip.key + "-label"
                            text: chip.label
                            color: chip.ink
                            font: AppTheme.bodyMedium
                        }
                        PelarButton {
                            id: deleteButton
                            objectName: chip.key + "-delete"
                            variant: "text"
                            implicitHeight: 28
                            text: "\u2715"
                            ink: chip.ink
                            Accessible.name: Copy.t("delete")
                            enabled: section.sightings.editable
                            onClicked: {
                                section.taken(deleteButton)
                                section.sightings.removeSighting(chip.taxon)
                            }
                        }
                    }
                }
            }
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Copy.t("namesWorms")
            color: AppTheme.surfaces.textMuted
            font: AppTheme.bodySmall
            wrapMode: Text.Wrap
        }
    }
}
