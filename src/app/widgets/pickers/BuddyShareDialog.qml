import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Chooses the linked buddies a dive is sent to; closes with their ids in tick order.
DialogFrame {
    id: dialog
    objectName: "dive-share-buddy-dialog"
    property NavigatorRoute route: null
    required property BuddySharePickerState picker

    title: Copy.t("sendDiveToBuddy")

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.bottomMargin: AppTheme.spaceM - AppTheme.spaceS
        text: Copy.t("sendDiveToBuddyBody")
        color: AppTheme.surfaces.textStrong
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }
    Repeater {
        model: dialog.picker.rows
        PelarCheckBox {
            required property string peerUserId
            required property string name
            required property bool ticked
            required property int index
            objectName: "share-target-" + peerUserId
            Layout.fillWidth: true
            focus: index === 0
            checked: ticked
            text: name
            onToggled: dialog.picker.setTicked(peerUserId, checked)
        }
    }
    PelarSwitch {
        id: askSwitch
        objectName: "share-ask-after-save"
        Layout.fillWidth: true
        visible: dialog.picker.afterSave
        checked: dialog.picker.askAfterSave
        text: Copy.t("askSendDiveAfterSave")
        contentItem: Column {
            rightPadding: askSwitch.indicator.width + askSwitch.spacing
            spacing: 2
            Text {
                textFormat: Text.PlainText
                text: Copy.t("askSendDiveAfterSave")
                color: AppTheme.colors.text
                font: AppTheme.bodyMedium
                width: askSwitch.availableWidth - askSwitch.indicator.width - askSwitch.spacing
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                text: Copy.t("askSendDiveAfterSaveSub")
                color: AppTheme.surfaces.textMuted
                font: AppTheme.bodySmall
                width: askSwitch.availableWidth - askSwitch.indicator.width - askSwitch.spacing
                wrapMode: Text.Wrap
            }
        }
        onToggled: dialog.picker.askAfterSave = checked
    }

    buttons: [
        PelarButton {
            objectName: "share-targets-skip"
            variant: "text"
            text: Copy.t("skipForNow")
            onClicked: dialog.route.close()
        },
        PelarButton {
            objectName: "share-targets-send"
            variant: "filled"
            text: Copy.t("sendToBuddy")
            enabled: dialog.picker.canSend
            onClicked: dialog.route.close(dialog.picker.selectedIds())
        }
    ]
}
