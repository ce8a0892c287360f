import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The second buddy, the divemaster and the instructor: each a suggestion field with a
// create row and, for a new person, the details the save creates the person with.
ColumnLayout {
    id: view
    objectName: "dive-party-view"
    required property DivePartySection party
    spacing: AppTheme.spaceM
    Layout.fillWidth: true

    Repeater {
        model: view.party.slotRows
        delegate: ColumnLayout {
            id: slotBox
            required property int index
            required property string role
            required property string label
            required property string newLabel
            required property string query
            required property bool chosen
            required property bool creating
            required property var hits
            required property string name
            required property string email
            required property string country
            required property string cert
            required property string agency
            required property string memberId
            required property bool professional
            required property bool photoPicked
            readonly property string prefix: "party-" + role
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs

            RowLayout {
                Layout.fillWidth: true
                DivePlaceField {
                    id: slotField
                    key: slotBox.prefix
                    label: slotBox.label
                    text: slotBox.query
                    onEdited: (text) => view.party.onSlotText(slotBox.index, text)
                    onSubmitted: () => { if (!slotBox.chosen) view.party.createSlotPerson(slotBox.index) }
                }
                PelarButton {
                    objectName: slotBox.prefix + "-photo-pick"
                    Layout.alignment: Qt.AlignBottom
                    variant: "text"
                    
                    text: slotBox.photoPicked ? Copy.t("photoChosen") : Copy.t("partyPhoto")
                    onClicked: () => view.party.pickSlotPhoto(slotBox.index)
                }
            }
            DivePlaceChoices {
                visible: !slotBox.chosen && !slotBox.creating
                         && slotBox.query.trim().length > 0
                rows: slotBox.hits
                keyPrefix: slotBox.prefix + "-hit-"
                createLabel: slotBox.newLabel
                createKey: slotBox.prefix + "-create"
                returnFocus: slotField
                onChosen: (hit) => view.party.chooseSlotHit(slotBox.index, hit)
                onCreateRequested: () => view.party.createSlotPerson(slotBox.index)
            }
            ColumnLayout {
                objectName: slotBox.prefix + "-extras"
                visible: slotBox.creating
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                Label {
                    Layout.fillWidth: true
                    text: Copy.t("extraForSlot", {label: slotBox.label}) + " — " + Copy.t("extraBecausePerson")
                    wrapMode: Text.Wrap
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                }
                DivePlaceField {
                    key: slotBox.prefix + "-name"
                    label: Copy.t("diveName")
                    text: slotBox.name
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "name", text)
                }
                DivePlaceField {
                    key: slotBox.prefix + "-email"
                    label: Copy.t("accountEmail")
                    text: slotBox.email
                    hints: Qt.ImhEmailCharactersOnly
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "email", text)
                }
                DivePlaceField {
                    key: slotBox.prefix + "-country"
                    label: Copy.t("country")
                    text: slotBox.country
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "country", text)
                }
                DivePlaceField {
                    key: slotBox.prefix + "-cert"
                    label: Copy.t("certification")
                    text: slotBox.cert
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "cert", text)
                }
                DivePlaceField {
                    visible: slotBox.professional
                    key: slotBox.prefix + "-agency"
                    label: Copy.t("proOrg")
                    text: slotBox.agency
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "agency", text)
                }
                DivePlaceField {
                    visible: slotBox.professional
                    key: slotBox.prefix + "-cert-number"
                    label: Copy.t("memberId")
                    text: slotBox.memberId
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "memberId", text)
                }
            }
        }
    }
}
