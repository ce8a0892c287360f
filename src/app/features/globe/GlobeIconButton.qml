import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A round icon button of the globe's overlays: its key, its tooltip as its name.
Item {
    id: button
    property string iconName: ""
    property string glyph: ""
    property string label: ""
    property color tint: AppTheme.surfaces.textStrong
    signal pressed()

    implicitWidth: 40
    implicitHeight: 40
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (enabled) pressed()
    Keys.onSpacePressed: if (enabled) pressed()
    Keys.onReturnPressed: if (enabled) pressed()
    ToolTip.visible: (area.containsMouse || activeFocus) && label.length > 0
    ToolTip.delay: 400
    ToolTip.text: label

    LineIcon {
        anchors.centerIn: parent
        visible: button.glyph.length === 0
        name: button.iconName
        size: AppTheme.iconSmall
        color: button.enabled ? button.tint : AppTheme.surfaces.textMuted
    }
    PelarIcon {
        anchors.centerIn: parent
        visible: button.glyph.length > 0
        name: button.glyph
        size: AppTheme.iconSmall
        color: button.enabled ? button.tint : AppTheme.surfaces.textMuted
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: button.activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: button.pressed()
    }
}
