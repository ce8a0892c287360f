import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One of the account's sites: name, region and dive count, and its route, slideshow,
// print, catalogue suggestion, edit and delete actions, folded into one menu on a compact window. A tap picks
// the row, shows the site on the globe and opens it.
Item {
    id: site
    required property var row
    property bool current: false
    property int gap: 8
    property bool offersPrint: false
    signal tapped()
    // A trailing action by name: "route", "slideshow", "print", "suggest", "edit" or "delete".
    signal action(string name)
    property bool offersSlideshow: false
    property bool compact: false
    readonly property bool selected: row.active || current
    // A suggested or approved site is not offered again.
    readonly property bool suggestLocked: row.suggest_state !== ""
    readonly property string suggestLabel: row.suggest_state === "approved" ? "inCatalog"
                                         : row.suggest_state === "pending" ? "suggestedPending" : "suggestCatalog"

    // The compact menu's entries, in the order the wide layout shows its buttons.
    function menuEntries() {
        const id = site.row.site_id
        const out = []
        if (site.row.can_route) out.push({ value: "route", key: "logbook-site-route-" + id, label: "directions" })
        if (site.offersSlideshow)
            out.push({ value: "slideshow", key: "logbook-site-slideshow-" + id, label: "slideshow" })
        if (site.offersPrint) out.push({ value: "print", key: "logbook-site-print-" + id, label: "printSite" })
        out.push({ value: "suggest", key: "logbook-site-suggest-" + id, label: site.suggestLabel,
                   enabled: !site.suggestLocked })
        out.push({ value: "edit", key: "logbook-site-edit-" + id, label: "edit" })
        out.push({ value: "delete", key: "logbook-site-delete-" + id, label: "delete" })
        return out
    }

    objectName: row.row_key
    implicitHeight: 64 + gap
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title
    Accessible.onPressAction: site.tapped()

    GlassPanel {
        id: panel
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 64
        borderRadius: 14
        color: site.selected ? Qt.alpha(AppTheme.surfaces.accent, 0.10) : AppTheme.surfaces.panelFill
    }
    Rectangle {
        anchors.fill: panel
        radius: 14
        color: "transparent"
        border.width: site.current ? 2 : 0
        border.color: AppTheme.surfaces.accent
    }
    MouseArea {
        anchors.fill: panel
        cursorShape: Qt.PointingHandCursor
        onClicked: site.tapped()
    }
    RowLayout {
        anchors.fill: panel
        anchors.leftMargin: AppTheme.spaceM
        anchors.rightMargin: AppTheme.spaceS
        spacing: AppTheme.spaceM
        PelarIcon { name: "place"; size: AppTheme.iconLarge; color: AppTheme.surfaces.accent }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PelarText {
                Layout.fillWidth: true
                role: "heading"
                text: site.row.title
                color: AppTheme.surfaces.textStrong
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            PelarText {
                objectName: "logbook-site-subtitle-" + site.row.site_id
                Layout.fillWidth: true
                role: "caption"
                text: site.row.subtitle
                elide: Text.ElideRight
            }
        }
        PelarButton {
            id: siteMore
            objectName: "logbook-site-more-" + site.row.site_id
            visible: site.compact
            variant: "text"
            lineIcon: "moreVert"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.gen.navMore
            ToolTip.visible: hovered
            ToolTip.text: Copy.gen.navMore
            onClicked: siteMenu.popupBelow(siteMore, false)
            PelarMenu {
                id: siteMenu
                Repeater {
                    model: site.compact ? site.menuEntries() : []
                    PelarMenuItem {
                        required property var modelData
                        objectName: modelData.key
                        text: Copy.t(modelData.label)
                        enabled: modelData.enabled !== false
                    }
                    onItemAdded: (index, item) => item.triggered.connect(() => site.action(item.modelData.value))
                }
            }
        }
        PelarButton {
            objectName: site.compact ? "" : "logbook-site-route-" + site.row.site_id
            visible: !site.compact && site.row.can_route
            variant: "text"
            lineIcon: "directions"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t("directions")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("directions")
            onClicked: site.action("route")
        }
        PelarButton {
            objectName: site.compact ? "" : "logbook-site-slideshow-" + site.row.site_id
            visible: !site.compact && site.offersSlideshow
            variant: "text"
            lineIcon: "slideshow"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t("slideshow")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("slideshow")
            onClicked: site.action("slideshow")
        }
        PelarButton {
            objectName: site.compact ? "" : "logbook-site-print-" + site.row.site_id
            visible: !site.compact && site.offersPrint
            variant: "text"
            lineIcon: "print"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t("printSite")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("printSite")
            onClicked: site.action("print")
        }
        PelarButton {
            objectName: site.compact ? "" : "logbook-site-suggest-" + site.row.site_id
            visible: !site.compact
            enabled: !site.suggestLocked
            variant: "text"
            lineIcon: site.row.suggest_state === "approved" ? "verified" : "explore"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t(site.suggestLabel)
            ToolTip.visible: hovered
            ToolTip.text: Copy.t(site.suggestLabel)
            onClicked: site.action("suggest")
        }
        PelarButton {
            objectName: site.compact ? "" : "logbook-site-edit-" + site.row.site_id
            visible: !site.compact
            variant: "text"
            lineIcon: "edit"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t("edit")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("edit")
            onClicked: site.action("edit")
        }
        PelarButton {
            objectName: site.compact ? "" : "logbook-site-delete-" + site.row.site_id
            visible: !site.compact
            variant: "text"
            lineIcon: "delete"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t("delete")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("delete")
            onClicked: site.action("delete")
        }
    }
}
