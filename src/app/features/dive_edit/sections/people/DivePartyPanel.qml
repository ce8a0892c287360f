import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The second buddy, the divemaster and the instructor: each a suggestion field with a
// create row and, for a new person, the details the save creates the person with, above
// the field; the person's signing row closes the person's block.
ColumnLayout {
    id: view
    objectName: "dive-party-view"
    required property DivePartySection party
    required property DiveSigningSection signing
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
            required property var avatar
            required property string city
            required property var countryChoices
            required property var certChoices
            required property var agencyChoices
            required property bool photoEnabled
            required property bool cardOffered
            readonly property string prefix: "party-" + role
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs

            DiveEditorExtraPanel {
                id: slotExtras
                objectName: slotBox.prefix + "-extras"
                visible: slotBox.creating
                Layout.fillWidth: true
                title: Copy.t("extraForSlot", {label: slotBox.label})
                explanation: Copy.t("extraBecausePerson")
                PelarButton {
                    objectName: slotBox.prefix + "-icard-import"
                    visible: slotBox.cardOffered
                    variant: "text"
                    lineIcon: "download"
                    enabled: slotBox.photoEnabled
                    text: Copy.t("icardImport")
                    onClicked: () => view.party.importSlotCard(slotBox.index)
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
                    key: slotBox.prefix + "-city"
                    label: Copy.t("divePlace")
                    text: slotBox.city
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "city", text)
                }
                DivePlaceField {
                    id: countryField
                    key: slotBox.prefix + "-country"
                    label: Copy.t("country")
                    text: slotBox.country
                    onEdited: (text) => {
                        countryChoiceList.closedByChoice = false
                        view.party.setSlotField(slotBox.index, "country", text)
                    }
                }
                DivePlaceChoices {
                    id: countryChoiceList
                    returnFocus: countryField
                    visible: (countryField.editing || focusInside) && slotBox.country.length > 0
                             && !closedByChoice
                    rows: slotBox.countryChoices
                    keyPrefix: slotBox.prefix + "-country-"
                    onChosen: (index) => view.party.chooseSlotChoice(slotBox.index, "country", index)
                }
                DivePlaceField {
                    id: certField
                    key: slotBox.prefix + "-cert"
                    label: Copy.t("certification")
                    text: slotBox.cert
                    onEdited: (text) => {
                        certChoiceList.closedByChoice = false
                        view.party.setSlotField(slotBox.index, "cert", text)
                    }
                }
                DivePlaceChoices {
                    id: certChoiceList
                    returnFocus: certField
                    visible: (certField.editing || focusInside) && slotBox.cert.length > 0
                             && !closedByChoice
                    rows: slotBox.certChoices
                    keyPrefix: slotBox.prefix + "-cert-"
                    onChosen: (index) => view.party.chooseSlotChoice(slotBox.index, "cert", index)
                }
                DivePlaceField {
                    id: agencyField
                    visible: slotBox.professional
                    key: slotBox.prefix + "-agency"
                    label: Copy.t("proOrg")
                    text: slotBox.agency
                    onEdited: (text) => {
                        agencyChoiceList.closedByChoice = false
                        view.party.setSlotField(slotBox.index, "agency", text)
                    }
                }
                DivePlaceChoices {
                    id: agencyChoiceList
                    returnFocus: agencyField
                    visible: slotBox.professional && (agencyField.editing || focusInside)
                             && slotBox.agency.length > 0 && !closedByChoice
                    rows: slotBox.agencyChoices
                    keyPrefix: slotBox.prefix + "-agency-"
                    onChosen: (index) => view.party.chooseSlotChoice(slotBox.index, "agency", index)
                }
                DivePlaceField {
                    visible: slotBox.professional
                    key: slotBox.prefix + "-cert-number"
                    label: Copy.t("memberId")
                    text: slotBox.memberId
                    onEdited: (text) => view.party.setSlotField(slotBox.index, "memberId", text)
                }
            }
            RowLayout {
                id: slotFieldRow
                Layout.fillWidth: true
                DivePlaceField {
                    id: slotField
                    key: slotBox.prefix
                    label: slotBox.label
                    text: slotBox.query
                    onEdited: (text) => view.party.onSlotText(slotBox.index, text)
                    onSubmitted: () => { if (!slotBox.chosen) view.party.createSlotPerson(slotBox.index) }
                }
                PersonAvatar {
                    objectName: slotBox.prefix + "-avatar"
                    visible: slotBox.query.trim().length > 0 || slotBox.photoPicked
                    Layout.alignment: Qt.AlignBottom
                    radius: AppTheme.chipHeight / 2
                    name: slotBox.query.trim().length > 0 ? slotBox.query.trim() : slotBox.label
                    bytes: slotBox.avatar
                }
                PelarButton {
                    objectName: slotBox.prefix + "-photo"
                    visible: slotBox.query.trim().length === 0 && !slotBox.photoPicked
                    Layout.alignment: Qt.AlignBottom
                    variant: "text"
                    lineIcon: "camera"
                    text: ""
                    enabled: slotBox.photoEnabled
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("partyPhoto")
                    Accessible.name: ToolTip.text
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
            PelarButton {
                objectName: slotBox.prefix + "-photo-pick"
                variant: "text"
                enabled: slotBox.photoEnabled
                text: slotBox.photoPicked ? Copy.t("photoChosen") : Copy.t("partyPhoto")
                onClicked: () => view.party.pickSlotPhoto(slotBox.index)
            }
            DiveSigningRow {
                // The delegate's parent is the panel (qmllint cannot follow its id here).
                signing: (slotBox.parent as DivePartyPanel).signing
                row: slotBox.index + 1
            }
            PersonFieldAnchor {
                field: slotFieldRow
                block: slotBox
                panel: slotExtras
            }
        }
    }
}
