import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A row of a groups tab: a section label, an invitation with its answers, a request
// waiting, a group of the diver's, the empty text, or the link to create or discover more.
// In the logbook its list moves the keyboard from row to row; elsewhere a group's row takes
// the focus itself and opens on Return or Space.
Item {
    id: item
    required property var row
    required property GroupsTabState tab
    property bool current: false
    property int gap: 8
    readonly property string kind: row.kind
    readonly property bool panelled: kind === "groupInvite" || kind === "groupRequest" || kind === "groupActive"
    // A group with a cover sits on its picture, darkened so its texts stay legible.
    readonly property bool onPhoto: panelled && photoFrame.hasPhoto

    signal tapped()

    objectName: row.key
    implicitHeight: (panelled ? AppTheme.rowHeight + AppTheme.spaceS : AppTheme.compactControlHeight) + gap
    activeFocusOnTab: !tab.inLogbook && kind === "groupActive"
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title
    Accessible.onPressAction: item.tapped()
    Keys.onReturnPressed: item.tapped()
    Keys.onEnterPressed: item.tapped()
    Keys.onSpacePressed: item.tapped()

    GlassPanel {
        id: panel
        visible: item.panelled && !item.onPhoto
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: item.height - item.gap
        borderRadius: AppTheme.controlRadius
        color: AppTheme.surfaces.panelFill
    }
    LogbookPhotoFrame {
        id: photoFrame
        objectName: item.row.coverUrl !== "" ? "group-row-photo-" + item.row.itemId : ""
        anchors.fill: panel
        visible: item.onPhoto
        photoUrl: item.panelled ? item.row.coverUrl : ""
    }
    component Ring: Rectangle {
        property bool ringed: false
        radius: AppTheme.controlRadius
        color: "transparent"
        border.width: ringed ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    // The ring fits what the row offers: its panel, or the one button it holds.
    Ring {
        objectName: item.panelled ? item.row.key + "-ring" : ""
        anchors.fill: panel
        visible: item.panelled
        ringed: item.current || item.activeFocus
    }
    Ring {
        objectName: item.panelled ? "" : item.row.key + "-ring"
        anchors.fill: item.kind === "groupNew" ? newButton : discoverButton
        anchors.margins: -AppTheme.focusRing
        visible: item.kind === "groupNew" || item.kind === "groupDiscover"
        ringed: item.current || item.activeFocus
    }
    MouseArea {
        anchors.fill: panel
        enabled: item.kind === "groupActive"
        cursorShape: Qt.PointingHandCursor
        onClicked: item.tapped()
    }

    PelarText {
        visible: item.kind === "groupSection" || item.kind === "groupEmpty"
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        text: item.row.title
        role: item.kind === "groupSection" ? "captionStrong" : "muted"
        elide: Text.ElideRight
    }
    PelarButton {
        id: newButton
        objectName: item.kind === "groupNew" ? "group-new" : ""
        visible: item.kind === "groupNew"
        enabled: !item.tab.held
        anchors.verticalCenter: parent.verticalCenter
        lineIcon: "edit"
        text: item.row.title
        onClicked: item.tab.create()
    }
    PelarButton {
        id: discoverButton
        objectName: item.kind === "groupDiscover" ? "group-discover" : ""
        visible: item.kind === "groupDiscover"
        enabled: !item.tab.held
        anchors.verticalCenter: parent.verticalCenter
        variant: "text"
        lineIcon: "explore"
        text: item.row.title
        onClicked: item.tab.discover()
    }

    RowLayout {
        visible: item.panelled
        anchors { left: panel.left; right: panel.right; verticalCenter: panel.verticalCenter }
        anchors.leftMargin: AppTheme.spaceM
        anchors.rightMargin: AppTheme.spaceM
        spacing: AppTheme.spaceM
        GroupCoverCrop {
            name: item.row.title
            letter: item.row.letter
            coverMediaId: item.row.coverMediaId
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            PelarText {
                Layout.fillWidth: true
                text: item.row.title
                role: "strong"
                color: item.onPhoto ? photoFrame.primaryText : AppTheme.colors.text
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }
            PelarText {
                Layout.fillWidth: true
                text: item.row.subtitle
                role: "caption"
                color: item.onPhoto ? photoFrame.secondaryText : AppTheme.surfaces.textMuted
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }
        }
        PelarButton {
            objectName: item.kind === "groupInvite" ? "group-invite-decline-" + item.row.itemId : ""
            visible: item.kind === "groupInvite"
            enabled: !item.tab.held
            variant: "text"
            text: Copy.t("decline")
            onClicked: item.tab.answerInvite(item.row.itemId, false)
        }
        PelarButton {
            objectName: item.kind === "groupInvite" ? "group-invite-accept-" + item.row.itemId : ""
            visible: item.kind === "groupInvite"
            enabled: !item.tab.held
            variant: "text"
            text: Copy.t("accept")
            onClicked: item.tab.answerInvite(item.row.itemId, true)
        }
        LineIcon {
            visible: item.kind === "groupActive"
            name: item.row.isPublic ? "globe" : "lock"
            size: AppTheme.iconSmall
            color: item.onPhoto ? photoFrame.secondaryText : AppTheme.surfaces.textMuted
        }
        // The admin's mark: a teal pill, legible on a cover as on the panel.
        Rectangle {
            objectName: "group-row-admin-" + item.row.itemId
            visible: item.kind === "groupActive" && item.row.isAdmin
            implicitWidth: adminText.implicitWidth + 2 * AppTheme.spaceS
            implicitHeight: adminText.implicitHeight + AppTheme.spaceXs
            radius: height / 2
            color: AppTheme.surfaces.accent
            PelarText {
                id: adminText
                anchors.centerIn: parent
                text: Copy.t("groupAdmin")
                role: "badge"
                color: AppTheme.onAccentFill
            }
        }
        PelarText {
            visible: item.kind === "groupActive"
            text: item.row.countText
            role: "strong"
            color: item.onPhoto ? photoFrame.primaryText : AppTheme.colors.text
        }
    }
}
