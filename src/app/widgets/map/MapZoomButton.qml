import QtQuick
import Pelarvinde

// One of the map's two zoom buttons; disabled, its icon fades and a press does nothing.
Item {
    id: button
    property string iconName: ""
    property string label: ""
    signal pressed()

    implicitWidth: AppTheme.iconLarge + AppTheme.spaceS
    implicitHeight: AppTheme.iconLarge + AppTheme.spaceXs + AppTheme.hairline
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (enabled) pressed()
    Keys.onSpacePressed: if (enabled) pressed()
    Keys.onReturnPressed: if (enabled) pressed()

    PelarIcon {
        anchors.centerIn: parent
        name: button.iconName
        size: AppTheme.iconSmall
        color: AppTheme.surfaces.accent
        opacity: button.enabled ? 1 : 0.35
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: button.activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.pressed()
    }
}
