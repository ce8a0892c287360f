import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A row of the logbook's buddies tab: the merge banner, a heading, a link request, an
// invitation sent, a buddy with its link state and actions, or the empty text.
Item {
    id: item
    required property var row
    required property LogbookBuddiesTab tab
    property bool current: false
    property bool compact: false
    property int gap: 8
    property bool offersSlideshow: false
    signal slideshowTapped()
    readonly property string kind: row.kind
    readonly property bool picked: row.picked === true
    readonly property bool panelled: kind === "banner" || kind === "inbound" || kind === "outbound" || kind === "buddy"

    objectName: row.key
    implicitHeight: (kind === "heading" ? AppTheme.compactControlHeight : AppTheme.rowHeight + AppTheme.spaceS) + gap
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title
    Accessible.onPressAction: activate()

    // The compact window's overflow menu: the row's actions in the wide layout's order,
    // each under the same condition.
    function menuEntries() {
        const out = []
        const id = item.row.itemId
        if (item.row.canLink) out.push({ value: "link", key: "logbook-buddy-link-" + id, text: item.row.linkTip, icon: "send" })
        if (item.row.canRevoke)
            out.push({ value: "revoke", key: "logbook-buddy-revoke-" + id, text: Copy.t("revoke"), icon: "close" })
        if (item.row.linked && item.tab.offersMerge)
            out.push({ value: "merge", key: "logbook-buddy-merge-" + id, text: Copy.t("buddyMergeWith"), icon: "groups" })
        if (item.row.canUnlink)
            out.push({ value: "unlink", key: "logbook-buddy-unlink-" + id, text: Copy.t("unlink"), icon: "logout" })
        if (item.offersSlideshow)
            out.push({ value: "slideshow", key: "logbook-buddy-slideshow-" + id, text: Copy.t("slideshow"), icon: "slideshow" })
        if (item.row.linked && item.tab.offersChat)
            out.push({ value: "chat", key: "logbook-buddy-chat-" + id, text: Copy.t("chat"), icon: "chat" })
        if (item.tab.offersCard)
            out.push({ value: "icard", key: "logbook-buddy-icard-" + id, text: Copy.t("icardExport"), icon: "upload" })
        if (item.tab.offersEdit)
            out.push({ value: "edit", key: "logbook-buddy-edit-" + id, text: Copy.t("edit"), icon: "edit" })
        out.push({ value: "delete", key: "logbook-buddy-delete-" + id, text: Copy.t("delete"), icon: "delete" })
        return out
    }
    function act(value) {
        const id = item.row.itemId
        if (value === "link") item.tab.linkBuddy(id)
        else if (value === "revoke") item.tab.revokeInvite(id)
        else if (value === "merge") item.tab.mergeInto(id)
        else if (value === "unlink") item.tab.unlink(id)
        else if (value === "chat") item.tab.openChat(id)
        else if (value === "icard") item.tab.exportCard(id)
        else if (value === "slideshow") item.slideshowTapped()
        else if (value === "edit") item.tab.edit(id)
        else if (value === "delete") item.tab.askDelete(id)
    }

    function activate() {
        if (kind === "banner") tab.reviewMerges()
        else if (kind === "buddy") tab.open(row.itemId)
    }

    GlassPanel {
        id: panel
        visible: item.panelled
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: item.height - item.gap
        borderRadius: AppTheme.controlRadius
        color: item.picked ? Qt.alpha(AppTheme.surfaces.accent, 0.10) : AppTheme.surfaces.panelFill
    }
    Rectangle {
        anchors.fill: panel
        visible: item.panelled
        radius: AppTheme.controlRadius
        color: "transparent"
        border.width: item.current ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    MouseArea {
        anchors.fill: panel
        enabled: item.kind === "banner" || item.kind === "buddy"
        cursorShape: Qt.PointingHandCursor
        onClicked: item.activate()
    }
    PelarText {
        visible: item.kind === "heading" || item.kind === "empty"
        anchors { left: parent.left; right: parent.right; verticalCenter: panel.verticalCenter }
        anchors.leftMargin: item.kind === "empty" ? AppTheme.spaceXl : AppTheme.spaceS
        anchors.rightMargin: item.kind === "empty" ? AppTheme.spaceXl : 0
        text: item.row.title
        font: item.kind === "heading" ? AppTheme.headingFont : AppTheme.bodyMedium
        color: item.kind === "heading" ? AppTheme.surfaces.textStrong : AppTheme.surfaces.textMuted
        horizontalAlignment: item.kind === "empty" ? Text.AlignHCenter : Text.AlignLeft
        wrapMode: Text.Wrap
    }
    RowLayout {
        visible: item.panelled
        anchors.fill: panel
        anchors.leftMargin: AppTheme.spaceM
        anchors.rightMargin: AppTheme.spaceS
        spacing: AppTheme.spaceM

        LineIcon {
            visible: item.kind === "banner"
            name: "groups"
            size: AppTheme.iconLarge
            color: AppTheme.surfaces.accent
        }
        TappablePersonAvatar {
            objectName: "logbook-buddy-avatar-" + item.row.itemId
            visible: item.kind !== "banner"
            name: item.row.title
            bytes: item.row.avatar
            mediaId: item.row.avatarMediaId
            radius: AppTheme.denseFieldHeight / 2
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs / 2
            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarText {
                    Layout.fillWidth: item.kind !== "buddy"
                    Layout.maximumWidth: item.kind === "buddy" ? panel.width * 0.4 : Infinity
                    text: item.row.title
                    font: item.kind === "outbound" ? AppTheme.bodyMedium : AppTheme.strongFont
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "buddy-status-" + item.row.itemId + "-" + item.row.chipState
                    visible: item.kind === "buddy"
                    readonly property color ink: item.row.chipState === "linked" ? AppTheme.surfaces.accent
                                               : item.row.chipState === "invited" ? AppTheme.invitedInk
                                                                                  : AppTheme.surfaces.textMuted
                    implicitWidth: chip.implicitWidth + AppTheme.spaceM
                    implicitHeight: chip.implicitHeight + AppTheme.spaceXs
                    radius: AppTheme.mediumRadius
                    color: "transparent"
                    border.width: AppTheme.hairline
                    border.color: Qt.alpha(ink, 0.6)
                    PelarText {
                        id: chip
                        anchors.centerIn: parent
                        text: item.row.chipText
                        font: AppTheme.captionStrongFont
                        color: parent.ink
                    }
                }
                Item { Layout.fillWidth: item.kind === "buddy" }
            }
            PelarText {
                Layout.fillWidth: true
                visible: text !== ""
                text: item.row.subtitle
                role: "caption"
                elide: Text.ElideRight
            }
        }
        LineIcon {
            visible: item.kind === "banner"
            name: "chevronRight"
            size: AppTheme.iconMedium
        }
        PelarButton {
            objectName: "logbook-buddy-accept-" + item.row.itemId
            visible: item.kind === "inbound"
            variant: "text"
            text: Copy.t("accept")
            onClicked: item.tab.acceptInbound(item.row.itemId)
        }
        PelarButton {
            objectName: "logbook-buddy-decline-" + item.row.itemId
            visible: item.kind === "inbound"
            variant: "text"
            text: Copy.t("buddyDecline")
            onClicked: item.tab.declineInbound(item.row.itemId)
        }
        PelarButton {
            objectName: "logbook-buddy-outbound-revoke-" + item.row.itemId
            visible: item.kind === "outbound"
            variant: "text"
            text: Copy.t("revoke")
            onClicked: item.tab.revokeLoose(item.row.itemId)
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-buddy-link-" + item.row.itemId
            shown: item.kind === "buddy" && item.row.canLink
            glyph: "send"
            tip: item.row.linkTip
            onActivated: item.tab.linkBuddy(item.row.itemId)
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-buddy-revoke-" + item.row.itemId
            shown: item.kind === "buddy" && item.row.canRevoke
            glyph: "close"
            tip: Copy.t("revoke")
            onActivated: item.tab.revokeInvite(item.row.itemId)
        }
        // A linked buddy's link: merging another card into this one and unlinking, in one
        // menu behind the teal link.
        PelarButton {
            id: linkButton
            objectName: "logbook-buddy-linkmenu-" + item.row.itemId
            visible: item.kind === "buddy" && !item.compact && item.row.linked && (item.tab.offersMerge || item.row.canUnlink)
            variant: "text"
            text: ""
            lineIcon: "link"
            ink: AppTheme.surfaces.accent
            implicitWidth: AppTheme.controlHeight
            Accessible.name: Copy.t("buddyStatusLinked")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("buddyStatusLinked")
            onClicked: {
                linkMenu.entries = item.menuEntries().filter(e => e.value === "merge" || e.value === "unlink")
                linkMenu.popupBelow(linkButton, false)
            }
            PelarMenu {
                id: linkMenu
                property var entries: []
                Repeater {
                    model: linkMenu.entries
                    onItemAdded: (index, added) => added.triggered.connect(() => item.act(linkMenu.entries[index].value))
                    PelarMenuItem {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.text
                        lineIcon: modelData.icon || ""
                    }
                }
            }
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-buddy-slideshow-" + item.row.itemId
            shown: item.kind === "buddy" && item.offersSlideshow
            glyph: "slideshow"
            tip: Copy.t("slideshowBuddy")
            onActivated: item.slideshowTapped()
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-buddy-chat-" + item.row.itemId
            shown: item.kind === "buddy" && item.row.linked && item.tab.offersChat
            glyph: "chat"
            tip: Copy.t("chat")
            onActivated: item.tab.openChat(item.row.itemId)
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-buddy-icard-" + item.row.itemId
            shown: item.kind === "buddy" && item.tab.offersCard
            glyph: "upload"
            tip: Copy.t("icardExport")
            onActivated: item.tab.exportCard(item.row.itemId)
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-buddy-edit-" + item.row.itemId
            shown: item.kind === "buddy" && item.tab.offersEdit
            glyph: "edit"
            tip: Copy.t("edit")
            onActivated: item.tab.edit(item.row.itemId)
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-buddy-delete-" + item.row.itemId
            shown: item.kind === "buddy"
            glyph: "delete"
            tip: Copy.t("delete")
            onActivated: item.tab.askDelete(item.row.itemId)
        }
        PelarButton {
            id: moreButton
            objectName: "logbook-buddy-more-" + item.row.itemId
            visible: item.kind === "buddy" && item.compact
            variant: "text"
            text: ""
            lineIcon: "moreVert"
            implicitWidth: AppTheme.controlHeight
            Accessible.name: Copy.gen.navMore
            ToolTip.visible: hovered
            ToolTip.text: Copy.gen.navMore
            onClicked: {
                moreMenu.entries = item.menuEntries()
                moreMenu.popupBelow(moreButton, false)
            }
            PelarMenu {
                id: moreMenu
                property var entries: []
                Repeater {
                    model: moreMenu.entries
                    // The entries live in the menu's own scope, so the row is reached from here.
                    onItemAdded: (index, added) => added.triggered.connect(() => item.act(moreMenu.entries[index].value))
                    PelarMenuItem {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.text
                        lineIcon: modelData.icon || ""
                    }
                }
            }
        }
    }
}
