import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The leading and trailing icons of the shell's sheet rows, from the drawn set; the titles
// beside them line up all the same.
LineIcon {
    size: AppTheme.iconXLarge
    Layout.preferredWidth: size
    Layout.preferredHeight: size
}
