import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A row of the dossier's lists: a title, a subtitle when there is one, and at the end a
// delete (or revoke) button. A row with `tappable` opens on Enter, Space or a click.
RowLayout {
    id: row
    property string rowKey: ""
    property string heading: ""
    property string detail: ""
    property string actionKey: ""
    property string actionIcon: "delete"
    property string actionName: Copy.t("delete")
    property bool actionShown: true
    property bool tappable: false
    property bool locked: false
    signal tapped()
    signal action()

    Layout.fillWidth: true
    spacing: AppTheme.spaceS

    Rectangle {
        id: body
        objectName: row.rowKey
        Layout.fillWidth: true
        implicitHeight: texts.implicitHeight + 2 * AppTheme.spaceXs
        radius: AppTheme.smallRadius
        color: row.tappable && (hover.hovered || body.activeFocus) ? AppTheme.surfaces.chipFill : "transparent"
        border.width: body.activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.colors.primary
        activeFocusOnTab: row.tappable && !row.locked
        Accessible.role: row.tappable ? Accessible.Button : Accessible.StaticText
        Accessible.name: row.detail !== "" ? row.heading + ", " + row.detail : row.heading
        Accessible.onPressAction: if (row.tappable && !row.locked) row.tapped()
        Keys.onReturnPressed: if (row.tappable && !row.locked) row.tapped()
        Keys.onEnterPressed: if (row.tappable && !row.locked) row.tapped()
        Keys.onSpacePressed: if (row.tappable && !row.locked) row.tapped()
        HoverHandler { id: hover; enabled: row.tappable }
        TapHandler {
            enabled: row.tappable && !row.locked
            onTapped: row.tapped()
        }
        ColumnLayout {
            id: texts
            x: AppTheme.spaceXs
            y: AppTheme.spaceXs
            width: body.width - 2 * AppTheme.spaceXs
            spacing: 0
            PelarText {
                Layout.fillWidth: true
                role: "body"
                text: row.heading
                wrapMode: Text.Wrap
            }
            PelarText {
                Layout.fillWidth: true
                visible: row.detail !== ""
                role: "caption"
                text: row.detail
                wrapMode: Text.Wrap
            }
        }
    }
    PelarButton {
        objectName: row.actionKey
        visible: row.actionShown
        enabled: !row.locked
        variant: "text"
        lineIcon: row.actionIcon
        text: ""
        implicitHeight: AppTheme.compactControlHeight
        Accessible.name: row.actionName
        ToolTip.visible: hovered
        ToolTip.text: row.actionName
        onClicked: row.action()
    }
}
