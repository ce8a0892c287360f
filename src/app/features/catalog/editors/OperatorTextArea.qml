import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A text of a few lines; `lines` sets how tall it stands.
PelarTextArea {
    property int lines: 3
    Layout.minimumHeight: AppTheme.denseFieldHeight * lines / 2
}
