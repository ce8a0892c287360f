import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A trip of the logbook's trips tab, over the first photo of its dives: name, dive count
// and dates. A tap opens the dossier; a trip shared with the diver offers nothing else.
Item {
    id: item
    required property var row
    required property LogbookCatalogTabs tabs
    property bool current: false
    property bool compact: false
    property int gap: 8
    signal tapped()

    objectName: row.key
    implicitHeight: AppTheme.rowHeight + AppTheme.spaceM + gap
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title
    Accessible.onPressAction: item.tapped()

    function entries() {
        if (item.row.shared) return []
        const id = item.row.itemId
        const out = []
        if (item.compact) out.push({ value: "dossier", key: "logbook-trip-open-" + id, text: Copy.t("trip"), icon: "" })
        if (item.tabs.offersSlideshow)
            out.push({ value: "slideshow", key: "logbook-trip-slideshow-" + id, text: Copy.t("slideshow"), icon: "slideshow" })
        if (item.tabs.offersTripEdit)
            out.push({ value: "edit", key: "logbook-trip-edit-" + id, text: Copy.t("edit"), icon: "edit" })
        if (!item.row.locked)
            out.push({ value: "delete", key: "logbook-trip-delete-" + id, text: Copy.t("delete"), icon: "delete" })
        return out
    }
    function act(value) {
        const id = item.row.itemId
        if (value === "dossier") item.tapped()
        else if (value === "slideshow") item.tabs.slideshow(id)
        else if (value === "edit") item.tabs.editGroup(id)
        else if (value === "delete") item.tabs.askDeleteGroup(id)
    }

    LogbookPhotoFrame {
        id: frame
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: item.height - item.gap
        photoUrl: item.row.coverUrl
    }
    Rectangle {
        anchors.fill: frame
        radius: frame.cornerRadius
        color: "transparent"
        border.width: item.current ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    MouseArea {
        anchors.fill: frame
        cursorShape: Qt.PointingHandCursor
        onClicked: item.tapped()
    }
    RowLayout {
        anchors.fill: frame
        anchors.leftMargin: AppTheme.spaceM
        anchors.rightMargin: AppTheme.spaceS
        spacing: AppTheme.spaceM
        LineIcon {
            name: "sailing"
            size: AppTheme.iconLarge
            color: frame.hasPhoto ? frame.primaryText : AppTheme.surfaces.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs / 2
            PelarText {
                Layout.fillWidth: true
                text: item.row.title
                font: AppTheme.strongFont
                color: frame.primaryText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            PelarText {
                objectName: "logbook-trip-subtitle-" + item.row.itemId
                Layout.fillWidth: true
                role: "caption"
                text: item.row.subtitle
                color: frame.secondaryText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }
        LogbookCatalogActions {
            entries: item.entries()
            compact: item.compact
            moreKey: "logbook-trip-more-" + item.row.itemId
            ink: frame.primaryText
            onChosen: (value) => item.act(value)
        }
    }
}
