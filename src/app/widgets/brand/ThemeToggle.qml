import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One icon button that switches between the light and the dark theme; the choice is the
// theme controller's, which stores it. Its tooltip says what a press does.
ToolButton {
    id: toggle
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    objectName: "theme-toggle"

    readonly property bool darkInEffect: AppTheme.dark
    readonly property string tip: darkInEffect ? Copy.t("themeSwitchToLight") : Copy.t("themeSwitchToDark")

    implicitWidth: AppTheme.controlHeight
    implicitHeight: AppTheme.controlHeight
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: tip
    ToolTip.visible: hovered || visualFocus
    ToolTip.text: tip
    ToolTip.delay: 400

    background: Rectangle {
        radius: width / 2
        color: toggle.down || toggle.hovered ? AppTheme.surfaces.chipFill : "transparent"
        border.width: toggle.visualFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    contentItem: Item {
        BrightnessIcon {
            objectName: "theme-toggle-icon"
            anchors.centerIn: parent
            markSize: 22
            width: 22
            height: 22
            sun: toggle.darkInEffect
            color: AppTheme.colors.text
        }
    }
    onClicked: AppTheme.controller.toggle()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
