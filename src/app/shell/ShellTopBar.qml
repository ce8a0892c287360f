import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The top bar of medium and compact windows: brand, help, theme, the diver, the bell and
// "more".
Item {
    id: bar
    required property AppShellState state
    property bool compact: false
    readonly property bool roomy: Window.width >= 520

    implicitHeight: row.implicitHeight + (compact ? 2 : 12)

    RowLayout {
        id: row
        objectName: "shell-top-bar"
        width: parent.width
        spacing: compact ? 2 : 6

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: lockup.implicitHeight
            Layout.minimumWidth: 60
            clip: true
            BrandLockup {
                id: lockup
                wordmarkHeight: bar.roomy ? 40 : 36
                scale: Math.min(1, parent.width / implicitWidth)
                transformOrigin: Item.Left
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        ShellHelpButton {
            small: bar.compact
            onClicked: bar.state.openHelp()
        }
        ThemeToggle {
            implicitWidth: bar.compact ? 32 : 40
            implicitHeight: bar.compact ? 32 : 40
        }
        IdentityBlock {
            objectName: "top-identity"
            name: bar.state.identityName
            photo: bar.state.identityPhoto
            compact: true
            showName: bar.roomy
            onTapped: bar.state.openAccount()
        }
        InboxBell {
            small: bar.compact
            host: bar.state.notices
        }
        ToolButton {
            id: more
            // The interface's own press of a Qt Quick button clicks nothing.
            Accessible.onPressAction: if (enabled) clicked()
            objectName: "top-more"
            implicitWidth: bar.compact ? 32 : 40
            implicitHeight: bar.compact ? 32 : 40
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            Accessible.name: Copy.gen.navMore
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: Copy.gen.navMore
            ToolTip.delay: 400
            onClicked: bar.state.runAction("more")
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            background: Rectangle {
                radius: width / 2
                color: more.down || more.hovered ? AppTheme.surfaces.chipFill : "transparent"
                border.width: more.visualFocus ? 2 : 0
                border.color: ShellMetrics.accent
            }
            contentItem: Item {
                ShellIcon {
                    anchors.centerIn: parent
                    name: "menu"
                    size: 22
                    color: AppTheme.colors.text
                }
            }
        }
    }
}
