pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The diver's own dossier: personal details, certifications with their shares, medical
// details with theirs, professional credentials, and emergency contacts with insurance.
// Every write starts in the state; buttons wait while one runs or while the page loads.
Rectangle {
    id: sheet
    objectName: "personal-sheet-body"
    property NavigatorRoute route: null
    required property PersonalPageState state

    readonly property bool locked: sheet.state.locked
    readonly property var sexChoices: [
        {value: "", text: Copy.t("notSpecified")},
        {value: "male", text: Copy.t("man")},
        {value: "female", text: Copy.t("woman")},
        {value: "other", text: Copy.t("otherEntry")}
    ]
    readonly property var bloodChoices: [
        {value: "", text: Copy.t("notSpecified")},
        {value: "A", text: "A"}, {value: "B", text: "B"}, {value: "AB", text: "AB"}, {value: "O", text: "O"}
    ]
    readonly property var rhesusChoices: [
        {value: "", text: Copy.t("notSpecified")},
        {value: "+", text: Copy.t("rhesusPos")},
        {value: "-", text: Copy.t("rhesusNeg")}
    ]

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + AppTheme.spaceL + AppTheme.spaceXl

    Connections {
        target: sheet.state
        function onScrollToCertsRequested() { scrollTimer.restart() }
    }
    // After the next frame, once the certifications are laid out.
    Timer {
        id: scrollTimer
        interval: 0
        onTriggered: {
            const target = Math.max(0, Math.min(certSection.y - scroll.height * 0.02,
                                                scroll.contentHeight - scroll.height))
            scrollAnimation.to = target
            scrollAnimation.restart()
        }
    }
    NumberAnimation {
        id: scrollAnimation
        target: scroll
        property: "contentY"
        duration: sheet.state.scrollMs
        easing.type: Easing.OutCubic
    }

    PelarFlickable {
        id: scroll
        objectName: "personal-page"
        anchors.fill: parent
        contentHeight: column.implicitHeight + AppTheme.spaceL + AppTheme.spaceXl
        clip: true
        followsFocus: true

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: scroll.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                PelarText {
                    Layout.fillWidth: true
                    role: "title"
                    text: Copy.t("morePersonal")
                }
                PelarSheetCloseButton {
                    objectName: "personal-close"
                    route: sheet.route
                }
            }
            ProgressBar {
                objectName: "personal-loading"
                Layout.fillWidth: true
                visible: sheet.state.loading
                indeterminate: true
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                text: Copy.t("personalIntro")
                wrapMode: Text.Wrap
            }

            DossierSection {
                objectName: "personal-section-details"
                icon: "badge"
                title: Copy.t("personalDetails")
                blurb: Copy.t("addressBodyOnlyYou")

                PelarTextField {
                    objectName: "personal-address"
                    Layout.fillWidth: true
                    label: Copy.t("address")
                    placeholderText: label
                    text: sheet.state.address
                    Accessible.name: label
                    onTextEdited: sheet.state.address = text
                }
                PelarTextField {
                    objectName: "personal-city"
                    Layout.fillWidth: true
                    label: Copy.t("divePlace")
                    placeholderText: label
                    text: sheet.state.city
                    Accessible.name: label
                    onTextEdited: sheet.state.city = text
                }
                PelarTextField {
                    objectName: "personal-region"
                    Layout.fillWidth: true
                    label: Copy.t("regionProvince")
                    placeholderText: label
                    text: sheet.state.region
                    Accessible.name: label
                    onTextEdited: sheet.state.region = text
                }
                SuggestField {
                    objectName: "personal-country-field"
                    Layout.fillWidth: true
                    model: sheet.state.countryField
                    fieldKey: "personal-country"
                    label: Copy.t("country")
                    iconName: "place"
                    inputText: model.text
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    PelarTextField {
                        objectName: "personal-phone"
                        Layout.fillWidth: true
                        Layout.preferredWidth: AppTheme.fieldMinWidth
                        label: Copy.t("phone")
                        placeholderText: label
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        text: sheet.state.phone
                        Accessible.name: label
                        onTextEdited: sheet.state.phone = text
                    }
                    PelarTextField {
                        objectName: "personal-mobile"
                        Layout.fillWidth: true
                        Layout.preferredWidth: AppTheme.fieldMinWidth
                        label: Copy.t("mobile")
                        placeholderText: label
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        text: sheet.state.mobile
                        Accessible.name: label
                        onTextEdited: sheet.state.mobile = text
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    PelarTextField {
                        objectName: "personal-height"
                        Layout.fillWidth: true
                        Layout.preferredWidth: AppTheme.fieldMinWidth
                        label: Copy.t("heightCm")
                        placeholderText: label
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: sheet.state.height
                        Accessible.name: label
                        onTextEdited: sheet.state.height = text
                    }
                    PelarTextField {
                        objectName: "personal-weight"
                        Layout.fillWidth: true
                        Layout.preferredWidth: AppTheme.fieldMinWidth
                        label: Copy.t("weightKg")
                        placeholderText: label
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        text: sheet.state.weight
                        Accessible.name: label
                        onTextEdited: sheet.state.weight = text
                    }
                }
                DossierChoiceTile {
                    fieldKey: "personal-sex"
                    icon: "profile"
                    label: Copy.t("sex")
                    choices: sheet.sexChoices
                    value: sheet.state.sex
                    onChosen: v => sheet.state.sex = v
                }
                PelarTextField {
                    objectName: "personal-lenses"
                    Layout.fillWidth: true
                    label: Copy.t("lensesVision")
                    placeholderText: label
                    text: sheet.state.lenses
                    Accessible.name: label
                    onTextEdited: sheet.state.lenses = text
                }
                PelarTextField {
                    objectName: "personal-fin-size"
                    Layout.fillWidth: true
                    label: Copy.t("finSize")
                    placeholderText: label
                    text: sheet.state.finSize
                    Accessible.name: label
                    onTextEdited: sheet.state.finSize = text
                }
                DossierTextArea {
                    objectName: "personal-remarks"
                    label: Copy.t("comments")
                    text: sheet.state.remarks
                    onEdited: t => sheet.state.remarks = t
                }
                PelarButton {
                    objectName: "personal-save"
                    variant: "filled"
                    text: Copy.t("saveDetails")
                    enabled: sheet.state.canSave
                    onClicked: sheet.state.savePersonal()
                }
            }

            DossierSection {
                id: certSection
                objectName: "personal-section-certs"
                icon: "verified"
                title: Copy.t("certs")
                blurb: Copy.t("certsEachRecord")

                Repeater {
                    model: sheet.state.certs
                    delegate: ColumnLayout {
                        id: certBlock
                        required property string certId
                        required property string title
                        required property string subtitle
                        required property var thumbs
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        DossierListRow {
                            rowKey: "personal-cert-" + certBlock.certId
                            heading: certBlock.title
                            detail: certBlock.subtitle
                            tappable: true
                            locked: sheet.locked
                            actionKey: "personal-cert-delete-" + certBlock.certId
                            onTapped: sheet.state.editCert(certBlock.certId)
                            onAction: sheet.state.askDelete("cert", certBlock.certId)
                        }
                        Flow {
                            Layout.fillWidth: true
                            visible: certBlock.thumbs.length > 0
                            spacing: AppTheme.spaceS
                            Repeater {
                                model: certBlock.thumbs
                                delegate: BytesThumb {
                                    id: thumb
                                    required property var modelData
                                    required property int index
                                    objectName: "personal-cert-thumb-" + certBlock.certId + "-" + modelData.id
                                    size: AppTheme.touchTarget
                                    radius: AppTheme.smallRadius
                                    bytes: modelData.bytes
                                    activeFocusOnTab: true
                                    Accessible.role: Accessible.Button
                                    Accessible.name: index === 0 ? Copy.t("front") : Copy.t("backSide")
                                    Accessible.onPressAction: sheet.state.openCertViewer(certBlock.certId, index)
                                    Keys.onReturnPressed: sheet.state.openCertViewer(certBlock.certId, index)
                                    Keys.onSpacePressed: sheet.state.openCertViewer(certBlock.certId, index)
                                    TapHandler { onTapped: sheet.state.openCertViewer(certBlock.certId, thumb.index) }
                                }
                            }
                        }
                    }
                }
                PelarButton {
                    objectName: "personal-cert-add"
                    variant: "text"
                    iconName: "add"
                    text: Copy.t("addCert")
                    enabled: !sheet.locked
                    onClicked: sheet.state.addCert()
                }
                PelarButton {
                    objectName: "personal-cert-share"
                    variant: "outlined"
                    lineIcon: "send"
                    text: Copy.t("shareCert")
                    enabled: !sheet.locked && sheet.state.hasCerts
                    onClicked: sheet.state.shareCerts()
                }
                Repeater {
                    model: sheet.state.certShares
                    delegate: DossierListRow {
                        required property string shareId
                        required property string title
                        required property string subtitle
                        required property bool canRevoke
                        rowKey: "personal-disclosure-out-" + shareId
                        heading: title
                        detail: subtitle
                        locked: sheet.locked
                        actionShown: canRevoke
                        actionIcon: "close"
                        actionName: Copy.t("revoke")
                        actionKey: "personal-disclosure-revoke-" + shareId
                        onAction: sheet.state.revokeShare(shareId)
                    }
                }
            }

            DossierSection {
                objectName: "personal-section-medical"
                icon: "heart"
                title: Copy.t("medical")
                blurb: Copy.t("medicalBlurb")

                DossierChoiceTile {
                    fieldKey: "personal-blood-type"
                    icon: "heart"
                    label: Copy.t("bloodType")
                    choices: sheet.bloodChoices
                    value: sheet.state.bloodType
                    onChosen: v => sheet.state.bloodType = v
                }
                DossierChoiceTile {
                    fieldKey: "personal-rhesus"
                    icon: "heartFilled"
                    label: Copy.t("rhesus")
                    choices: sheet.rhesusChoices
                    value: sheet.state.rhesus
                    onChosen: v => sheet.state.rhesus = v
                }
                DossierTextArea {
                    objectName: "personal-allergies"
                    label: Copy.t("allergies")
                    text: sheet.state.allergies
                    onEdited: t => sheet.state.allergies = t
                }
                DossierTextArea {
                    objectName: "personal-medication"
                    label: Copy.t("medication")
                    text: sheet.state.medication
                    onEdited: t => sheet.state.medication = t
                }
                PelarButton {
                    objectName: "personal-medical-save"
                    variant: "filled"
                    text: Copy.t("saveMedical")
                    enabled: sheet.state.canSave
                    onClicked: sheet.state.saveMedical()
                }
                PelarButton {
                    objectName: "personal-medical-share"
                    variant: "outlined"
                    lineIcon: "send"
                    text: Copy.t("shareMedical")
                    enabled: !sheet.locked
                    onClicked: sheet.state.shareMedical()
                }
                Repeater {
                    model: sheet.state.medicalShares
                    delegate: DossierListRow {
                        required property string shareId
                        required property string title
                        required property string subtitle
                        required property bool canRevoke
                        rowKey: "personal-disclosure-out-" + shareId
                        heading: title
                        detail: subtitle
                        locked: sheet.locked
                        actionShown: canRevoke
                        actionIcon: "close"
                        actionName: Copy.t("revoke")
                        actionKey: "personal-disclosure-revoke-" + shareId
                        onAction: sheet.state.revokeShare(shareId)
                    }
                }
            }

            DossierSection {
                objectName: "personal-section-credentials"
                visible: sheet.state.credentialsShown
                icon: "badge"
                title: Copy.t("proCreds")
                blurb: Copy.t("proCredBlurb")

                InlineError {
                    objectName: "personal-credentials-error"
                    Layout.fillWidth: true
                    visible: sheet.state.credentialsError !== ""
                    text: sheet.state.credentialsError
                }
                Repeater {
                    model: sheet.state.credentials
                    delegate: DossierListRow {
                        required property string itemId
                        required property string title
                        required property string subtitle
                        rowKey: "personal-credential-" + itemId
                        heading: title
                        detail: subtitle
                        locked: !sheet.state.canAddCredential
                        actionKey: "personal-credential-delete-" + itemId
                        onAction: sheet.state.askDelete("credential", itemId)
                    }
                }
                PelarButton {
                    objectName: "personal-credential-add"
                    variant: "text"
                    iconName: "add"
                    text: Copy.t("addProCred")
                    enabled: sheet.state.canAddCredential
                    onClicked: {
                        sheet.state.resetCredentialDialog()
                        credentialDialog.open()
                    }
                }
            }

            DossierSection {
                objectName: "personal-section-emergency"
                icon: "warning"
                title: Copy.t("iceAndIns")
                blurb: Copy.t("iceOnlyYou")

                Repeater {
                    model: sheet.state.ice
                    delegate: DossierListRow {
                        required property string itemId
                        required property string title
                        required property string subtitle
                        rowKey: "personal-ice-" + itemId
                        heading: title
                        detail: subtitle
                        locked: sheet.locked
                        actionKey: "personal-ice-delete-" + itemId
                        onAction: sheet.state.askDelete("ice", itemId)
                    }
                }
                PelarButton {
                    objectName: "personal-ice-add"
                    variant: "text"
                    iconName: "add"
                    text: Copy.t("addIce")
                    enabled: !sheet.locked
                    onClicked: iceDialog.open()
                }
                Repeater {
                    model: sheet.state.insurance
                    delegate: DossierListRow {
                        required property string itemId
                        required property string title
                        required property string subtitle
                        rowKey: "personal-insurance-" + itemId
                        heading: title
                        detail: subtitle
                        locked: sheet.locked
                        actionKey: "personal-insurance-delete-" + itemId
                        onAction: sheet.state.askDelete("insurance", itemId)
                    }
                }
                PelarButton {
                    objectName: "personal-insurance-add"
                    variant: "text"
                    iconName: "add"
                    text: Copy.t("addInsurance")
                    enabled: !sheet.locked
                    onClicked: insuranceDialog.open()
                }
            }
        }
    }

    PersonalDraftDialog {
        id: iceDialog
        objectName: "personal-ice-dialog"
        title: Copy.t("ice")
        fields: [
            {key: "name", label: Copy.t("diveName"), initial: "", hints: Qt.ImhNone},
            {key: "phone", label: Copy.t("phone"), initial: "", hints: Qt.ImhDialableCharactersOnly},
            {key: "email", label: Copy.t("accountEmail"), initial: "", hints: Qt.ImhEmailCharactersOnly}
        ]
        onSaved: values => sheet.state.addIce(values.name, values.phone, values.email)
    }
    PersonalDraftDialog {
        id: insuranceDialog
        objectName: "personal-insurance-dialog"
        title: Copy.t("insurance")
        fields: [
            {key: "company", label: Copy.t("insuranceCompany"), initial: "DAN", hints: Qt.ImhNone},
            {key: "number", label: Copy.t("policyNumber"), initial: "", hints: Qt.ImhNone},
            {key: "phone", label: Copy.t("phone"), initial: "", hints: Qt.ImhDialableCharactersOnly}
        ]
        onSaved: values => sheet.state.addInsurance(values.company, values.number, values.phone)
    }
    CredentialDraftDialog {
        id: credentialDialog
        agencyField: sheet.state.credentialAgencyField
        onSaved: (role, memberId) => sheet.state.addCredential(role, memberId)
    }
    RootDialog {
        objectName: "personal-delete-dialog"
        shown: sheet.state.pendingDeleteName !== ""
        title: Copy.t("deleteMediaQ")
        body: Copy.t("deleteNamedGone", {name: sheet.state.pendingDeleteName})
        primaryText: Copy.t("delete")
        primaryKey: "personal-delete-confirm"
        secondaryText: Copy.t("cancel")
        secondaryKey: "personal-delete-cancel"
        onPrimary: sheet.state.confirmDelete()
        onSecondary: sheet.state.cancelDelete()
    }
}
