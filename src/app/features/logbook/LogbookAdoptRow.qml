import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A buddy's offer to copy a dive into the logbook: who offers it, when it was dived and
// whether photos come along, and the two answers. One offer is answered at a time.
Item {
    id: card
    required property var row
    property int gap: 8
    signal answered(bool accept)

    readonly property string inviteId: row.adopt_id

    objectName: row.row_key
    implicitHeight: content.implicitHeight + 2 * AppTheme.spaceM + gap
    Accessible.role: Accessible.Grouping
    Accessible.name: row.invitation

    Rectangle {
        anchors { fill: parent; bottomMargin: card.gap }
        radius: 16
        color: Qt.alpha(AppTheme.surfaces.accent, 0.08)
        border.width: 1
        border.color: Qt.alpha(AppTheme.surfaces.accent, 0.45)
    }

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: AppTheme.spaceM }
        spacing: AppTheme.spaceS

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            MediaPersonAvatar {
                objectName: "logbook-adopt-avatar-" + card.inviteId
                radius: 16
                mediaId: card.row.adopt_avatar
                name: card.row.adopt_from
            }
            Text {
                textFormat: Text.PlainText
                objectName: "logbook-adopt-title-" + card.inviteId
                Layout.fillWidth: true
                text: card.row.invitation
                color: AppTheme.surfaces.textStrong
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                font.bold: true
                wrapMode: Text.Wrap
            }
            BusyRing {
                objectName: "logbook-adopt-busy"
                running: card.row.adopt_busy
                size: 16
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "logbook-adopt-line-" + card.inviteId
            visible: text !== ""
            Layout.fillWidth: true
            text: card.row.adopt_line
            color: AppTheme.surfaces.textMuted
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            PelarButton {
                objectName: "logbook-adopt-no-" + card.inviteId
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "outlined"
                text: Copy.t("no")
                enabled: !card.row.adopt_busy
                onClicked: card.answered(false)
            }
            PelarButton {
                objectName: "logbook-adopt-yes-" + card.inviteId
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "filled"
                text: Copy.t("adopt")
                enabled: !card.row.adopt_busy
                onClicked: card.answered(true)
            }
        }
    }
}
