import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The application's menu: the theme's surface and frame, so that its entries (`PelarMenuItem`)
// read in either theme. `popupBelow` opens it under the button that holds it; opened from the
// keyboard, the first entry is highlighted, the one Enter takes. Escape closes it.
Menu {
    id: menu
    property bool fromKeyboard: false

    // `alignRight` lines the menu's right edge up with the button's.
    function popupBelow(button, alignRight) {
        menu.fromKeyboard = button.visualFocus === true
        menu.popup(button, alignRight ? button.width - menu.width : 0, button.height)
    }

    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: AppTheme.spaceXs
    onOpened: if (menu.fromKeyboard) menu.currentIndex = 0
    onClosed: menu.fromKeyboard = false
    background: Rectangle {
        implicitWidth: AppTheme.dialogContentWidth / 2
        radius: AppTheme.mediumRadius
        color: AppTheme.colors.surface
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
    }
}
