import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A round button on a picture: a white icon on a dark disc, its tip as its name.
AbstractButton {
    id: button
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property string glyph: ""
    property string tip: ""
    implicitWidth: AppTheme.touchTarget
    implicitHeight: AppTheme.touchTarget
    Accessible.name: tip
    ToolTip.visible: hovered || visualFocus
    ToolTip.text: tip
    background: Rectangle {
        radius: width / 2
        color: AppTheme.scrim
        border.width: button.visualFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.onMedia
        opacity: button.enabled ? 1 : 0.5
    }
    contentItem: Item {
        LineIcon {
            anchors.centerIn: parent
            name: button.glyph
            size: AppTheme.iconMedium
            color: AppTheme.onMedia
        }
    }
}
