import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// To whom and for how long the medical details may be shown. Sending checks the address
// and asks once more before the sheet closes with the share's draft.
Rectangle {
    id: sheet
    objectName: "personal-medical-share-body"
    property NavigatorRoute route: null
    required property MedicalShareSheetState state

    readonly property var audiences: [
        {value: "doctor", text: Copy.t("doctor")},
        {value: "instructor", text: Copy.t("validationInstructorLabel")},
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

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceM

        RowLayout {
            Layout.fillWidth: true
            PelarText {
                Layout.fillWidth: true
                role: "title"
                text: Copy.t("shareMedical")
            }
            PelarSheetCloseButton {
                objectName: "personal-medical-share-close"
                route: sheet.route
            }
        }
        PelarText {
            Layout.fillWidth: true
            role: "caption"
            text: Copy.t("medicalShareBlurb")
            wrapMode: Text.Wrap
        }
        ShareChoiceRow {
            fieldKey: "personal-medical-share-audience"
            label: Copy.t("shareWith")
            choices: sheet.audiences
            value: sheet.state.audience
            onChosen: v => sheet.state.audience = v
        }
        PelarTextField {
            objectName: "personal-medical-share-email"
            Layout.fillWidth: true
            focus: true
            label: Copy.t("accountEmail")
            placeholderText: label
            inputMethodHints: Qt.ImhEmailCharactersOnly
            text: sheet.state.email
            Accessible.name: label
            onTextEdited: sheet.state.email = text
        }
        ShareChoiceRow {
            fieldKey: "personal-medical-share-days"
            label: Copy.t("valid")
            choices: sheet.dayChoices
            value: String(sheet.state.days)
            onChosen: v => sheet.state.days = Number(v)
        }
        PelarButton {
            objectName: "personal-medical-share-send"
            Layout.fillWidth: true
            variant: "filled"
            lineIcon: "send"
            text: Copy.t("share")
            onClicked: sheet.state.send()
        }
    }

    RootDialog {
        objectName: "personal-medical-share-confirm"
        shown: sheet.state.confirmEmail !== ""
        title: Copy.t("shareConfirmTitle")
        body: Copy.t("shareConfirmBody", {email: sheet.state.confirmEmail})
        primaryText: Copy.t("share")
        primaryKey: "personal-medical-share-confirm-send"
        secondaryText: Copy.t("cancel")
        secondaryKey: "personal-medical-share-confirm-cancel"
        onPrimary: sheet.state.confirm()
        onSecondary: sheet.state.cancelConfirm()
    }
}
