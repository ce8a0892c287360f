import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Asks whether two buddy cards are one person, and which name the merged card keeps.
DialogFrame {
    id: dialog
    objectName: "buddy-merge-dialog-" + state.sourceId
    property NavigatorRoute route: null
    required property BuddyMergeDialogState state

    title: Copy.t("buddyMergeTitle")
    Keys.onEscapePressed: if (route) route.dismiss()

    RowLayout {
        Layout.fillWidth: true
        spacing: AppTheme.spaceS
        PersonAvatar { name: dialog.state.sourceName; radius: 18 }
        LineIcon { name: "chevronRight"; size: AppTheme.iconMedium; color: AppTheme.surfaces.textMuted }
        PersonAvatar { name: dialog.state.targetName; radius: 18 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            PelarText {
                Layout.fillWidth: true
                text: dialog.state.targetName
                font: AppTheme.strongFont
                elide: Text.ElideRight
            }
            PelarText {
                Layout.fillWidth: true
                visible: text !== ""
                text: dialog.state.accountLine
                role: "caption"
                color: AppTheme.surfaces.textMuted
            }
        }
    }
    PelarText {
        Layout.fillWidth: true
        text: dialog.state.body
        wrapMode: Text.Wrap
    }
    PelarText {
        Layout.fillWidth: true
        text: dialog.state.reason
        color: AppTheme.surfaces.textMuted
        wrapMode: Text.Wrap
    }
    PelarTextField {
        objectName: "buddy-merge-name"
        Layout.fillWidth: true
        focus: true
        label: Copy.t("buddyMergeKeepName")
        placeholderText: label
        Accessible.name: Copy.t("buddyMergeKeepName")
        text: dialog.state.keptName
        onTextEdited: dialog.state.keptName = text
    }

    buttons: [
        PelarButton {
            objectName: "buddy-merge-later"
            variant: "text"
            text: Copy.t("buddyMergeLater")
            onClicked: dialog.route.close("later")
        },
        PelarButton {
            objectName: "buddy-merge-no"
            variant: "text"
            text: Copy.t("buddyMergeNo")
            onClicked: dialog.route.close("dismiss")
        },
        PelarButton {
            objectName: "buddy-merge-yes"
            text: Copy.t("buddyMergeYes")
            onClicked: dialog.route.close("merge:" + dialog.state.keptName)
        }
    ]
}
