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

    component TaxonThumb: Item {
        id: thumb
        property string source: ""
        property real size: 24
        width: size
        height: size
        Image {
            id: picture
            anchors.fill: parent
            source: thumb.source
            fillMode: Image.PreserveAspectCrop
            visible: thumb.source !== "" && status === Image.Ready
            sourceSize.width: thumb.size * 2
            sourceSize.height: thumb.size * 2
        }
        Text {
            anchors.centerIn: parent
            visible: !picture.visible
            text: "\u{1F41F}"
            font.pixelSize: thumb.size * 0.55
            color: AppTheme.colors.primary
        }
    }

    ColumnLayout {
        id: column
        width: section.width
        spacing: AppTheme.spaceS

        Label {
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
                variant: "tonal"
                iconName: "search"
                text: Copy.t("searchLife")
                enabled: section.sightings.editable
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("searchEnter")
                onClicked: section.sightings.submitSearch()
            }
            BusyIndicator {
                objectName: "dive-taxon-search-busy"
                visible: section.sightings.searching
                running: visible
                implicitWidth: AppTheme.iconXLarge
                implicitHeight: AppTheme.iconXLarge
                ToolTip.visible: hoverHandler.hovered
                ToolTip.text: Copy.t("searching")
                HoverHandler { id: hoverHandler }
            }
        }
        Label {
            objectName: "dive-taxon-search-wait"
            visible: section.sightings.searching
            text: Copy.t("searchWait")
            color: AppTheme.surfaces.textMuted
            font: AppTheme.bodySmall
        }
        Repeater {
            model: section.sightings.hits
            delegate: ItemDelegate {
                id: hit
                required property string key
                required property string taxon
                required property string label
                required property string kingdom
                required property string thumbnail
                readonly property bool cardOffered: section.sightings.offersSpeciesCard
                function add() { section.sightings.addTaxon(taxon) }
                function openCard() { section.sightings.openSpeciesCard(taxon) }
                objectName: key
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: label
                Keys.onReturnPressed: add()
                Keys.onEnterPressed: add()
                onClicked: add()
                contentItem: RowLayout {
                    spacing: AppTheme.spaceS
                    TaxonThumb { source: hit.thumbnail; size: 36 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { text: hit.label; color: AppTheme.surfaces.textStrong; font: AppTheme.bodyMedium; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: hit.kingdom; color: AppTheme.surfaces.textMuted; font: AppTheme.bodySmall }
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
                    required property string key
                    required property string taxon
                    required property string label
                    objectName: key
                    variant: "outlined"
                    iconName: "add"
                    text: label
                    enabled: section.sightings.editable
                    onClicked: section.sightings.addTaxon(taxon)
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
                    objectName: key
                    radius: height / 2
                    color: error !== "" ? AppTheme.colors.error : AppTheme.surfaces.chipFill
                    implicitHeight: 36
                    implicitWidth: chipRow.implicitWidth + 2 * AppTheme.spaceS
                    ToolTip.visible: error !== "" && chipHover.hovered
                    ToolTip.text: error
                    HoverHandler { id: chipHover }
                    RowLayout {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: AppTheme.spaceXs
                        PelarButton {
                            objectName: "dive-sighting-photo-" + chip.taxon
                            variant: "text"
                            implicitHeight: 28
                            text: chip.photo ? "\u25A3" : "\u25A1"
                            Accessible.name: Copy.t("sightingAddPhoto")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("sightingAddPhoto")
                            enabled: section.sightings.editable && !section.sightings.nativePicking
                            onClicked: section.sightings.pickPhoto(chip.taxon)
                        }
                        TaxonThumb { source: chip.thumbnail; size: 24 }
                        Label {
                            objectName: chip.key + "-label"
                            text: chip.label
                            color: chip.error !== "" ? "white" : AppTheme.surfaces.textStrong
                            font: AppTheme.bodyMedium
                        }
                        PelarButton {
                            objectName: chip.key + "-delete"
                            variant: "text"
                            implicitHeight: 28
                            text: "\u2715"
                            Accessible.name: Copy.t("delete")
                            enabled: section.sightings.editable
                            onClicked: section.sightings.removeSighting(chip.taxon)
                        }
                    }
                }
            }
        }
        Label {
            Layout.fillWidth: true
            text: Copy.t("namesWorms")
            color: AppTheme.surfaces.textMuted
            font: AppTheme.bodySmall
            wrapMode: Text.Wrap
        }
    }
}
