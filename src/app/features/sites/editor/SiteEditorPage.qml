pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The site editor: header, the place fields with every way of setting the position, the
// photo row, and the pinned footer with save and, in a list, the step buttons.
FocusScope {
    id: root
    objectName: state.frameKey
    property NavigatorRoute route: null
    required property SiteEditorPageState state
    property EditorStepHost stepHost: null

    readonly property real formMaxWidth: AppTheme.spaceXl * 30
    readonly property real mapHeight: AppTheme.spaceXl * 7.5
    readonly property var waterTypes: ["sea", "lake", "cave", "river", "fresh", "salt"]
    // The Dutch names older sites stored, which still select their water type.
    readonly property var waterLabels: ({ sea: "Zee", lake: "Meer", cave: "Groeve", river: "Rivier",
                                          fresh: "Zoet", salt: "Zout" })
    readonly property var altitudeClasses: ["0..850", "850..1650", "1650..2650", "2650..4000", ">4000"]

    focus: true
    implicitHeight: root.Window.window ? root.Window.window.height * 0.92 : 0

    // A country suggestion taken: the rows go with the choice, so the keyboard goes back to
    // the country field, from where Tab goes on through the form.
    function chooseCountryRow(index) {
        const row = countryHits.itemAt(index)
        if (!row) return false
        root.state.chooseCountry(row.code)
        countryField.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }

    Connections {
        target: root.state
        function onCloseRequested(saved) { if (root.route) root.route.close(saved) }
    }

    Binding {
        target: root.route
        when: root.route !== null
        property: "dismissible"
        value: !root.state.saving && !root.state.dirty
    }

    // A field reached by the keyboard scrolls into view.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.activeFocusItem
            if (!item) return
            const content = hero.flickable.contentItem
            let inside = false
            for (let p = item.parent; p; p = p.parent)
                if (p === content) { inside = true; break }
            if (!inside) return
            const top = item.mapToItem(content, 0, 0).y
            const margin = AppTheme.spaceL
            const view = hero.flickable
            const maxY = Math.max(0, view.contentHeight - view.height)
            // The collapsed header still covers the top of the view.
            const covered = hero.headerHeight
            if (top - margin - covered < view.contentY)
                view.contentY = Math.max(0, top - margin - covered)
            else if (top + item.height + margin > view.contentY + view.height)
                view.contentY = Math.min(maxY, top + item.height + margin - view.height)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }

    ColumnLayout {
        objectName: "site-editor-page"
        anchors.fill: parent
        spacing: 0

        SiteEditorHero {
            id: hero
            Layout.fillWidth: true
            Layout.fillHeight: true
            state: root.state
            route: root.route

            // The form's own ground, scrolled with it: the software renderer redraws where a
            // row was only while something there moves, and left the photo buttons and the
            // country label that scrolled out of the view across the altitude row.
            Rectangle {
                width: hero.width
                height: form.y + form.height
                color: AppTheme.colors.background
            }

            ColumnLayout {
                id: form
                objectName: root.state.viewKey
                x: Math.max(AppTheme.spaceL, (hero.width - width) / 2)
                y: AppTheme.spaceM
                width: Math.min(hero.width - 2 * AppTheme.spaceL, root.formMaxWidth)
                spacing: AppTheme.spaceS

                RowLayout {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    PelarText {
                        objectName: "site-editor-title"
                        Layout.fillWidth: true
                        role: "title"
                        text: root.state.isNew ? Copy.t("newDiveSite") : Copy.t("editSite")
                        elide: Text.ElideRight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    BusyIndicator {
                        visible: root.state.loading || root.state.saving
                        running: visible
                        Layout.preferredWidth: AppTheme.controlHeight
                        Layout.preferredHeight: AppTheme.controlHeight
                    }
                }
                ProgressBar {
                    objectName: root.state.saving ? "site-saving-bar" : "site-loading-bar"
                    visible: root.state.loading || root.state.saving
                    indeterminate: true
                    Layout.fillWidth: true
                }
                // While the early photo arrives (at most 700 ms) only the header shows.
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: !root.state.formHold
                    spacing: AppTheme.spaceS

                    PelarText {
                        Layout.fillWidth: true
                        role: "fieldLabel"
                        bold: true
                        text: Copy.t("siteCopyHeading")
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        PelarTextField {
                            objectName: "site-editor-copy-search"
                            Layout.fillWidth: true
                            label: Copy.t("siteCopySearchHint")
                            placeholderText: Copy.t("siteCopySearchHint")
                            text: root.state.copyQuery
                            onTextEdited: root.state.copyQuery = text
                        }
                        PelarButton {
                            objectName: "site-editor-copy-clear"
                            visible: root.state.copyQuery !== ""
                            variant: "text"
                            lineIcon: "close"
                            text: ""
                            Accessible.name: Copy.t("clear")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("clear")
                            onClicked: root.state.copyQuery = ""
                        }
                    }
                    Repeater {
                        model: root.state.copyHitRows
                        PelarItemDelegate {
                            id: copyHit
                            required property int index
                            required property string siteId
                            required property string name
                            required property string line
                            required property string iconName
                            objectName: "site-editor-copy-" + copyHit.siteId
                            Layout.fillWidth: true
                            text: copyHit.name
                            Accessible.name: text
                            contentItem: RowLayout {
                                spacing: AppTheme.spaceS
                                LineIcon {
                                    name: copyHit.iconName
                                    color: AppTheme.surfaces.accent
                                }
                                Column {
                                    Layout.fillWidth: true
                                    PelarText {
                                        width: parent.width
                                        text: copyHit.text
                                        elide: Text.ElideRight
                                    }
                                    PelarText {
                                        width: parent.width
                                        role: "muted"
                                        text: copyHit.line
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                            onClicked: root.state.copyFrom(copyHit.index)
                        }
                    }
                    PelarText {
                        objectName: "site-editor-copied"
                        visible: root.state.copiedLabel !== ""
                        Layout.fillWidth: true
                        role: "muted"
                        text: Copy.t("copiedFromSite", { name: root.state.copiedLabel })
                        wrapMode: Text.Wrap
                    }
                    PelarText {
                        objectName: "site-editor-copied-chips"
                        visible: root.state.copiedChips !== ""
                        Layout.fillWidth: true
                        role: "caption"
                        text: root.state.copiedChips
                        wrapMode: Text.Wrap
                    }

                    PelarText { role: "fieldLabel"; text: Copy.t("diveName") }
                    PelarTextField {
                        objectName: "site-editor-name"
                        Layout.fillWidth: true
                        label: Copy.t("diveName")
                        text: root.state.name
                        onTextEdited: root.state.name = text
                    }

                    // Photos
                    Flow {
                        objectName: "site-editor-photos"
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        Repeater {
                            model: root.state.attachedIds
                            SitePhotoTile {
                                id: attachedTile
                                required property int index
                                required property string modelData
                                objectName: "site-editor-media-" + attachedTile.modelData
                                source: root.state.attachedSources[attachedTile.index] || ""
                                removable: !root.state.saving
                                onRemove: root.state.detachPhoto(attachedTile.modelData)
                                onOpen: root.state.openPhotos(attachedTile.index)
                            }
                        }
                        Repeater {
                            model: root.state.libraryIds
                            SitePhotoTile {
                                id: libraryTile
                                required property int index
                                required property string modelData
                                objectName: "site-editor-library-pending-" + libraryTile.modelData
                                source: root.state.librarySources[libraryTile.index] || ""
                                removable: true
                                onRemove: root.state.removeLibraryPick(libraryTile.modelData)
                                onOpen: root.state.openPhotos(root.state.attachedIds.length + libraryTile.index)
                            }
                        }
                        Repeater {
                            model: root.state.pendingSources
                            SitePhotoTile {
                                id: pendingTile
                                required property int index
                                required property string modelData
                                objectName: "site-editor-photo-pending-" + pendingTile.index
                                source: pendingTile.modelData
                                removable: true
                                onRemove: root.state.removePending(pendingTile.index)
                                onOpen: root.state.openPhotos(root.state.attachedIds.length + root.state.libraryIds.length
                                                              + pendingTile.index)
                            }
                        }
                        PelarButton {
                            objectName: "site-editor-photo-pick"
                            variant: "tonal"
                            lineIcon: "addphoto"
                            text: root.state.photoChipText
                            enabled: !root.state.saving && !root.state.pickingPhotos
                            onClicked: root.state.pickPhotos()
                        }
                        PelarButton {
                            objectName: "site-editor-library-media"
                            variant: "tonal"
                            lineIcon: "photos"
                            text: Copy.t("fromLogbook")
                            enabled: !root.state.saving && !root.state.pickingPhotos
                            onClicked: root.state.pickLibraryPhotos()
                        }
                    }

                    PelarText { objectName: "site-editor-label-country"; role: "fieldLabel"; text: Copy.t("country") }
                    PelarTextField {
                        id: countryField
                        objectName: "site-editor-country"
                        Layout.fillWidth: true
                        label: Copy.t("country")
                        text: root.state.country
                        onTextEdited: root.state.country = text
                        // Enter takes the first suggestion; Tab walks into them.
                        Keys.onReturnPressed: (event) => { event.accepted = root.chooseCountryRow(0) }
                        Keys.onEnterPressed: (event) => { event.accepted = root.chooseCountryRow(0) }
                    }
                    Repeater {
                        id: countryHits
                        model: root.state.countryHitRows
                        PelarItemDelegate {
                            id: countryHit
                            required property string code
                            required property string name
                            required property int index
                            objectName: "site-editor-country-" + countryHit.code
                            Layout.fillWidth: true
                            focusPolicy: Qt.StrongFocus
                            text: countryHit.name
                            Accessible.name: text
                            Keys.onReturnPressed: root.chooseCountryRow(countryHit.index)
                            Keys.onEnterPressed: root.chooseCountryRow(countryHit.index)
                            contentItem: RowLayout {
                                PelarText {
                                    Layout.fillWidth: true
                                    text: countryHit.text
                                    elide: Text.ElideRight
                                }
                                PelarText {
                                    role: "muted"
                                    text: countryHit.code
                                }
                            }
                            onClicked: root.chooseCountryRow(countryHit.index)
                        }
                    }
                    TripadvisorTextButton {
                        objectName: "site-editor-tripadvisor"
                        name: root.state.name
                        country: root.state.reviewCountry
                    }
                    PelarText { role: "fieldLabel"; text: Copy.t("region") }
                    PelarTextField {
                        objectName: "site-editor-region"
                        Layout.fillWidth: true
                        label: Copy.t("region")
                        text: root.state.region
                        onTextEdited: root.state.region = text
                    }

                    PelarText { role: "fieldLabel"; text: Copy.t("waterType") }
                    Flow {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        Repeater {
                            model: root.waterTypes
                            SatelliteChip {
                                id: waterChip
                                required property string modelData
                                objectName: "site-editor-water-" + waterChip.modelData
                                label: Copy.t(waterChip.modelData)
                                selected: root.state.waterType === waterChip.modelData
                                          || root.state.waterType === root.waterLabels[waterChip.modelData]
                                onTapped: root.state.waterType = waterChip.modelData
                            }
                        }
                    }
                    PelarTextField {
                        objectName: "site-editor-water"
                        Layout.fillWidth: true
                        label: Copy.t("waterTypeFree")
                        placeholderText: Copy.t("waterTypeFree")
                        text: root.state.waterType
                        onTextEdited: root.state.waterType = text
                    }

                    PelarText { role: "fieldLabel"; text: Copy.t("altitudeClass") }
                    Flow {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        Repeater {
                            model: root.altitudeClasses
                            SatelliteChip {
                                id: altitudeChip
                                required property string modelData
                                objectName: "site-editor-alt-" + altitudeChip.modelData
                                label: altitudeChip.modelData + " [m]"
                                selected: root.state.altitudeClass === altitudeChip.modelData
                                onTapped: root.state.altitudeClass = altitudeChip.modelData
                            }
                        }
                    }

                    PelarText { role: "fieldLabel"; text: Copy.t("position") }
                    ProgressBar {
                        objectName: "site-editor-geocoding"
                        visible: root.state.geocoding
                        indeterminate: true
                        Layout.fillWidth: true
                    }
                    Repeater {
                        model: root.state.geoHitRows
                        RadioDelegate {
                            id: geoHit
                            required property int index
                            required property string label
                            required property string line
                            required property bool chosen
                            objectName: "site-editor-geo-" + geoHit.index
                            // A search under way hides the hits it may replace; the rows it keeps stay.
                            visible: !root.state.geocoding
                            Layout.fillWidth: true
                            checked: geoHit.chosen
                            text: geoHit.label
                            Accessible.name: text
                            contentItem: Column {
                                PelarText {
                                    width: parent.width
                                    text: geoHit.label
                                    elide: Text.ElideRight
                                }
                                PelarText {
                                    role: "muted"
                                    text: geoHit.line
                                }
                            }
                            onClicked: root.state.chooseGeoHit(geoHit.index)
                            // The theme's ring, not the stock white disc that glares in the dark.
                            indicator: Rectangle {
                                x: geoHit.width - width - geoHit.rightPadding
                                anchors.verticalCenter: parent.verticalCenter
                                implicitWidth: AppTheme.iconLarge
                                implicitHeight: AppTheme.iconLarge
                                radius: width / 2
                                color: "transparent"
                                border.width: geoHit.visualFocus ? AppTheme.focusRing + AppTheme.hairline : AppTheme.focusRing
                                border.color: geoHit.visualFocus ? AppTheme.colors.text
                                            : geoHit.checked ? AppTheme.colors.primary : AppTheme.colors.outline
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: parent.width / 2
                                    height: width
                                    radius: width / 2
                                    visible: geoHit.checked
                                    color: AppTheme.colors.primary
                                }
                            }
                        }
                    }
                    PelarText {
                        objectName: "site-editor-coords"
                        visible: root.state.hasPosition
                        Layout.fillWidth: true
                        text: root.state.coordsLine
                        wrapMode: Text.Wrap
                    }
                    SiteMapPreview {
                        visible: root.state.hasPosition
                        Layout.fillWidth: true
                        Layout.preferredHeight: root.mapHeight
                        mapHeight: root.mapHeight
                        key: "site-editor-map"
                        latitude: root.state.latitude
                        longitude: root.state.longitude
                        initialZoom: 12
                        tappable: true
                        onTapped: (lat, lon) => root.state.mapTapped(lat, lon)
                    }
                    ColumnLayout {
                        objectName: root.state.schoolsKey
                        visible: root.state.schoolsState !== ""
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        PelarText {
                            role: "fieldLabel"
                            text: Copy.t("schoolsNearby")
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        ProgressBar {
                            objectName: "site-editor-nearby-loading"
                            visible: root.state.schoolsState === "loading"
                            indeterminate: true
                            Layout.fillWidth: true
                        }
                        // One line for a blocked directory and for no schools near.
                        PelarText {
                            readonly property string copyKey: ({ blocked: "impreciseLocationSchools",
                                                                 empty: "noSchoolsNearby" })[root.state.schoolsState] ?? ""
                            objectName: copyKey !== "" ? "site-editor-nearby-" + root.state.schoolsState : ""
                            visible: copyKey !== ""
                            Layout.fillWidth: true
                            text: copyKey !== "" ? Copy.t(copyKey) : ""
                            role: "caption"
                            wrapMode: Text.Wrap
                        }
                        Repeater {
                            model: root.state.schoolsState === "list" ? root.state.schoolIds : []
                            ColumnLayout {
                                id: school
                                required property int index
                                required property string modelData
                                objectName: "site-editor-school-" + school.modelData
                                Layout.fillWidth: true
                                spacing: 0
                                PelarText {
                                    objectName: "site-editor-school-" + school.modelData + "-name"
                                    Layout.fillWidth: true
                                    text: root.state.schoolNames[school.index] || ""
                                    elide: Text.ElideRight
                                }
                                PelarText {
                                    Layout.fillWidth: true
                                    role: "muted"
                                    text: root.state.schoolLines[school.index] || ""
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                    PelarButton {
                        objectName: "site-editor-pick-map"
                        variant: "tonal"
                        lineIcon: "location"
                        text: Copy.t("sitePinPickOnMap")
                        onClicked: root.state.openPinPicker()
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        PelarTextField {
                            objectName: "site-editor-coord-paste"
                            Layout.fillWidth: true
                            label: Copy.t("pasteGps")
                            placeholderText: Copy.t("pasteGpsHint")
                            text: root.state.pasteText
                            onTextEdited: root.state.editPaste(text)
                        }
                        PelarButton {
                            objectName: "site-editor-coord-clipboard"
                            variant: "text"
                            lineIcon: "file"
                            text: ""
                            Accessible.name: Copy.t("pasteGps")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("pasteGps")
                            onClicked: root.state.pasteFromClipboard()
                        }
                    }
                    RowLayout {
                        objectName: "site-editor-coord-row"
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        PelarTextField {
                            objectName: "site-editor-lat"
                            Layout.fillWidth: true
                            label: Copy.t("diveLat")
                            placeholderText: Copy.t("diveLat")
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            error: root.state.coordError !== ""
                            text: root.state.latText
                            onTextEdited: root.state.editCoordinate(true, text)
                            onActiveFocusChanged: if (!activeFocus) root.state.leaveCoordinate(true)
                        }
                        PelarTextField {
                            objectName: "site-editor-lon"
                            Layout.fillWidth: true
                            label: Copy.t("diveLon")
                            placeholderText: Copy.t("diveLon")
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            error: root.state.coordError !== ""
                            text: root.state.lonText
                            onTextEdited: root.state.editCoordinate(false, text)
                            onActiveFocusChanged: if (!activeFocus) root.state.leaveCoordinate(false)
                        }
                    }
                    PelarButton {
                        objectName: "site-editor-gps"
                        visible: root.state.gpsAvailable
                        enabled: !root.state.gpsBusy
                        variant: "outlined"
                        lineIcon: "location"
                        text: root.state.gpsBusy ? Copy.t("gps") + "…" : Copy.t("diveUseGps")
                        onClicked: root.state.useGps()
                    }
                    PelarText {
                        objectName: "site-editor-coord-error"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: root.state.coordError
                        color: AppTheme.colors.error
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        EditorPinnedFooter {
            Layout.fillWidth: true
            saveKey: "site-editor-save"
            busy: root.state.saving
            error: root.state.message
            canSave: root.state.canSave
            hint: Copy.t("onlyYouSeeSite")
            stepButtons: root.stepHost ? stepRow : null
            onSave: root.state.save()
        }
    }

    EditorStepButtons {
        id: stepRow
        visible: root.stepHost !== null
        objectName: "site-step-row"
        host: root.stepHost
        upKey: "site-step-up"
        downKey: "site-step-down"
        stepsEnabled: !root.state.saving
        nextTipKey: "siteStepNextTip"
        previousTipKey: "siteStepPreviousTip"
        onStep: (delta) => root.state.stepBy(delta)
    }
}
