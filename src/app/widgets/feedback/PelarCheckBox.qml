import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The application's check box: a hairline square, filled with the accent and a drawn
// tick when checked; its text wraps beside it.
CheckBox {
    id: control
    spacing: AppTheme.spaceM
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    indicator: Rectangle {
        objectName: "check-box-box"
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: AppTheme.iconLarge
        implicitHeight: AppTheme.iconLarge
        radius: AppTheme.smallRadius
        opacity: control.enabled ? 1 : AppTheme.disabledOpacity
        color: control.checked ? AppTheme.colors.primary : "transparent"
        border.width: control.visualFocus ? AppTheme.focusRing + AppTheme.hairline : AppTheme.focusRing
        border.color: control.visualFocus ? AppTheme.colors.text
                    : control.checked ? AppTheme.colors.primary : AppTheme.colors.outline
        LineIcon {
            objectName: "check-box-tick"
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: AppTheme.iconMedium
            color: AppTheme.colors.onPrimary
        }
    }
    contentItem: PelarText {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        opacity: control.enabled ? 1 : AppTheme.disabledOpacity
    }
}
