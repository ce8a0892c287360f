import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A category or a dive school of the logbook's tabs: name, what it holds and its actions
// on a glass panel. A tap shows a category's dives; a school becomes the picked row and
// opens in its editor.
Item {
    id: item
    required property var row
    required property LogbookCatalogTabs tabs
    property bool current: false
    property bool compact: false
    property int gap: 8
    readonly property bool school: row.kind === "operator"
    readonly property string prefix: school ? "logbook-operator-" : "logbook-category-"
    signal tapped()

    objectName: row.key
    implicitHeight: AppTheme.rowHeight + AppTheme.spaceM + gap
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title
    Accessible.onPressAction: item.tapped()

    function entries() {
        const id = item.row.itemId
        const out = []
        if (!item.school && item.tabs.offersSlideshow)
            out.push({ value: "slideshow", key: item.prefix + "slideshow-" + id, text: Copy.t("slideshow"), icon: "slideshow" })
        if (!item.school)
            out.push({ value: "convert", key: item.prefix + "convert-" + id, text: Copy.t("tripConvert"), icon: "sailing" })
        if (item.school ? item.tabs.offersSchoolEdit : item.tabs.offersCategoryEdit)
            out.push({ value: "edit", key: item.prefix + "edit-" + id, text: Copy.t("edit"), icon: "edit" })
        if (item.school || !item.row.locked)
            out.push({ value: "delete", key: item.prefix + "delete-" + id, text: Copy.t("delete"), icon: "delete" })
        return out
    }
    function act(value) {
        const id = item.row.itemId
        if (value === "slideshow") item.tabs.slideshow(id)
        else if (value === "convert") item.tabs.askConvert(id)
        else if (value === "edit") item.school ? item.tabs.editSchool(id) : item.tabs.editGroup(id)
        else if (value === "delete") item.school ? item.tabs.askDeleteSchool(id) : item.tabs.askDeleteGroup(id)
    }

    GlassPanel {
        id: panel
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: item.height - item.gap
        borderRadius: AppTheme.controlRadius
        color: item.row.picked ? Qt.alpha(AppTheme.surfaces.accent, 0.10) : AppTheme.surfaces.panelFill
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
        onClicked: item.tapped()
    }
    RowLayout {
        anchors.fill: panel
        anchors.leftMargin: AppTheme.spaceM
        anchors.rightMargin: AppTheme.spaceS
        spacing: AppTheme.spaceM
        LineIcon {
            name: item.school ? "store" : "label"
            size: AppTheme.iconLarge
            color: AppTheme.surfaces.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs / 2
            PelarText {
                Layout.fillWidth: true
                text: item.row.title
                font: AppTheme.strongFont
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            PelarText {
                objectName: item.prefix + "subtitle-" + item.row.itemId
                Layout.fillWidth: true
                visible: text !== ""
                role: "caption"
                text: item.row.subtitle
                maximumLineCount: item.school ? 1 : 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }
        PelarText {
            objectName: "logbook-operator-rating-" + item.row.itemId
            visible: item.school && item.row.rating !== ""
            Layout.rightMargin: AppTheme.spaceXs
            role: "caption"
            text: item.row.rating
        }
        LogbookCatalogActions {
            entries: item.entries()
            compact: item.compact
            moreKey: item.prefix + "more-" + item.row.itemId
            onChosen: (value) => item.act(value)
        }
    }
}
