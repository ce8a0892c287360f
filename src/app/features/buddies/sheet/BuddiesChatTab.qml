pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The buddies sheet's first tab: the two join-code actions, the link requests and the
// linked buddies.
ColumnLayout {
    id: tab
    required property BuddiesSheetState state
    spacing: AppTheme.spaceM

    PelarText {
        objectName: "buddies-link-moved"
        Layout.fillWidth: true
        text: Copy.t("buddiesLinkMovedHint")
        role: "muted"
        wrapMode: Text.Wrap
    }
    Flow {
        Layout.fillWidth: true
        layoutDirection: Qt.RightToLeft
        spacing: AppTheme.spaceS
        PelarButton {
            objectName: "buddy-show-qr"
            variant: "tonal"
            lineIcon: "qr"
            text: Copy.t("buddyLinkViaQr")
            enabled: !tab.state.busy && tab.state.canShowQr
            onClicked: tab.state.showQr()
        }
        PelarButton {
            objectName: "buddy-scan-qr"
            variant: "tonal"
            lineIcon: "key"
            text: Copy.t("buddyScanQr")
            enabled: !tab.state.busy
            onClicked: tab.state.scanCode()
        }
    }
    PelarText {
        Layout.fillWidth: true
        visible: tab.state.inbound.count > 0
        text: Copy.t("buddyRequestsTitle")
        font: AppTheme.headingFont
        color: AppTheme.surfaces.textStrong
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: AppTheme.spaceM
        visible: tab.state.inbound.count > 0
        enabled: !tab.state.busy
        Repeater {
            model: tab.state.inbound
            BuddyRow {
                id: inboundRow
                required property string key
                required property string itemId
                objectName: key
                Layout.fillWidth: true
                PelarButton {
                    objectName: "buddy-accept-" + inboundRow.itemId
                    variant: "text"
                    text: Copy.t("accept")
                    onClicked: () => tab.state.accept(inboundRow.itemId)
                }
                PelarButton {
                    objectName: "buddy-reject-" + inboundRow.itemId
                    variant: "text"
                    text: Copy.t("buddyDecline")
                    onClicked: () => tab.state.decline(inboundRow.itemId)
                }
            }
        }
    }
    PelarText {
        objectName: "chat-inbox-empty"
        Layout.fillWidth: true
        visible: tab.state.loadedOnce && tab.state.chatEmpty
        text: Copy.t("noChatsOrShares") + "\n\n" + Copy.t("certsIncoming") + " " + Copy.t("personalStaysYours")
        role: "muted"
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: !tab.state.chatEmpty
        spacing: AppTheme.spaceXs
        PelarText {
            Layout.fillWidth: true
            text: Copy.t("messages")
            font: AppTheme.headingFont
            Accessible.role: Accessible.Heading
            color: AppTheme.surfaces.textStrong
        }
        PelarText {
            Layout.fillWidth: true
            text: Copy.t("chatsWithLinked")
            role: "muted"
            wrapMode: Text.Wrap
        }
    }
    Repeater {
        model: tab.state.chats
        BuddyRow {
            id: chatRow
            required property string key
            required property string kind
            required property int badge
            required property var pieces
            objectName: key
            subtitlePieces: pieces
            Layout.fillWidth: true
            tappable: tab.state.opensChats
            onTapped: tab.state.openChat(chatRow.key)
            LineIcon {
                name: chatRow.kind === "share" ? "verified" : "chat"
                size: AppTheme.iconMedium
                color: chatRow.kind === "linked" ? AppTheme.surfaces.accent : AppTheme.surfaces.textMuted
            }
            PelarText {
                visible: chatRow.badge > 0
                text: chatRow.badge
                font: AppTheme.badgeFont
                color: AppTheme.surfaces.accent
            }
        }
    }
}
