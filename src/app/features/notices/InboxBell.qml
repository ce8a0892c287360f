pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The bell of the top bar and the rail: what waits in the inbox, which it opens.
ToolButton {
    id: bell
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    objectName: "shell-inbox"
    // The notice host of the signed-in shell; without one the bell stays disabled.
    property NoticeHostState host: null
    property bool small: false
    readonly property int count: host ? host.count : 0

    enabled: host !== null
    implicitWidth: small ? AppTheme.compactControlHeight : AppTheme.controlHeight
    implicitHeight: implicitWidth
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: Copy.t("openInboxBell")
    ToolTip.visible: hovered || visualFocus
    ToolTip.text: Copy.t("openInboxBell")
    ToolTip.delay: AppTheme.themeAnimationMs
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: if (host) host.openInbox()

    background: Rectangle {
        radius: width / 2
        color: bell.down || bell.hovered ? AppTheme.surfaces.chipFill : "transparent"
        border.width: bell.visualFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    contentItem: Item {
        LineIcon {
            anchors.centerIn: parent
            name: "bell"
            size: bell.small ? AppTheme.iconMedium : AppTheme.iconLarge
            color: AppTheme.colors.text
        }
        // The count's text is the badge, its pill drawn under it: a pill around a centred
        // text would take its width from the text's place, which follows the pill's width.
        Text {
            textFormat: Text.PlainText
            objectName: "shell-inbox-count"
            visible: bell.count > 0
            anchors.right: parent.right
            anchors.top: parent.top
            width: Math.max(height, implicitWidth)
            height: AppTheme.iconSmall
            leftPadding: AppTheme.spaceXs
            rightPadding: AppTheme.spaceXs
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: bell.count > 99 ? "99+" : String(bell.count)
            color: AppTheme.onAccent
            font: AppTheme.badgeFont
            Rectangle {
                z: -1
                anchors.fill: parent
                radius: height / 2
                color: ChatLook.accent
            }
        }
    }
}
