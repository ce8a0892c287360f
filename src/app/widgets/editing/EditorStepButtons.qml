import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The two step buttons of an editor's footer: up (−1) and down (+1).
RowLayout {
    id: buttons
    objectName: "editor-step-row"
    property EditorStepHost host: null
    property bool stepsEnabled: true
    property string upKey: "editor-step-up"
    property string downKey: "editor-step-down"
    property string nextTipKey: "diveStepNewerTip"
    property string previousTipKey: "diveStepOlderTip"
    signal step(int delta)

    spacing: AppTheme.spaceS

    PelarButton {
        objectName: buttons.upKey
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumHeight: AppTheme.denseFieldHeight
        variant: "tonal"
        iconName: "up"
        textPixelSize: 13
        text: Copy.t("diveStepUp")
        enabled: buttons.stepsEnabled && buttons.host !== null && buttons.host.hasPrevious
        ToolTip.visible: hovered
        ToolTip.text: Copy.t(buttons.host && buttons.host.upIsNext ? buttons.nextTipKey : buttons.previousTipKey)
        onClicked: buttons.step(-1)
    }
    PelarButton {
        objectName: buttons.downKey
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumHeight: AppTheme.denseFieldHeight
        variant: "tonal"
        iconName: "down"
        textPixelSize: 13
        text: Copy.t("diveStepDown")
        enabled: buttons.stepsEnabled && buttons.host !== null && buttons.host.hasNext
        ToolTip.visible: hovered
        ToolTip.text: Copy.t(buttons.host && buttons.host.upIsNext ? buttons.previousTipKey : buttons.nextTipKey)
        onClicked: buttons.step(1)
    }
}
