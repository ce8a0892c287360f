import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One of the account's sites: name, region and dive count, and its delete action.
Item {
    id: site
    required property var row
    property bool current: false
    property int gap: 8
    signal tapped()
    signal deleteTapped()

    objectName: row.row_key
    implicitHeight: 64 + gap
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title

    GlassPanel {
        id: panel
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 64
        borderRadius: 14
        color: site.row.active || site.current ? Qt.alpha(AppTheme.surfaces.accent, 0.10)
                                               : AppTheme.surfaces.panelFill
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
        PelarIcon { name: "place"; size: 20; color: AppTheme.surfaces.accent }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: site.row.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: AppTheme.surfaces.textStrong
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: site.row.subtitle
                font.pixelSize: 12
                color: AppTheme.surfaces.textMuted
                elide: Text.ElideRight
            }
        }
        PelarButton {
            objectName: "logbook-site-delete-" + site.row.site_id
            variant: "text"
            iconName: "cancel"
            text: ""
            implicitHeight: 32
            focusPolicy: Qt.NoFocus
            Accessible.name: Copy.t("delete")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("delete")
            onClicked: site.deleteTapped()
        }
    }
}
