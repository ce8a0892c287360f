import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One member: initial, name, role and state tags, and for an admin the role change and
// the moderation: mute, suspend and block.
Rectangle {
    id: card
    required property GroupHomePageState homeState
    required property string key
    required property string userId
    required property string name
    required property string initial
    required property bool isAdmin
    required property bool isSelf
    required property bool muted
    required property bool suspended
    required property bool canRole
    required property string roleLabel
    required property bool roleEnabled
    required property bool canModerate
    required property bool busy
    required property bool canChat

    objectName: key
    implicitHeight: row.implicitHeight + 2 * AppTheme.spaceM
    radius: AppTheme.mediumRadius
    color: AppTheme.colors.surface
    border.width: AppTheme.hairline
    border.color: AppTheme.surfaces.panelBorder

    RowLayout {
        id: row
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: card.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS
        GroupLetterTile { letter: card.initial }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs
            PelarText {
                Layout.fillWidth: true
                text: card.name
                role: "strong"
                elide: Text.ElideRight
            }
            Flow {
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                SatelliteChip {
                    visible: card.isAdmin
                    clickable: false
                    grouped: true
                    label: Copy.t("groupAdmin")
                }
                SatelliteChip {
                    objectName: "group-member-muted-" + card.userId
                    visible: card.muted
                    clickable: false
                    grouped: true
                    label: Copy.t("groupTagMuted")
                }
                SatelliteChip {
                    objectName: "group-member-suspended-" + card.userId
                    visible: card.suspended
                    clickable: false
                    grouped: true
                    label: Copy.t("groupTagSuspended")
                }
            }
        }
        PelarButton {
            objectName: "group-member-chat-" + card.userId
            visible: card.canChat
            variant: "text"
            lineIcon: "chat"
            text: ""
            Accessible.name: Copy.t("chat")
            onClicked: card.homeState.openMemberChat(card.userId)
        }
        PelarButton {
            objectName: "group-member-mute-" + card.userId
            visible: card.canModerate
            enabled: !card.busy
            variant: "outlined"
            text: Copy.t(card.muted ? "groupUnmute" : "groupMute")
            onClicked: card.homeState.moderate(card.userId, card.muted ? "unmute" : "mute")
        }
        PelarButton {
            objectName: "group-member-" + (card.suspended ? "unsuspend-" : "suspend-") + card.userId
            visible: card.canModerate
            enabled: !card.busy
            variant: "outlined"
            text: Copy.t(card.suspended ? "groupUnsuspend" : "groupSuspend")
            onClicked: card.homeState.moderate(card.userId, card.suspended ? "unsuspend" : "suspend")
        }
        PelarButton {
            objectName: "group-member-block-" + card.userId
            visible: card.canModerate
            enabled: !card.busy
            variant: "text"
            ink: AppTheme.colors.error
            text: Copy.t("groupBlock")
            onClicked: card.homeState.moderate(card.userId, "block")
        }
        PelarButton {
            objectName: "group-member-role-" + card.userId
            visible: card.canRole
            enabled: card.roleEnabled
            variant: "text"
            text: card.roleLabel
            onClicked: card.homeState.setRole(card.userId, !card.isAdmin)
        }
    }
}
