pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Writes or edits a group event: cover, title, description, start, place and its
// position. Closes with the draft.
FocusScope {
    id: sheet
    objectName: "group-event-sheet"
    property NavigatorRoute route: null
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    required property GroupEventSheetState state

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: titleField.forceActiveFocus()

    function save() {
        if (sheet.state.canSave && sheet.route) sheet.route.close(sheet.state.draft())
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "group-event-panel"
        PelarFlickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
            ColumnLayout {
                id: column
                x: AppTheme.spaceXl
                y: AppTheme.spaceXl
                width: scroller.width - 2 * AppTheme.spaceXl
                spacing: AppTheme.spaceM
                RowLayout {
                    Layout.fillWidth: true
                    PelarText { Layout.fillWidth: true; text: sheet.state.heading; role: "display"; wrapMode: Text.Wrap }
                    PelarSheetCloseButton { route: sheet.route }
                }
                GroupCoverBanner {
                    objectName: "group-event-photo"
                    Layout.fillWidth: true
                    choice: sheet.state.cover
                    caption: Copy.t("groupEventPhoto")
                }
                PelarTextField {
                    id: titleField
                    objectName: "group-event-title"
                    Layout.fillWidth: true
                    label: Copy.t("groupName")
                    placeholderText: label
                    Accessible.name: label
                    maximumLength: 200
                    text: sheet.state.title
                    onTextEdited: sheet.state.title = text
                    Keys.onReturnPressed: bodyField.forceActiveFocus()
                }
                GroupTextArea {
                    id: bodyField
                    objectName: "group-event-body"
                    Layout.fillWidth: true
                    Layout.preferredHeight: AppTheme.fieldHeight * 2
                    label: Copy.t("groupAbout")
                    text: sheet.state.body
                    onEdited: text => sheet.state.body = text
                }
                PickerRowTile {
                    objectName: "group-event-when"
                    Layout.fillWidth: true
                    label: Copy.t("groupWhen")
                    value: sheet.state.whenText
                    onClicked: sheet.state.pickWhen()
                }
                PelarTextField {
                    id: placeField
                    objectName: "group-event-place"
                    Layout.fillWidth: true
                    label: Copy.t("groupPlace")
                    placeholderText: label
                    Accessible.name: label
                    maximumLength: 200
                    text: sheet.state.place
                    onTextEdited: sheet.state.place = text
                }
                PelarText { role: "caption"; text: Copy.t("position") }
                BusyRing {
                    objectName: "group-event-geocoding"
                    visible: sheet.state.geocoding
                    running: visible
                }
                Repeater {
                    model: sheet.state.geocoding ? null : sheet.state.hits
                    delegate: PelarButton {
                        id: hit
                        required property string key
                        required property int index
                        required property string label
                        required property string coords
                        required property bool marked
                        objectName: key
                        Layout.fillWidth: true
                        variant: hit.marked ? "tonal" : "outlined"
                        lineIcon: hit.marked ? "check" : "location"
                        text: hit.label + " · " + hit.coords
                        onClicked: sheet.state.chooseHit(hit.index)
                    }
                }
                RowLayout {
                    visible: sheet.state.hasCoords
                    Layout.fillWidth: true
                    PelarText {
                        objectName: "group-event-coords"
                        Layout.fillWidth: true
                        text: sheet.state.coordsText
                        wrapMode: Text.Wrap
                    }
                    PelarButton {
                        objectName: "group-event-coords-clear"
                        variant: "text"
                        text: Copy.t("clear")
                        onClicked: sheet.state.clearCoords()
                    }
                }
                SiteMapPreview {
                    key: "group-event-map"
                    visible: sheet.state.hasCoords
                    Layout.fillWidth: true
                    implicitHeight: AppTheme.thumbHeight * 2
                    mapHeight: AppTheme.thumbHeight * 2
                    latitude: sheet.state.latitude
                    longitude: sheet.state.longitude
                    tappable: true
                    onTapped: (latitude, longitude) => sheet.state.chooseOnMap(latitude, longitude)
                }
                RowLayout {
                    objectName: "group-event-coord-row"
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    PelarTextField {
                        objectName: "group-event-lat"
                        Layout.fillWidth: true
                        dense: true
                        label: Copy.t("groupLat")
                        placeholderText: label
                        Accessible.name: label
                        text: sheet.state.latText
                        onTextEdited: sheet.state.editLat(text)
                        onActiveFocusChanged: if (!activeFocus) sheet.state.leaveLat()
                    }
                    PelarTextField {
                        objectName: "group-event-lon"
                        Layout.fillWidth: true
                        dense: true
                        label: Copy.t("groupLon")
                        placeholderText: label
                        Accessible.name: label
                        text: sheet.state.lonText
                        onTextEdited: sheet.state.editLon(text)
                        onActiveFocusChanged: if (!activeFocus) sheet.state.leaveLon()
                    }
                }
                PelarButton {
                    objectName: "group-event-gps"
                    visible: sheet.state.gpsAvailable
                    variant: "tonal"
                    lineIcon: "location"
                    enabled: !sheet.state.gpsBusy
                    text: sheet.state.gpsBusy ? Copy.t("gps") + "…" : Copy.t("diveUseGps")
                    onClicked: sheet.state.useGps()
                }
                PelarButton {
                    objectName: "group-event-save"
                    Layout.alignment: Qt.AlignRight
                    enabled: sheet.state.canSave
                    text: Copy.t("save")
                    onClicked: sheet.save()
                }
            }
        }
    }
}
