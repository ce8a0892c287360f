import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The place of the dive: the site field with its suggestions and, for a typed new site,
// its country, region, water, altitude and position, and a button that opens the chosen
// site's page or editor.
ColumnLayout {
    id: view
    objectName: "dive-place-view"
    required property DivePlaceSection place
    spacing: AppTheme.spaceS
    Layout.fillWidth: true

    // Whether the keyboard focus is inside an item (moving into the suggestions is no
    // leaving of the field).
    function focusWithin(item) {
        for (let f = view.Window.activeFocusItem; f; f = f.parent)
            if (f === item) return true
        return false
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: AppTheme.spaceS
        DivePlaceField {
            id: siteField
            key: "dive-site"
            label: Copy.t("diveLocation")
            text: view.place.siteQuery
            onEdited: (text) => { hitList.highlighted = -1; view.place.onSiteText(text) }
            // Enter takes the highlighted suggestion; without one a typed name becomes a new site.
            onSubmitted: if (!hitList.activateHighlighted() && !view.place.siteChosen) view.place.confirmNewSite()
            onStepped: (delta) => { if (hitList.visible) hitList.moveHighlight(delta) }
            onFinished: Qt.callLater(() => { if (view && view.place && !view.place.siteChosen && !view.place.creatingSite && text.trim().length > 0 && !view.focusWithin(hitList)) view.place.confirmNewSite() })
        }
        // The chosen site's page, or its editor when the diver owns it.
        PelarButton {
            objectName: "dive-site-info"
            visible: view.place.canOpenSiteInfo && view.place.siteChosen
            Layout.alignment: Qt.AlignBottom
            variant: "outlined"
            lineIcon: view.place.siteOpensPage ? "info" : "edit"
            readonly property string hint: view.place.siteOpensPage ? Copy.t("diveMoreAboutSite") : Copy.t("editSite")
            Accessible.name: hint
            ToolTip.visible: hovered
            ToolTip.text: hint
            enabled: !view.place.openingSiteInfo
            onClicked: view.place.openSiteInfo()
        }
    }
    PelarText {
        visible: view.place.placeLine.length > 0
        objectName: "dive-site-place-line"
        text: view.place.placeLine
        role: "caption"
    }
    DivePlaceChoices {
        id: hitList
        visible: !view.place.siteChosen && !view.place.creatingSite && view.place.siteQuery.trim().length > 0
        rows: view.place.siteHitRows
        keyPrefix: "dive-site-hit-"
        highlights: siteField.editing
        createLabel: Copy.t("diveNewLocation")
        createKey: "dive-site-create"
        returnFocus: siteField
        onChosen: (index) => view.place.chooseSiteHit(index)
        onCreateRequested: view.place.confirmNewSite()
    }
    PelarText {
        visible: view.place.buddySite
        objectName: "dive-location-buddy-hint"
        Layout.fillWidth: true
        text: view.place.buddyHint
        wrapMode: Text.Wrap
        role: "caption"
    }
    PelarButton {
        objectName: "dive-location-buddy-set-pin"
        visible: view.place.offersBuddyPin
        variant: "text"
        lineIcon: "pin"
        text: Copy.t("siteSetPin")
        enabled: !view.place.pickingPin
        onClicked: view.place.pickBuddyPin()
    }

    // The new site's details.
    DiveEditorExtraPanel {
        objectName: "extra-site-fields"
        visible: view.place.creatingSite
        Layout.fillWidth: true
        title: Copy.t("newSiteExtra")
        explanation: Copy.t("extraBecauseSite")

        DivePlaceField {
            key: "dive-site-name"
            label: Copy.t("diveLocationName")
            text: view.place.siteName
            onEdited: (text) => view.place.onExtraSiteName(text)
        }
        DivePlaceField {
            id: countryField
            key: "dive-site-country"
            label: Copy.t("country")
            text: view.place.siteCountry
            onEdited: (text) => { siteCountries.closedByChoice = false; view.place.setSiteCountryText(text) }
        }
        DivePlaceChoices {
            id: siteCountries
            visible: (countryField.editing || focusInside) && !closedByChoice
            rows: view.place.countryChoiceRows
            keyPrefix: "dive-site-country-"
            returnFocus: countryField
            onChosen: (index) => view.place.chooseCountry(index)
        }
        DivePlaceField {
            key: "dive-site-region"
            label: Copy.t("region")
            text: view.place.siteRegion
            onEdited: (text) => view.place.setSiteRegion(text)
        }
        DivePlaceField {
            key: "dive-site-water"
            label: Copy.t("waterType")
            text: view.place.siteWater
            onEdited: (text) => view.place.setSiteWater(text)
        }
        PelarText {
            objectName: "dive-site-altitude-label"
            text: Copy.t("diveAltitude")
            role: "fieldLabel"
        }
        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs
            Repeater {
                model: view.place.altitudeClasses
                delegate: PelarButton {
                    id: altitudeClass
                    required property string modelData
                    objectName: "dive-site-altitude-" + altitudeClass.modelData
                    variant: view.place.altitude === altitudeClass.modelData ? "filled" : "outlined"
                    text: altitudeClass.modelData + " m"
                    onClicked: view.place.setAltitude(view.place.altitude === altitudeClass.modelData ? ""
                                                                                                  : altitudeClass.modelData)
                }
            }
        }

        // The position block.
        PelarText {
            text: Copy.t("position")
            role: "fieldLabel"
        }
        ProgressBar {
            objectName: "dive-geocoding"
            visible: view.place.geocoding
            indeterminate: true
            Layout.fillWidth: true
        }
        // The place look-up's hits, hidden while a newer look-up runs.
        ColumnLayout {
            visible: !view.place.geocoding
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Repeater {
                model: view.place.geoHitRows
                delegate: PelarButton {
                    id: geoHit
                    required property string label
                    required property string coords
                    required property bool current
                    required property int index
                    objectName: "dive-geo-hit-" + geoHit.index
                    Layout.fillWidth: true
                    variant: geoHit.current ? "tonal" : "text"
                    iconName: geoHit.current ? "check" : ""
                    text: geoHit.label + "\n" + geoHit.coords
                    onClicked: view.place.chooseGeoHit(geoHit.index)
                }
            }
        }
        PelarText {
            visible: view.place.geocodeDone && !view.place.geocoding && view.place.geoHitRows.count === 0
            text: Copy.t("noGeocode")
            role: "caption"
        }
        Label {
            textFormat: Text.PlainText
            objectName: "dive-coords-label"
            visible: view.place.chosenCoordsText.length > 0
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: view.place.chosenCoordsText
            font: AppTheme.bodySmall
            color: AppTheme.surfaces.textStrong
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            DivePlaceField {
                key: "dive-site-lat"
                label: Copy.t("diveLat")
                text: view.place.latText
                hints: Qt.ImhFormattedNumbersOnly
                onEdited: (text) => view.place.setLatText(text)
                onFinished: view.place.formatCoordOnBlur(true)
            }
            DivePlaceField {
                key: "dive-site-lon"
                label: Copy.t("diveLon")
                text: view.place.lonText
                hints: Qt.ImhFormattedNumbersOnly
                onEdited: (text) => view.place.setLonText(text)
                onFinished: view.place.formatCoordOnBlur(false)
            }
        }
        PelarButton {
            objectName: "dive-use-gps"
            visible: view.place.gpsAvailable
            enabled: !view.place.gpsBusy
            variant: "outlined"
            iconName: "place"
            text: view.place.gpsBusy ? Copy.t("gpsEllipsis") : Copy.t("diveUseGps")
            onClicked: view.place.useGps()
        }
    }
}
