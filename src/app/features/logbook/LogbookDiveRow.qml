import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One dive of the logbook: the trip or category badge, the title, the when line, the
// running line and the trailing marks; the accent on the left edge.
Item {
    id: tile
    required property var row
    property bool current: false
    property bool compact: false
    property int gap: 8
    signal tapped()
    signal badgeTapped(string label)
    signal deleteTapped()

    readonly property bool selected: current || row.active

    objectName: tile.row.row_key
    implicitHeight: body.implicitHeight + gap
    Accessible.role: Accessible.ListItem
    Accessible.name: tile.row.title + ", " + tile.row.when_line

    GlassPanel {
        id: panel
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: body.implicitHeight
        borderRadius: 14
        color: tile.selected ? Qt.alpha(AppTheme.surfaces.accent, 0.10) : AppTheme.surfaces.panelFill
    }
    Rectangle {
        visible: tile.row.has_accent
        anchors { left: panel.left; top: panel.top; bottom: panel.bottom }
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        width: 4
        radius: 2
        color: tile.row.accent
    }
    Rectangle {
        anchors.fill: panel
        radius: 14
        color: "transparent"
        border.width: tile.current ? 2 : 0
        border.color: AppTheme.surfaces.accent
    }

    MouseArea {
        anchors.fill: panel
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }

    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top }
        anchors.leftMargin: AppTheme.spaceM
        anchors.rightMargin: AppTheme.spaceS
        spacing: 4

        Item { Layout.preferredHeight: AppTheme.spaceS - 4 }

        Rectangle {
            objectName: tile.row.badge_key
            visible: tile.row.badge_key !== ""
            Layout.maximumWidth: 240
            Layout.preferredWidth: Math.min(240, badgeText.implicitWidth + 16)
            Layout.preferredHeight: 20
            radius: 10
            color: Qt.alpha(tile.row.accent, 0.16)
            border.color: Qt.alpha(tile.row.accent, 0.55)
            border.width: 1
            Text {
                id: badgeText
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                verticalAlignment: Text.AlignVCenter
                text: tile.row.badge_text + (tile.row.header_count !== "" ? " · " + tile.row.header_count : "")
                elide: Text.ElideRight
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: AppTheme.surfaces.textStrong
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: tile.badgeTapped(tile.row.badge_text)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceM
            Rectangle {
                objectName: "logbook-profile-" + tile.row.dive_id
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                radius: 18
                color: Qt.alpha(AppTheme.surfaces.accent, tile.selected ? 0.28 : 0.16)
                Text {
                    anchors.centerIn: parent
                    text: tile.row.has_profile ? "\u2248" : "\u2693"
                    font.family: "DejaVu Sans"
                    font.pixelSize: 18
                    color: AppTheme.surfaces.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: tile.row.title
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: AppTheme.surfaces.textStrong
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "logbook-dive-when-" + tile.row.dive_id
                    Layout.fillWidth: true
                    text: tile.row.when_line
                    font.pixelSize: 12
                    color: AppTheme.surfaces.textMuted
                    maximumLineCount: tile.compact || tile.row.shared_by !== "" ? 2 : 1
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "logbook-dive-shared-by-" + tile.row.dive_id
                    visible: tile.row.shared_by !== ""
                    Layout.fillWidth: true
                    text: tile.row.shared_by
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: AppTheme.surfaces.textMuted
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "logbook-dive-running-" + tile.row.dive_id
                    visible: !tile.compact
                    Layout.fillWidth: true
                    text: tile.row.meta_line
                    font.pixelSize: 12
                    color: AppTheme.surfaces.textMuted
                    elide: Text.ElideRight
                }
            }
            Text {
                objectName: "logbook-pending-" + tile.row.dive_id
                visible: tile.row.pending
                text: "\u2601"
                font.family: "DejaVu Sans"
                font.pixelSize: 18
                color: AppTheme.surfaces.textMuted
                ToolTip.visible: pendingHover.hovered
                ToolTip.text: Copy.t("offlinePending")
                HoverHandler { id: pendingHover }
            }
            Text {
                objectName: "logbook-locked-" + tile.row.dive_id
                visible: tile.row.locked && !tile.row.shared
                text: Copy.t("locked")
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: AppTheme.surfaces.textMuted
            }
            PelarButton {
                objectName: "logbook-delete-" + tile.row.dive_id
                visible: !tile.row.shared && !tile.row.locked
                variant: "text"
                iconName: "cancel"
                text: ""
                implicitHeight: 32
                focusPolicy: Qt.NoFocus
                Accessible.name: Copy.t("delete")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("delete")
                onClicked: tile.deleteTapped()
            }
        }
        Item { Layout.preferredHeight: AppTheme.spaceS - 4 }
    }
}
