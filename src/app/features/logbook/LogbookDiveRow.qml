import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One dive of the logbook: the trip or category badge, the title, the when line, the
// running line and the trailing actions, on the dive's photo when it has one; the accent
// on the left edge. The actions leave by `action` with their name ("open", "profile",
// "heart", "route", "share", "send", "print", "view", "edit", "delete").
Item {
    id: tile
    required property var row
    property bool current: false
    property bool compact: false
    property int gap: 8
    // Whether the screens behind these actions exist.
    property bool offersProfile: false
    property bool offersDelete: false
    // Whether this dive offers printing.
    property bool printable: false
    // Whether the story card can be opened from here.
    property bool offersStory: false
    signal tapped()
    signal badgeTapped(string label)
    signal action(string name)

    readonly property bool selected: current || !!row.active
    readonly property string diveId: row.dive_id
    readonly property bool own: !row.shared
    readonly property color primaryText: frame.primaryText
    readonly property color secondaryText: frame.secondaryText

    objectName: tile.row.row_key
    implicitHeight: body.implicitHeight + gap
    // The list hands its focus to the row the arrows choose, so that a screen reader says it.
    readonly property bool takesRowFocus: true
    Accessible.role: Accessible.ListItem
    Accessible.name: tile.row.spoken
    Accessible.description: Copy.t("logbookRowKeys")
    Accessible.focusable: true
    Accessible.selectable: true
    Accessible.selected: tile.current
    Accessible.onPressAction: tile.tapped()

    // The entries of the compact layout's menu, in their order; made when it opens. The
    // wide layout's buttons carry the same keys only while they show.
    function menuEntries() {
        const out = []
        const id = tile.diveId
        if (!tile.own) out.push({ value: "view", key: "logbook-view-" + id, label: "viewDive", icon: "view" })
        if (tile.row.can_route)
            out.push({ value: "route", key: "logbook-route-" + id, label: "directions", icon: "directions" })
        if (tile.offersStory)
            out.push({ value: "share", key: "logbook-story-dive-" + id, label: "storyCard", icon: "image" })
        if (tile.own) out.push({ value: "send", key: "logbook-send-" + id, label: "sendToBuddy", icon: "send" })
        if (tile.printable) out.push({ value: "print", key: "logbook-print-dive-" + id, label: "printDive", icon: "print" })
        if (tile.own && tile.row.locked) {
            out.push({ value: "view", key: "logbook-view-" + id, label: "viewDive", icon: "view" })
            out.push({ value: "locked", key: "logbook-locked-" + id, label: "locked", icon: "lock", disabled: true })
        } else if (tile.own) {
            out.push({ value: "edit", key: "logbook-edit-" + id, label: "edit", icon: "edit" })
            if (tile.offersDelete)
                out.push({ value: "delete", key: "logbook-delete-" + id, label: "delete", icon: "delete" })
        }
        return out
    }

    LogbookPhotoFrame {
        id: frame
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: body.implicitHeight
        photoUrl: tile.row.photo_url
        selected: tile.selected
        accent: tile.row.has_accent ? tile.row.accent : "transparent"
    }
    Rectangle {
        anchors.fill: frame
        radius: 14
        visible: tile.selected
        color: Qt.alpha(AppTheme.surfaces.accent, 0.10)
    }
    Rectangle {
        visible: tile.row.has_accent
        anchors { left: frame.left; top: frame.top; bottom: frame.bottom }
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        width: 4
        radius: 2
        color: tile.row.accent
    }
    Rectangle {
        anchors.fill: frame
        radius: 14
        color: "transparent"
        border.width: tile.current ? 2 : 0
        border.color: AppTheme.surfaces.accent
    }

    MouseArea {
        anchors.fill: frame
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }

    component RowAction: PelarButton {
        required property string name
        property string tip: ""
        variant: "text"
        text: ""
        implicitHeight: 32
        leftPadding: 6
        rightPadding: 6
        focusPolicy: Qt.NoFocus
        ink: tile.secondaryText
        Accessible.name: tip
        ToolTip.visible: hovered && tip !== ""
        ToolTip.text: tip
        onClicked: tile.action(name)
    }

    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top }
        anchors.leftMargin: AppTheme.spaceM
        anchors.rightMargin: AppTheme.spaceS
        spacing: 4

        Item { Layout.preferredHeight: AppTheme.spaceS - 4 }

        AbstractButton {
            id: badge
            // The interface's own press of a Qt Quick button clicks nothing.
            Accessible.onPressAction: if (enabled) clicked()
            objectName: tile.row.badge_key
            visible: tile.row.badge_key !== ""
            Layout.maximumWidth: 240
            readonly property string label: tile.row.badge_text + (tile.row.header_count !== "" ? " · " + tile.row.header_count : "")
            Layout.preferredWidth: Math.min(240, badge.implicitContentWidth)
            Layout.preferredHeight: 20
            focusPolicy: Qt.NoFocus
            Accessible.name: badge.label
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            background: Rectangle {
                radius: 10
                color: Qt.alpha(tile.row.accent, 0.16)
                border.color: badge.visualFocus ? AppTheme.surfaces.accent : Qt.alpha(tile.row.accent, 0.55)
                border.width: badge.visualFocus ? AppTheme.focusRing : 1
            }
            contentItem: Text {
                textFormat: Text.PlainText
                leftPadding: 8
                rightPadding: 8
                verticalAlignment: Text.AlignVCenter
                text: badge.label
                elide: Text.ElideRight
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: tile.primaryText
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: Qt.PointingHandCursor
            }
            onClicked: tile.badgeTapped(tile.row.badge_text)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceM
            // With a profile it opens the viewer; without one it shows the dive on the globe.
            AbstractButton {
                id: profileButton
                // The interface's own press of a Qt Quick button clicks nothing.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: "logbook-profile-" + tile.diveId
                readonly property string tip: tile.row.has_profile ? Copy.t("diveProfile") : tile.row.title
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                Accessible.name: tip
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle {
                    radius: 18
                    color: Qt.alpha(AppTheme.surfaces.accent, tile.selected ? 0.28 : 0.16)
                    border.width: profileButton.visualFocus ? AppTheme.focusRing : 0
                    border.color: AppTheme.surfaces.accent
                }
                contentItem: Item {
                    LineIcon {
                        anchors.centerIn: parent
                        name: tile.row.has_profile ? "profile" : "diver"
                        size: 20
                        color: AppTheme.surfaces.accent
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: Qt.PointingHandCursor
                }
                onClicked: tile.action("profile")
                ToolTip.visible: hovered && tile.row.has_profile && tile.offersProfile
                ToolTip.text: tip
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PelarText {
                    Layout.fillWidth: true
                    role: "heading"
                    text: tile.row.title
                    color: tile.primaryText
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                PelarText {
                    objectName: "logbook-dive-when-" + tile.diveId
                    Layout.fillWidth: true
                    role: "caption"
                    text: tile.row.when_line
                    color: tile.secondaryText
                    maximumLineCount: tile.compact || tile.row.shared_by !== "" ? 2 : 1
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "logbook-dive-shared-by-" + tile.diveId
                    visible: tile.row.shared_by !== ""
                    Layout.fillWidth: true
                    text: tile.row.shared_by
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: tile.secondaryText
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "logbook-dive-running-" + tile.diveId
                    visible: !tile.compact
                    Layout.fillWidth: true
                    text: tile.row.meta_line
                    font.pixelSize: 12
                    color: tile.secondaryText
                    elide: Text.ElideRight
                }
            }

            // Only a buddy's dive can be hearted; an own dive shows its count.
            RowAction {
                objectName: "logbook-heart-" + tile.diveId
                name: "heart"
                tip: tile.row.heart_tip
                enabled: !tile.own
                lineIcon: tile.row.heart_filled ? "heartFilled" : "heart"
                ink: tile.row.heart_filled ? tile.row.heart_ink : tile.secondaryText
            }
            LineIcon {
                objectName: "logbook-pending-" + tile.diveId
                visible: tile.row.pending
                name: "cloudUp"
                size: 20
                color: tile.secondaryText
                ToolTip.visible: pendingHover.hovered
                ToolTip.text: Copy.t("offlinePending")
                HoverHandler { id: pendingHover }
            }
            LineIcon {
                objectName: "logbook-validated-" + tile.diveId
                visible: tile.row.validated
                name: "verified"
                size: 20
                color: AppTheme.surfaces.accent
                ToolTip.visible: validatedHover.hovered
                ToolTip.text: tile.row.validated_tip
                HoverHandler { id: validatedHover }
            }
            PersonAvatarStack {
                objectName: "logbook-dive-buddy-" + tile.diveId
                visible: people.length > 0
                people: tile.row.buddies
                Layout.rightMargin: people.length > 0 ? 4 : 0
            }

            PelarButton {
                id: moreButton
                objectName: "logbook-more-" + tile.diveId
                visible: tile.compact
                variant: "text"
                text: ""
                lineIcon: "moreVert"
                implicitWidth: 36
                implicitHeight: 40
                leftPadding: 0
                rightPadding: 0
                focusPolicy: Qt.NoFocus
                ink: tile.secondaryText
                Accessible.name: Copy.gen.navMore
                ToolTip.visible: hovered
                ToolTip.text: Copy.gen.navMore
                onClicked: {
                    moreMenu.entries = tile.menuEntries()
                    moreMenu.popupBelow(moreButton, false)
                }
                PelarMenu {
                    id: moreMenu
                    property var entries: []
                    Repeater {
                        model: moreMenu.entries
                        PelarMenuItem {
                            required property var modelData
                            objectName: modelData.key
                            enabled: !modelData.disabled
                            text: Copy.t(modelData.label)
                            lineIcon: modelData.icon || ""
                            onTriggered: if (modelData.value !== "locked") tile.action(modelData.value)
                        }
                    }
                }
            }

            RowAction {
                objectName: tile.compact ? "" : "logbook-route-" + tile.diveId
                visible: !tile.compact && tile.row.can_route
                name: "route"
                tip: Copy.t("directions")
                lineIcon: "directions"
            }
            RowAction {
                objectName: tile.compact ? "" : "logbook-story-dive-" + tile.diveId
                visible: !tile.compact && tile.offersStory
                name: "share"
                tip: Copy.t("storyCardTooltip")
                lineIcon: "image"
            }
            RowAction {
                objectName: tile.compact ? "" : "logbook-send-" + tile.diveId
                visible: !tile.compact && tile.own
                name: "send"
                tip: Copy.t("sendToBuddyTip")
                lineIcon: "send"
            }
            RowAction {
                objectName: tile.compact ? "" : "logbook-print-dive-" + tile.diveId
                visible: !tile.compact && tile.printable
                name: "print"
                tip: Copy.t("printDive")
                lineIcon: "print"
            }
            RowAction {
                objectName: tile.compact ? "" : "logbook-view-" + tile.diveId
                visible: !tile.compact && (!tile.own || tile.row.locked)
                name: "view"
                tip: Copy.t("viewDive")
                lineIcon: "view"
            }
            LineIcon {
                objectName: tile.compact ? "" : "logbook-locked-" + tile.diveId
                visible: !tile.compact && tile.own && tile.row.locked
                name: "lock"
                size: 18
                color: tile.secondaryText
                Accessible.ignored: false
                Accessible.role: Accessible.StaticText
                Accessible.name: Copy.t("locked")
            }
            RowAction {
                objectName: tile.compact ? "" : "logbook-edit-" + tile.diveId
                visible: !tile.compact && tile.own && !tile.row.locked
                name: "edit"
                tip: Copy.t("edit")
                lineIcon: "edit"
            }
            RowAction {
                objectName: tile.compact ? "" : "logbook-delete-" + tile.diveId
                visible: !tile.compact && tile.own && !tile.row.locked && tile.offersDelete
                name: "delete"
                tip: Copy.t("delete")
                lineIcon: "delete"
            }
        }
        Item { Layout.preferredHeight: AppTheme.spaceS - 4 }
    }
}
