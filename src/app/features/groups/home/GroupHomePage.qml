pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One group over the current screen: its card with cover, pills and figures, the
// viewer's banners, and the tabs of members, events, news and discussions.
FocusScope {
    id: page
    objectName: "group-home-page"
    property NavigatorRoute route: null
    required property GroupHomePageState state

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: backButton.forceActiveFocus()

    function tabShown(ids: list<string>, id: string): bool {
        for (let i = 0; i < ids.length; ++i)
            if (ids[i] === id) return true
        return false
    }

    Connections {
        target: page.state
        function onCardChanged() {
            if (page.state.hasCard && !page.activeFocus) backButton.forceActiveFocus()
        }
    }

    // A round button on the cover: white icon on a dark disc.
    component CoverButton: GroupRoundButton {}
    // A notice row: icon, bold text and its actions, in the secondary or error tint.
    component NoticeRow: Rectangle {
        id: notice
        property string icon: "info"
        property string text: ""
        property bool error: false
        default property alias actions: actionRow.data
        Layout.fillWidth: true
        implicitHeight: noticeFlow.implicitHeight + 2 * AppTheme.spaceM
        radius: AppTheme.mediumRadius
        color: error ? AppTheme.errorTint : AppTheme.accentTint
        Flow {
            id: noticeFlow
            x: AppTheme.spaceM
            y: AppTheme.spaceM
            width: notice.width - 2 * AppTheme.spaceM
            spacing: AppTheme.spaceS
            Row {
                spacing: AppTheme.spaceS
                width: Math.min(implicitWidth, noticeFlow.width)
                LineIcon {
                    name: notice.icon
                    size: AppTheme.iconMedium
                    color: notice.error ? AppTheme.colors.error : AppTheme.surfaces.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                PelarText {
                    role: "strong"
                    text: notice.text
                    wrapMode: Text.Wrap
                    width: Math.min(implicitWidth, noticeFlow.width - AppTheme.iconMedium - AppTheme.spaceS)
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                id: actionRow
                spacing: AppTheme.spaceS
            }
        }
    }
    // One figure of the stats row; tappable when its tab shows.
    component StatCell: Item {
        id: cell
        property string value: ""
        property string label: ""
        property string tabId: ""
        readonly property bool tappable: page.tabShown(page.state.tabIds, tabId)
        Layout.fillWidth: true
        implicitHeight: cellColumn.implicitHeight + 2 * AppTheme.spaceS
        activeFocusOnTab: tappable
        Accessible.role: Accessible.Button
        Accessible.name: label + " " + value
        Accessible.onPressAction: if (tappable) page.state.selectTab(tabId)
        Keys.onReturnPressed: if (tappable) page.state.selectTab(tabId)
        Keys.onSpacePressed: if (tappable) page.state.selectTab(tabId)
        Rectangle {
            anchors.fill: parent
            radius: AppTheme.smallRadius
            color: "transparent"
            border.width: cell.activeFocus ? AppTheme.focusRing : 0
            border.color: AppTheme.surfaces.accent
        }
        Column {
            id: cellColumn
            anchors.centerIn: parent
            PelarText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: cell.value
                role: "title"
                color: AppTheme.surfaces.accent
            }
            PelarText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: cell.label
                role: "caption"
                underline: cell.tappable
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: cell.tappable
            cursorShape: Qt.PointingHandCursor
            onClicked: page.state.selectTab(cell.tabId)
        }
    }

    AtmosphereBackdrop { anchors.fill: parent }

    OverlayGlass {
        id: glass
        objectName: "group-home-bevel"
        anchors.fill: parent

        // Without a card: back, then the spinner or the error block.
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: AppTheme.spaceXl
            visible: !page.state.hasCard || page.state.loadError !== ""
            spacing: AppTheme.spaceL
            PelarButton {
                id: bareBack
                objectName: "group-home-back"
                visible: !page.state.hasCard
                variant: "text"
                lineIcon: "close"
                text: Copy.t("back")
                onClicked: page.state.back()
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BusyRing {
                    anchors.centerIn: parent
                    running: page.state.loading
                    visible: page.state.loading
                }
                ColumnLayout {
                    objectName: "group-load-error"
                    anchors.centerIn: parent
                    width: Math.min(parent.width, AppTheme.dialogContentWidth)
                    visible: !page.state.loading && !page.state.hasCard
                    spacing: AppTheme.spaceM
                    PelarText {
                        Layout.alignment: Qt.AlignHCenter
                        role: "strong"
                        text: Copy.t("groupLoadFailed")
                    }
                    PelarText {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        visible: page.state.loadError !== ""
                        text: page.state.loadError
                        wrapMode: Text.Wrap
                        role: "muted"
                    }
                    PelarButton {
                        objectName: "group-retry"
                        Layout.alignment: Qt.AlignHCenter
                        lineIcon: "refresh"
                        text: Copy.t("retry")
                        onClicked: page.state.retry()
                    }
                }
            }
        }

        PelarFlickable {
            id: scroller
            anchors.fill: parent
            visible: page.state.hasCard && page.state.loadError === ""
            contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
            ColumnLayout {
                id: column
                x: AppTheme.spaceXl
                y: AppTheme.spaceXl
                width: scroller.width - 2 * AppTheme.spaceXl
                spacing: AppTheme.spaceM

                // Identity card.
                Rectangle {
                    objectName: "group-home-identity"
                    Layout.fillWidth: true
                    implicitHeight: identity.implicitHeight + AppTheme.spaceL
                    radius: AppTheme.panelRadius
                    color: AppTheme.colors.surface
                    border.width: AppTheme.hairline
                    border.color: AppTheme.surfaces.panelBorder
                    clip: true
                    ColumnLayout {
                        id: identity
                        width: parent.width
                        spacing: AppTheme.spaceS
                        Item {
                            objectName: "group-home-hero"
                            Layout.fillWidth: true
                            implicitHeight: 2 * AppTheme.thumbHeight + AppTheme.spaceXxl
                            Rectangle {
                                objectName: "group-home-cover"
                                width: parent.width
                                height: 2 * AppTheme.thumbHeight
                                color: MediaViews.posterFill
                                BytesThumb {
                                    objectName: "group-home-cover-picture"
                                    anchors.fill: parent
                                    visible: page.state.hasCover
                                    bytes: page.state.coverBytes
                                    radius: 0
                                    thumbWidth: width
                                    thumbHeight: height
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    gradient: Gradient {
                                        GradientStop { position: 0; color: "transparent" }
                                        GradientStop { position: 1; color: AppTheme.scrim }
                                    }
                                }
                            }
                            CoverButton {
                                id: backButton
                                objectName: "group-home-back"
                                x: AppTheme.spaceM
                                y: AppTheme.spaceM
                                glyph: "close"
                                tip: Copy.t("back")
                                onClicked: page.state.back()
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.rightMargin: AppTheme.spaceM
                                y: AppTheme.spaceM
                                spacing: AppTheme.spaceS
                                CoverButton {
                                    objectName: "group-cover"
                                    visible: page.state.canChangeCover
                                    enabled: !page.state.coverBusy
                                    glyph: "addphoto"
                                    tip: Copy.t("groupCoverChange")
                                    onClicked: page.state.changeCover()
                                }
                                CoverButton {
                                    objectName: "group-qr"
                                    visible: page.state.isAdmin
                                    glyph: "qr"
                                    tip: Copy.t("groupQrInviteTooltip")
                                    onClicked: page.state.showInviteQr()
                                }
                                CoverButton {
                                    objectName: "group-edit"
                                    visible: page.state.isAdmin && !page.state.frozen
                                    glyph: "edit"
                                    tip: Copy.t("save")
                                    onClicked: page.state.editGroup()
                                }
                            }
                            Rectangle {
                                objectName: "group-home-avatar"
                                x: AppTheme.spaceL
                                y: 2 * AppTheme.thumbHeight - height / 2
                                width: AppTheme.touchTarget + AppTheme.spaceL
                                height: width
                                radius: AppTheme.mediumRadius
                                color: AppTheme.colors.primary
                                border.width: AppTheme.focusRing
                                border.color: AppTheme.onMedia
                                PelarText {
                                    objectName: "group-home-mark"
                                    anchors.centerIn: parent
                                    visible: !page.state.hasCover
                                    text: page.state.markLetter
                                    role: "display"
                                    color: AppTheme.onMedia
                                }
                                BytesThumb {
                                    objectName: "group-home-avatar-picture"
                                    anchors.fill: parent
                                    anchors.margins: AppTheme.focusRing
                                    visible: page.state.hasCover
                                    bytes: page.state.coverBytes
                                    size: width
                                    radius: AppTheme.smallRadius
                                }
                            }
                        }
                        PelarText {
                            Layout.fillWidth: true
                            Layout.leftMargin: AppTheme.spaceL
                            Layout.rightMargin: AppTheme.spaceL
                            text: page.state.name
                            role: "display"
                            color: AppTheme.surfaces.textStrong
                            wrapMode: Text.Wrap
                        }
                        Rectangle {
                            visible: page.state.tagline !== ""
                            Layout.fillWidth: true
                            Layout.leftMargin: AppTheme.spaceL
                            Layout.rightMargin: AppTheme.spaceL
                            implicitHeight: taglineText.implicitHeight + 2 * AppTheme.spaceS
                            color: AppTheme.accentTint
                            radius: AppTheme.smallRadius
                            Rectangle {
                                width: AppTheme.focusRing
                                height: parent.height
                                color: AppTheme.surfaces.accent
                            }
                            PelarText {
                                id: taglineText
                                x: AppTheme.spaceM
                                y: AppTheme.spaceS
                                width: parent.width - 2 * AppTheme.spaceM
                                text: page.state.tagline
                                wrapMode: Text.Wrap
                            }
                        }
                        Flow {
                            Layout.fillWidth: true
                            Layout.leftMargin: AppTheme.spaceL
                            Layout.rightMargin: AppTheme.spaceL
                            spacing: AppTheme.spaceS
                            SatelliteChip {
                                objectName: "group-home-visibility"
                                clickable: false
                                
                                label: Copy.t(page.state.isPublic ? "groupPublic" : "groupPrivate")
                            }
                            SatelliteChip {
                                visible: page.state.region !== ""
                                clickable: false
                                iconName: "place"
                                label: page.state.region
                            }
                        }
                        RowLayout {
                            objectName: "group-home-stats"
                            Layout.fillWidth: true
                            Layout.leftMargin: AppTheme.spaceL
                            Layout.rightMargin: AppTheme.spaceL
                            StatCell {
                                objectName: "group-stat-members"
                                value: page.state.membersCount
                                label: Copy.t("groupMembers")
                                tabId: "members"
                            }
                            StatCell {
                                objectName: "group-stat-events"
                                value: page.state.eventsCount
                                label: Copy.t("groupEvents")
                                tabId: "events"
                            }
                            StatCell {
                                objectName: "group-stat-discussions"
                                value: page.state.discussionsCount
                                label: Copy.t("groupDiscussions")
                                tabId: "discussions"
                            }
                        }
                        Rectangle {
                            objectName: "group-home-frozen"
                            visible: page.state.frozen
                            Layout.fillWidth: true
                            Layout.leftMargin: AppTheme.spaceL
                            Layout.rightMargin: AppTheme.spaceL
                            implicitHeight: frozenText.implicitHeight + 2 * AppTheme.spaceS
                            radius: AppTheme.smallRadius
                            color: AppTheme.errorTint
                            PelarText {
                                id: frozenText
                                x: AppTheme.spaceM
                                y: AppTheme.spaceS
                                width: parent.width - 2 * AppTheme.spaceM
                                text: Copy.t("groupFrozen")
                                wrapMode: Text.Wrap
                            }
                        }
                        PelarText {
                            visible: page.state.aboutText !== ""
                            Layout.leftMargin: AppTheme.spaceL
                            text: Copy.t("groupAbout")
                            role: "fieldLabel"
                        }
                        PelarText {
                            visible: page.state.aboutText !== ""
                            Layout.fillWidth: true
                            Layout.leftMargin: AppTheme.spaceL
                            Layout.rightMargin: AppTheme.spaceL
                            text: page.state.aboutText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                        }
                    }
                }

                // The viewer's banners.
                NoticeRow {
                    objectName: "group-invite-banner"
                    visible: page.state.invited
                    icon: "at"
                    text: Copy.t("groupInvitedBanner")
                    PelarButton {
                        objectName: "group-invite-reject"
                        variant: "text"
                        text: Copy.t("reject")
                        enabled: !page.state.answeringInvite
                        onClicked: page.state.answerInvite(false)
                    }
                    PelarButton {
                        objectName: "group-invite-accept"
                        text: Copy.t("accept")
                        enabled: !page.state.answeringInvite
                        onClicked: page.state.answerInvite(true)
                    }
                }
                NoticeRow {
                    objectName: "group-suspended-banner"
                    visible: page.state.suspendedText !== ""
                    icon: "clock"
                    text: page.state.suspendedText
                }
                NoticeRow {
                    objectName: "group-muted-banner"
                    visible: page.state.mutedBanner
                    icon: "warning"
                    text: Copy.t("groupMutedBanner")
                }
                NoticeRow {
                    objectName: "group-request-pending"
                    visible: page.state.requested
                    icon: "clock"
                    text: Copy.t("groupRequestPending")
                }
                NoticeRow {
                    objectName: "group-stale-error"
                    visible: page.state.refreshError !== ""
                    error: true
                    icon: "warning"
                    text: Copy.t("groupRefreshFailed")
                    PelarButton {
                        objectName: "group-stale-retry"
                        variant: "text"
                        text: Copy.t("retry")
                        onClicked: page.state.retry()
                    }
                }

                // Tabs.
                Flickable {
                    objectName: "group-home-tabs"
                    visible: page.state.tabs.count > 0
                    Layout.fillWidth: true
                    implicitHeight: tabRow.implicitHeight
                    contentWidth: tabRow.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: tabRow
                        spacing: AppTheme.spaceXs
                        Repeater {
                            id: tabRepeater
                            model: page.state.tabs
                            delegate: SatelliteChip {
                                id: tabChip
                                required property int index
                                required property string key
                                required property string title
                                objectName: key
                                grouped: true
                                label: title
                                selected: page.state.tab === index
                                onTapped: page.state.tab = tabChip.index
                            }
                        }
                    }
                }

                NoticeRow {
                    objectName: "group-lists-error"
                    visible: page.state.listError !== ""
                    error: true
                    icon: "warning"
                    text: Copy.t("groupListsFailed")
                    PelarButton {
                        objectName: "group-lists-retry"
                        variant: "text"
                        text: Copy.t("retry")
                        onClicked: page.state.retry()
                    }
                }

                // Join requests, for an active admin.
                Rectangle {
                    objectName: "group-requests"
                    visible: page.state.isAdmin && page.state.isActive && page.state.requests.count > 0
                    Layout.fillWidth: true
                    implicitHeight: requestColumn.implicitHeight + 2 * AppTheme.spaceM
                    radius: AppTheme.mediumRadius
                    color: AppTheme.colors.surface
                    border.width: AppTheme.hairline
                    border.color: AppTheme.surfaces.panelBorder
                    ColumnLayout {
                        id: requestColumn
                        x: AppTheme.spaceM
                        y: AppTheme.spaceM
                        width: parent.width - 2 * AppTheme.spaceM
                        spacing: AppTheme.spaceS
                        PelarText {
                            objectName: "group-requests-title"
                            text: page.state.requestsTitle
                            role: "strong"
                        }
                        Repeater {
                            model: page.state.requests
                            delegate: RowLayout {
                                id: requestRow
                                required property string key
                                required property string userId
                                required property string name
                                required property string initial
                                required property bool busy
                                objectName: key
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceS
                                GroupLetterTile { letter: requestRow.initial }
                                PelarText {
                                    Layout.fillWidth: true
                                    text: requestRow.name
                                    elide: Text.ElideRight
                                }
                                PelarButton {
                                    objectName: "group-request-reject-" + requestRow.userId
                                    variant: "text"
                                    text: Copy.t("decline")
                                    enabled: !requestRow.busy
                                    onClicked: page.state.answerRequest(requestRow.userId, false)
                                }
                                PelarButton {
                                    objectName: "group-request-accept-" + requestRow.userId
                                    text: Copy.t("accept")
                                    enabled: !requestRow.busy
                                    onClicked: page.state.answerRequest(requestRow.userId, true)
                                }
                            }
                        }
                    }
                }

                // Members tab.
                ColumnLayout {
                    visible: page.state.tabId === "members"
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    SatelliteChip {
                        objectName: "group-member-invite"
                        visible: page.state.isAdmin && !page.state.frozen
                        iconName: "add"
                        label: Copy.t("groupAddMembers")
                        onTapped: page.state.addMembers()
                    }
                    BusyRing {
                        visible: page.state.listsBusy && page.state.members.count === 0
                        running: visible
                    }
                    Repeater {
                        model: page.state.members
                        delegate: GroupMemberCard {
                            homeState: page.state
                            Layout.fillWidth: true
                        }
                    }
                    // Blocked members, for an admin.
                    Rectangle {
                        objectName: "group-blocked"
                        visible: page.state.blocked.count > 0
                        Layout.fillWidth: true
                        Layout.topMargin: AppTheme.spaceM
                        implicitHeight: blockedColumn.implicitHeight + 2 * AppTheme.spaceM
                        radius: AppTheme.mediumRadius
                        color: AppTheme.colors.surface
                        border.width: AppTheme.hairline
                        border.color: AppTheme.surfaces.panelBorder
                        ColumnLayout {
                            id: blockedColumn
                            x: AppTheme.spaceM
                            y: AppTheme.spaceM
                            width: parent.width - 2 * AppTheme.spaceM
                            spacing: AppTheme.spaceS
                            PelarText {
                                objectName: "group-blocked-title"
                                text: page.state.blockedTitle
                                role: "strong"
                            }
                            Repeater {
                                model: page.state.blocked
                                delegate: RowLayout {
                                    id: blockedRow
                                    required property string key
                                    required property string userId
                                    required property string name
                                    required property string initial
                                    required property bool busy
                                    objectName: key
                                    Layout.fillWidth: true
                                    spacing: AppTheme.spaceS
                                    GroupLetterTile { letter: blockedRow.initial }
                                    PelarText {
                                        Layout.fillWidth: true
                                        text: blockedRow.name
                                        elide: Text.ElideRight
                                    }
                                    PelarButton {
                                        objectName: "group-unblock-" + blockedRow.userId
                                        variant: "text"
                                        text: Copy.t("groupUnblock")
                                        enabled: !blockedRow.busy
                                        onClicked: page.state.moderate(blockedRow.userId, "unblock")
                                    }
                                }
                            }
                        }
                    }
                    SatelliteChip {
                        objectName: "group-leave"
                        Layout.topMargin: AppTheme.spaceL
                        visible: page.state.isActive && !page.state.frozen
                        enabled: !page.state.leaving
                        label: Copy.t("groupLeave")
                        onTapped: page.state.leave()
                    }
                }

                // Events tab.
                ColumnLayout {
                    visible: page.state.tabId === "events"
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    SatelliteChip {
                        objectName: "group-event-new"
                        visible: page.state.canCreateEvent
                        iconName: "add"
                        label: Copy.t("groupNewEvent")
                        onTapped: page.state.newEvent()
                    }
                    BusyRing {
                        visible: page.state.listsBusy && page.state.events.count === 0
                        running: visible
                    }
                    PelarText {
                        objectName: "group-events-empty"
                        visible: !page.state.listsBusy && page.state.events.count === 0
                        text: page.state.noEventsText
                        role: "muted"
                    }
                    Repeater {
                        model: page.state.events
                        delegate: GroupEventCard {
                            homeState: page.state
                            Layout.fillWidth: true
                        }
                    }
                }

                // News and discussions tabs.
                ColumnLayout {
                    visible: page.state.tabId === "news" || page.state.tabId === "discussions"
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    SatelliteChip {
                        objectName: "group-news-new"
                        visible: page.state.tabId === "news" && page.state.isAdmin && !page.state.frozen
                        iconName: "add"
                        label: Copy.t("groupNewNews")
                        onTapped: page.state.newPost("news")
                    }
                    SatelliteChip {
                        objectName: "group-discussion-new"
                        visible: page.state.tabId === "discussions" && page.state.canWrite && !page.state.frozen
                        iconName: "add"
                        label: Copy.t("groupNewDiscussion")
                        onTapped: page.state.newPost("discussion")
                    }
                    BusyRing {
                        visible: page.state.listsBusy && page.state.posts.count === 0
                        running: visible
                    }
                    Repeater {
                        model: page.state.posts
                        delegate: GroupPostCard {
                            homeState: page.state
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
}
