import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One of the account's sites: name, region and dive count, and its print and delete
// actions. A tap picks the row and shows the site on the globe.
Item {
    id: site
    required property var row
    property bool current: false
    property int gap: 8
    property bool offersPrint: false
    signal tapped()
    signal deleteTapped()
    signal printTapped()
    property bool offersSlideshow: false
    signal slideshowTapped()
    readonly property bool selected: row.active || current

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
            objectName: "logbook-site-slideshow-" + site.row.site_id
            visible: site.offersSlideshow
            variant: "text"
            lineIcon: "slideshow"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t("slideshow")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("slideshow")
            onClicked: site.slideshowTapped()
        }
        PelarButton {
            objectName: "logbook-site-print-" + site.row.site_id
            visible: site.offersPrint
            variant: "text"
            lineIcon: "print"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t("printSite")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("printSite")
            onClicked: site.printTapped()
        }
        PelarButton {
            objectName: "logbook-site-delete-" + site.row.site_id
            variant: "text"
            lineIcon: "delete"
            text: ""
            implicitHeight: AppTheme.compactControlHeight
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t("delete")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("delete")
            onClicked: site.deleteTapped()
        }
    }
}
