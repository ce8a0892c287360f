import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The close button of sheets: closes its route when it lets itself be closed, or does
// what the owner says.
PelarButton {
    id: close
    objectName: "sheet-close"
    property NavigatorRoute route: null
    property bool handled: false // true when the owner handles `pressed`
    signal pressedClose()

    variant: "text"
    iconName: "close"
    text: ""
    implicitWidth: AppTheme.controlHeight
    Accessible.name: Copy.t("close")
    ToolTip.visible: hovered
    ToolTip.text: Copy.t("close")
    onClicked: {
        if (handled) pressedClose()
        else if (route) route.dismiss()
    }
}
