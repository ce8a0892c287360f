import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A text of several lines.
PelarTextArea {
    Layout.minimumHeight: AppTheme.fieldHeight * 2
}
