import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The gap of a smart dialog: minus, the days, plus. The arrow keys step it from any of
// its three parts.
RowLayout {
    id: stepper
    required property SmartGroupingState state
    required property string keyPrefix

    spacing: AppTheme.spaceS
    Keys.onUpPressed: stepper.state.increaseGap()
    Keys.onRightPressed: stepper.state.increaseGap()
    Keys.onDownPressed: stepper.state.decreaseGap()
    Keys.onLeftPressed: stepper.state.decreaseGap()

    PelarText {
        Layout.fillWidth: true
        text: Copy.t("smartTripGapDays")
        wrapMode: Text.Wrap
    }
    PelarButton {
        objectName: stepper.keyPrefix + "gap-dec"
        variant: "tonal"
        iconName: "remove"
        text: ""
        enabled: stepper.state.canDecreaseGap
        Accessible.name: Copy.t("smartTripGapDays") + " −"
        onClicked: stepper.state.decreaseGap()
    }
    Rectangle {
        objectName: stepper.keyPrefix + "gap-field"
        implicitWidth: AppTheme.controlHeight
        implicitHeight: AppTheme.controlHeight
        radius: AppTheme.controlRadius
        color: AppTheme.surfaces.chipFill
        border.width: activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
        activeFocusOnTab: true
        Accessible.role: Accessible.SpinBox
        Accessible.name: Copy.t("smartTripGapDays")
        Accessible.description: valueText.text
        PelarText {
            id: valueText
            objectName: stepper.keyPrefix + "gap-value"
            anchors.centerIn: parent
            role: "strong"
            text: stepper.state.gapDays.toString()
        }
    }
    PelarButton {
        objectName: stepper.keyPrefix + "gap-inc"
        variant: "tonal"
        iconName: "add"
        text: ""
        enabled: stepper.state.canIncreaseGap
        Accessible.name: Copy.t("smartTripGapDays") + " +"
        onClicked: stepper.state.increaseGap()
    }
}
