import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A row of the logbook's media tab: the thumbnail, the title, photo or video and the
// date, and the share, edit and delete actions (one menu on a compact window).
Item {
    id: item
    required property var row
    required property LogbookMediaTab tab
    property bool current: false
    property bool compact: false
    property int gap: 8

    objectName: row.key
    implicitHeight: AppTheme.rowHeight + AppTheme.spaceS + gap
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title
    Accessible.onPressAction: item.tab.edit(item.row.itemId)

    function menuEntries() {
        const id = item.row.itemId
        const out = [{ value: "share", key: "logbook-media-share-" + id, text: Copy.t("share"), icon: "send" }]
        if (item.tab.offersEdit)
            out.push({ value: "edit", key: "logbook-media-edit-" + id, text: Copy.t("edit"), icon: "edit" })
        out.push({ value: "delete", key: "logbook-media-delete-" + id, text: Copy.t("delete"), icon: "delete" })
        return out
    }
    function act(value) {
        const id = item.row.itemId
        if (value === "share") item.tab.share(id)
        else if (value === "edit") item.tab.edit(id)
        else if (value === "delete") item.tab.askDelete(id)
    }

    GlassPanel {
        id: panel
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: item.height - item.gap
        borderRadius: AppTheme.controlRadius
        color: AppTheme.surfaces.panelFill
    }
    Rectangle {
        anchors.fill: panel
        radius: AppTheme.controlRadius
        color: "transparent"
        border.width: item.current ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    MouseArea {
        anchors.fill: panel
        cursorShape: Qt.PointingHandCursor
        onClicked: item.tab.edit(item.row.itemId)
    }
    RowLayout {
        anchors.fill: panel
        anchors.leftMargin: AppTheme.spaceM
        anchors.rightMargin: AppTheme.spaceS
        spacing: AppTheme.spaceM

        LibraryMediaThumb {
            objectName: "logbook-media-thumb-" + item.row.itemId
            mediaId: item.row.itemId
            contentType: item.row.contentType
            variant: "thumb"
            size: AppTheme.touchTarget
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs / 2
            PelarText {
                objectName: "logbook-media-title-" + item.row.itemId
                Layout.fillWidth: true
                text: item.row.title
                role: "strong"
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }
            PelarText {
                objectName: "logbook-media-subtitle-" + item.row.itemId
                Layout.fillWidth: true
                text: item.row.subtitle
                role: "caption"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-media-share-" + item.row.itemId
            glyph: "send"
            tip: Copy.t("share")
            onActivated: item.tab.share(item.row.itemId)
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-media-edit-" + item.row.itemId
            shown: item.tab.offersEdit
            glyph: "edit"
            tip: Copy.t("edit")
            onActivated: item.tab.edit(item.row.itemId)
        }
        LogbookBuddyAction {
            folded: item.compact
            key: "logbook-media-delete-" + item.row.itemId
            glyph: "delete"
            tip: Copy.t("delete")
            onActivated: item.tab.askDelete(item.row.itemId)
        }
        PelarButton {
            id: moreButton
            objectName: "logbook-media-more-" + item.row.itemId
            visible: item.compact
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
