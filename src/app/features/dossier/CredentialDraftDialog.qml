import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The dialog of one professional credential: the role, the organisation (with the
// agencies as suggestions) and the member number.
Popup {
    id: dialog
    objectName: "personal-credential-dialog"
    required property SuggestFieldState agencyField
    property string role: "divemaster"
    readonly property var roleChoices: [
        {value: "divemaster", text: Copy.t("validationDmLabel")},
        {value: "instructor", text: Copy.t("validationInstructorLabel")}
    ]
    property string memberText: ""
    signal saved(string role, string memberId)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 2 * AppTheme.spaceL : AppTheme.dialogWidth, AppTheme.dialogWidth)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: null
    padding: 0
    Overlay.modal: Rectangle {
        color: AppTheme.scrim
    }
    onAboutToShow: {
        dialog.role = "divemaster"
        dialog.memberText = ""
    }

    contentItem: DialogFrame {
        title: Copy.t("occupationalData")
        contentWidth: dialog.width - 2 * AppTheme.spaceXl
        focus: true

        DossierChoiceTile {
            fieldKey: "personal-credential-role"
            icon: "badge"
            label: Copy.t("role")
            choices: dialog.roleChoices
            value: dialog.role
            onChosen: v => dialog.role = v
        }
        SuggestField {
            Layout.fillWidth: true
            model: dialog.agencyField
            fieldKey: "personal-credential-agency"
            label: Copy.t("organisation")
            iconName: "store"
            inputText: model.text
        }
        PelarTextField {
            objectName: "personal-credential-member"
            Layout.fillWidth: true
            label: Copy.t("memberId")
            placeholderText: label
            text: dialog.memberText
            Accessible.name: label
            onTextEdited: dialog.memberText = text
        }

        buttons: [
            PelarButton {
                objectName: "personal-credential-cancel"
                variant: "text"
                text: Copy.t("cancel")
                onClicked: dialog.close()
            },
            PelarButton {
                objectName: "personal-credential-save"
                variant: "filled"
                text: Copy.t("save")
                onClicked: {
                    dialog.saved(dialog.role, dialog.memberText.trim())
                    dialog.close()
                }
            }
        ]
    }
}
