import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The application's switch: on is the accent track with a white knob, off a hairline
// track with a muted knob, in either appearance. The track sits at the right end; a row
// with text sets its own content.
Switch {
    id: control
    implicitWidth: Math.max(implicitContentWidth, implicitIndicatorWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitContentHeight, implicitIndicatorHeight) + topPadding + bottomPadding
    padding: 0
    topPadding: AppTheme.focusRing
    bottomPadding: AppTheme.focusRing
    spacing: AppTheme.spaceM
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    indicator: Rectangle {
        objectName: "switch-track"
        x: control.width - width - control.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 44
        implicitHeight: AppTheme.iconXLarge
        radius: height / 2
        opacity: control.enabled ? 1 : AppTheme.disabledOpacity
        color: control.checked ? AppTheme.colors.primary : AppTheme.surfaces.chipFill
        border.width: control.visualFocus ? AppTheme.focusRing : AppTheme.hairline
        border.color: control.visualFocus ? AppTheme.colors.text
                    : control.checked ? AppTheme.colors.primary : AppTheme.colors.outline
        Rectangle {
            objectName: "switch-knob"
            x: control.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: AppTheme.iconMedium
            height: AppTheme.iconMedium
            radius: height / 2
            color: control.checked ? AppTheme.onAccent : AppTheme.colors.outline
            Behavior on x {
                NumberAnimation { duration: 120 }
            }
        }
    }
    contentItem: Item {}
}
