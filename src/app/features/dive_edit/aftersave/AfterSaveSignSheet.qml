import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// After a save: whether to ask this linked person to sign the dive. Only the ask button
// answers yes, "not now" answers no; Escape answers nothing, which ends the questions.
Rectangle {
    id: sheet
    objectName: "dive-rirodur-dialog"
    property NavigatorRoute route: null
    property string personName: ""
    property string avatarMediaId: ""

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    focus: true
    Keys.onEscapePressed: sheet.route.close()

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: parent.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceM
        Label {
            textFormat: Text.PlainText
            text: Copy.t("diveAskSign")
            font: AppTheme.titleMedium
            color: AppTheme.surfaces.textStrong
        }
        RowLayout {
            spacing: AppTheme.spaceM
            Layout.fillWidth: true
            PersonAvatar {
                objectName: "dive-rirodur-avatar"
                name: sheet.personName
                radius: 20
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Copy.t("askSignConfirm", {name: sheet.personName})
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.surfaces.textStrong
            }
        }
        RowLayout {
            Layout.fillWidth: true
            PelarButton {
                objectName: "dive-rirodur-later"
                variant: "text"
                text: Copy.t("notNow")
                onClicked: sheet.route.close(false)
            }
            Item { Layout.fillWidth: true }
            PelarButton {
                objectName: "dive-rirodur-ask"
                variant: "filled"
                focus: true
                text: Copy.t("diveAskSign")
                onClicked: sheet.route.close(true)
            }
        }
    }
}
