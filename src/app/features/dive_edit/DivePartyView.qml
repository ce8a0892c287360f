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
            required property var modelData
            required property int index
            readonly property string prefix: "party-" + modelData.role
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs

            RowLayout {
                Layout.fillWidth: true
                DivePlaceField {
                    key: slotBox.prefix
                    label: slotBox.modelData.label
                    text: slotBox.modelData.query
                    onEdited: (text) => view.party.onSlotText(slotBox.index, text)
                    onSubmitted: if (!slotBox.modelData.chosen) view.party.createSlotPerson(slotBox.index)
                }
                PelarButton {
                    objectName: slotBox.prefix + "-photo-pick"
                    Layout.alignment: Qt.AlignBottom
                    variant: "text"
                    
                    text: slotBox.modelData.photoPicked ? Copy.t("photoChosen") : Copy.t("partyPhoto")
                    onClicked: view.party.pickSlotPhoto(slotBox.index)
                }
            }
            DivePlaceChoices {
                visible: !slotBox.modelData.chosen && !slotBox.modelData.creating
                         && slotBox.modelData.query.trim().length > 0
                rows: slotBox.modelData.hits
                keyPrefix: slotBox.prefix + "-hit-"
                createLabel: slotBox.modelData.newLabel
                createKey: slotBox.prefix + "-create"
                onChosen: (hit) => view.party.chooseSlotHit(slotBox.index, hit)
                onCreateRequested: view.party.createSlotPerson(slotBox.index)
            }
            ColumnLayout {
                objectName: slotBox.prefix + "-extras"
                visible: slotBox.modelData.creating
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                Label {
                    Layout.fillWidth: true
                    text: Copy.t("extraForSlot", {label: slotBox.modelData.label}) + " — " + Copy.t("extraBecausePerson")
                    wrapMode: Text.Wrap
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                }
                DivePlaceField {
                    key: slotBox.prefix + "-name"
                    label: Copy.t("diveName")
                    text: slotBox.modelData.name
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "name", text)
                }
                DivePlaceField {
                    key: slotBox.prefix + "-email"
                    label: Copy.t("accountEmail")
                    text: slotBox.modelData.email
                    hints: Qt.ImhEmailCharactersOnly
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "email", text)
                }
                DivePlaceField {
                    key: slotBox.prefix + "-country"
                    label: Copy.t("country")
                    text: slotBox.modelData.country
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "country", text)
                }
                DivePlaceField {
                    key: slotBox.prefix + "-cert"
                    label: Copy.t("certification")
                    text: slotBox.modelData.cert
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "cert", text)
                }
                DivePlaceField {
                    visible: slotBox.modelData.professional
                    key: slotBox.prefix + "-agency"
                    label: Copy.t("proOrg")
                    text: slotBox.modelData.agency
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "agency", text)
                }
                DivePlaceField {
                    visible: slotBox.modelData.professional
                    key: slotBox.prefix + "-cert-number"
                    label: Copy.t("memberId")
                    text: slotBox.modelData.memberId
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "memberId", text)
                }
            }
        }
    }
}
