import QtQuick
import Pelarvinde

// The shell's line icons: the application's own drawn set.
LineIcon {
}
