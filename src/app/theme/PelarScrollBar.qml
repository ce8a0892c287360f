import QtQuick
import QtQuick.Templates as T
import Pelarvinde

// The desktop scroll bar: always shown while there is something to scroll, with a visible
// track and a thumb to drag.
T.ScrollBar {
    id: bar
    policy: size < 1.0 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
    visible: policy !== T.ScrollBar.AlwaysOff
    minimumSize: 0.08
    padding: 0
    implicitWidth: AppTheme.scrollBarThickness
    implicitHeight: AppTheme.scrollBarThickness

    background: Rectangle {
        radius: AppTheme.scrollBarRadius
        color: AppTheme.colors.scrollTrack
    }
    contentItem: Rectangle {
        radius: AppTheme.scrollBarRadius
        color: bar.pressed ? AppTheme.colors.primary : AppTheme.colors.scrollThumb
    }
}
