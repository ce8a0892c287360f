import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A text field of three lines.
PelarTextArea {
    Layout.minimumHeight: AppTheme.fieldHeight * 2
}
