pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Which certifications to show, to whom and for how long. Sending checks the address and
// asks once more before the sheet closes with the share's draft.
Rectangle {
    id: sheet
    objectName: "personal-disclosure-body"
    property NavigatorRoute route: null
    required property DisclosureSheetState state

    readonly property var audiences: [
        {value: "instructor", text: Copy.t("validationInstructorLabel")},
        {value: "divemaster", text: Copy.t("validationDmLabel")},
        {value: "school", text: Copy.t("school")}
    ]

    readonly property var dayChoices: [
        {value: "7", text: Copy.t("days7")},
        {value: "14", text: Copy.t("days14")},
        {value: "30", text: Copy.t("days30")},
        {value: "90", text: Copy.t("days90")}
    ]

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL

    Connections {
        target: sheet.state
        function onCloseRequested() { if (sheet.route) sheet.route.close(true) }
    }

    PelarFlickable {
        id: scroll
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL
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
                    text: Copy.t("shareCert")
                }
                PelarSheetCloseButton {
                    objectName: "personal-disclosure-close"
                    route: sheet.route
                }
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                text: Copy.t("certShareBlurb")
                wrapMode: Text.Wrap
            }
            ShareChoiceRow {
                fieldKey: "personal-disclosure-audience"
                label: Copy.t("shareWith")
                choices: sheet.audiences
                value: sheet.state.audience
                onChosen: v => sheet.state.audience = v
            }
            PelarText {
                visible: sheet.state.picks.count > 0
                role: "strong"
                text: Copy.t("shareFromLogbook")
            }
            Repeater {
                model: sheet.state.picks
                delegate: DossierListRow {
                    id: pickRow
                    required property string pickId
                    required property string name
                    // The row's own line, set by the model.
                    required detail
                    rowKey: "personal-disclosure-pick-" + pickRow.pickId
                    heading: pickRow.name
                    tappable: true
                    actionShown: false
                    onTapped: sheet.state.pick(pickRow.pickId)
                }
            }
            PelarTextField {
                objectName: "personal-disclosure-email"
                Layout.fillWidth: true
                label: Copy.t("accountEmail")
                placeholderText: label
                inputMethodHints: Qt.ImhEmailCharactersOnly
                text: sheet.state.email
                Accessible.name: label
                onTextEdited: sheet.state.email = text
            }
            ShareChoiceRow {
                fieldKey: "personal-disclosure-days"
                label: Copy.t("valid")
                choices: sheet.dayChoices
                value: String(sheet.state.days)
                onChosen: v => sheet.state.days = Number(v)
            }
            PelarText {
                role: "strong"
                text: Copy.t("certs")
            }
            Repeater {
                model: sheet.state.certs
                delegate: PelarCheckBox {
                    id: certBox
                    required property string certId
                    required property string title
                    required property bool ticked
                    objectName: "personal-disclosure-cert-" + certBox.certId
                    Layout.fillWidth: true
                    text: certBox.title
                    checked: certBox.ticked
                    onToggled: sheet.state.toggle(certBox.certId)
                }
            }
            PelarButton {
                objectName: "personal-disclosure-send"
                Layout.fillWidth: true
                variant: "filled"
                lineIcon: "send"
                text: Copy.t("share")
                onClicked: sheet.state.send()
            }
        }
    }

    RootDialog {
        objectName: "personal-disclosure-confirm"
        shown: sheet.state.confirmEmail !== ""
        title: Copy.t("shareConfirmTitle")
        body: Copy.t("shareConfirmBody", {email: sheet.state.confirmEmail})
        primaryText: Copy.t("share")
        primaryKey: "personal-disclosure-confirm-send"
        secondaryText: Copy.t("cancel")
        secondaryKey: "personal-disclosure-confirm-cancel"
        onPrimary: sheet.state.confirm()
        onSecondary: sheet.state.cancelConfirm()
    }
}
