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
        implicitWidth: 20
        implicitHeight: 20
        radius: 4
        opacity: control.enabled ? 1 : 0.45
        color: control.checked ? AppTheme.colors.primary : "transparent"
        border.width: control.visualFocus ? 3 : 2
        border.color: control.visualFocus ? AppTheme.colors.text
                    : control.checked ? AppTheme.colors.primary : AppTheme.colors.outline
        LineIcon {
            objectName: "check-box-tick"
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: 18
            color: AppTheme.colors.onPrimary
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        color: AppTheme.colors.text
        font: AppTheme.bodyMedium
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        opacity: control.enabled ? 1 : 0.6
    }
}
