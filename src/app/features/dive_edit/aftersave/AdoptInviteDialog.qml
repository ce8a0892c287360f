import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The invitation for linked buddies to copy the dive into their own logbook. Its buttons
// close it with an answer; Escape closes it without one, which ends the questions after a
// save; it never closes by a tap beside it.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    required property AdoptInviteDialogState inviteState
    readonly property bool blocked: inviteState.sending || inviteState.rowBusy

    objectName: "dive-adopt-invite-dialog"
    title: Copy.t("inviteAdoptTitle")
    focus: true
    Keys.onEscapePressed: if (!dialog.blocked) dialog.route.close()
    Connections {
        target: dialog.inviteState
        function onCloseRequested(sent) { dialog.route.close(sent) }
    }
    Component.onDestruction: inviteState.closeDialog()

    Repeater {
        model: dialog.inviteState.openRows
        delegate: Rectangle {
            required property var modelData
            objectName: "dive-adopt-pending-" + modelData.buddyId
            Layout.fillWidth: true
            implicitHeight: pendingColumn.implicitHeight + 2 * AppTheme.spaceS
            radius: AppTheme.controlRadius
            color: AppTheme.surfaces.chipFill
            border.width: AppTheme.hairline
            border.color: AppTheme.surfaces.panelBorder
            ColumnLayout {
                id: pendingColumn
                x: AppTheme.spaceS
                y: AppTheme.spaceS
                width: parent.width - 2 * AppTheme.spaceS
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: modelData.sentText
                    wrapMode: Text.Wrap
                    font: AppTheme.bodyMedium
                    color: AppTheme.surfaces.textStrong
                }
                Label {
                    textFormat: Text.PlainText
                    visible: modelData.waitText.length > 0
                    objectName: "dive-adopt-wait-" + modelData.buddyId
                    text: modelData.waitText
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    PelarButton {
                        objectName: "dive-adopt-withdraw-" + modelData.buddyId
                        variant: "text"
                        enabled: !dialog.blocked
                        text: Copy.t("adoptWithdraw")
                        onClicked: dialog.inviteState.withdrawRow(modelData.buddyId)
                    }
                    PelarButton {
                        objectName: "dive-adopt-resend-" + modelData.buddyId
                        variant: "tonal"
                        
                        busy: modelData.busy
                        enabled: !dialog.blocked && modelData.waitText.length === 0
                        text: Copy.t("adoptResend")
                        onClicked: dialog.inviteState.resendRow(modelData.buddyId)
                    }
                }
            }
        }
    }
    Repeater {
        model: dialog.inviteState.acceptedRows
        delegate: Label {
            textFormat: Text.PlainText
            required property var modelData
            objectName: "dive-adopt-accepted-" + modelData.buddyId
            Layout.fillWidth: true
            text: modelData.text
            wrapMode: Text.Wrap
            font: AppTheme.bodyMedium
            color: AppTheme.surfaces.textStrong
        }
    }
    Label {
        textFormat: Text.PlainText
        visible: dialog.inviteState.hasInvitable
        Layout.fillWidth: true
        text: dialog.inviteState.inviteText
        wrapMode: Text.Wrap
        font: AppTheme.bodyMedium
        color: AppTheme.surfaces.textStrong
    }
    Repeater {
        model: dialog.inviteState.priorRows
        delegate: Label {
            textFormat: Text.PlainText
            required property var modelData
            objectName: "dive-adopt-prior-" + modelData.buddyId
            Layout.fillWidth: true
            text: modelData.text
            wrapMode: Text.Wrap
            font: AppTheme.bodySmall
            color: AppTheme.surfaces.textMuted
        }
    }
    Label {
        textFormat: Text.PlainText
        visible: dialog.inviteState.hasInvitable
        Layout.fillWidth: true
        text: Copy.t("inviteToOwnLogBody")
        wrapMode: Text.Wrap
        font: AppTheme.bodySmall
        color: AppTheme.surfaces.textMuted
    }
    PelarCheckBox {
        visible: dialog.inviteState.hasInvitable
        objectName: "dive-adopt-allow-media"
        text: Copy.t("buddyMayCopyPhotos")
        checked: dialog.inviteState.allowMedia
        enabled: !dialog.inviteState.sending
        onToggled: dialog.inviteState.allowMedia = checked
        Keys.onReturnPressed: toggle()
    }
    Label {
        textFormat: Text.PlainText
        visible: dialog.inviteState.notice.length > 0
        objectName: "dive-adopt-notice"
        Layout.fillWidth: true
        text: dialog.inviteState.notice
        wrapMode: Text.Wrap
        font: AppTheme.bodySmall
        color: AppTheme.surfaces.accent
    }
    InlineError {
        Layout.fillWidth: true
        text: dialog.inviteState.errorText
    }
    BusyIndicator {
        visible: dialog.inviteState.sending
        objectName: "dive-adopt-invite-busy"
        running: visible
        implicitWidth: AppTheme.iconXLarge
        implicitHeight: AppTheme.iconXLarge
    }

    buttons: [
        PelarButton {
            visible: dialog.inviteState.hasInvitable
            objectName: "dive-adopt-invite-later"
            variant: "text"
            enabled: !dialog.blocked
            text: Copy.t("notNow")
            onClicked: dialog.route.close(false)
        },
        PelarButton {
            visible: dialog.inviteState.hasInvitable
            objectName: "dive-adopt-invite-send"
            variant: "filled"
            focus: dialog.inviteState.hasInvitable
            enabled: !dialog.blocked
            text: dialog.inviteState.sending ? Copy.t("busy") : Copy.t("invite")
            onClicked: dialog.inviteState.send()
        },
        PelarButton {
            visible: !dialog.inviteState.hasInvitable
            objectName: "dive-adopt-invite-close"
            variant: "filled"
            focus: !dialog.inviteState.hasInvitable
            enabled: !dialog.inviteState.rowBusy
            text: Copy.t("close")
            onClicked: dialog.route.close(false)
        }
    ]
}
