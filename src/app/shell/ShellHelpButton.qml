import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The help button of the rail and the top bar: the service's help pages in the browser.
ToolButton {
    id: help
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    objectName: "shell-help"
    property bool small: false

    implicitWidth: small ? 32 : 40
    implicitHeight: small ? 32 : 40
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: Copy.t("help")
    ToolTip.visible: hovered || visualFocus
    ToolTip.text: Copy.t("help")
    ToolTip.delay: 400
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: width / 2
        color: help.down || help.hovered ? AppTheme.surfaces.chipFill : "transparent"
        border.width: help.visualFocus ? 2 : 0
        border.color: ShellMetrics.accent
    }
    contentItem: Item {
        ShellIcon {
            anchors.centerIn: parent
            name: "info"
            size: help.small ? 20 : 22
            color: AppTheme.colors.text
        }
    }
}
