import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One choice of the intent wizard: a badge with its icon, the label and a check or radio
// mark; tinted with the accent when selected.
AbstractButton {
    id: tile
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property string iconName: ""
    property bool selected: false
    property bool several: false
    focusPolicy: Qt.StrongFocus
    checkable: false
    checked: selected
    Accessible.role: several ? Accessible.CheckBox : Accessible.RadioButton
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    implicitHeight: implicitContentHeight + 2 * AppTheme.spaceM
    readonly property color ink: selected ? OnboardingLook.teal : AppTheme.surfaces.textMuted

    background: Rectangle {
        radius: OnboardingLook.boxRadius
        color: tile.selected ? Qt.alpha(OnboardingLook.teal, OnboardingLook.selectedTint)
                             : Qt.alpha(AppTheme.surfaces.panelFill, 0.72)
        border.width: tile.visualFocus ? AppTheme.focusRing : 0
        border.color: OnboardingLook.teal
        Behavior on color { ColorAnimation { duration: AppTheme.shapeAnimationMs } }
    }
    contentItem: RowLayout {
        spacing: AppTheme.spaceM
        Rectangle {
            Layout.leftMargin: AppTheme.spaceM
            Layout.preferredWidth: OnboardingLook.badge
            Layout.preferredHeight: OnboardingLook.badge
            radius: width / 2
            color: OnboardingLook.navy
            border.color: tile.ink
            border.width: OnboardingLook.thinRing
            LineIcon {
                anchors.centerIn: parent
                name: tile.iconName
                size: AppTheme.iconMedium
                color: tile.ink
            }
        }
        PelarText {
            Layout.fillWidth: true
            role: tile.selected ? "strong" : "body"
            wrapMode: Text.WordWrap
            text: tile.text
        }
        Rectangle {
            objectName: "intent-mark"
            Layout.rightMargin: AppTheme.spaceM
            Layout.preferredWidth: AppTheme.iconMedium
            Layout.preferredHeight: AppTheme.iconMedium
            radius: tile.several ? width / 2 : width / 2
            color: tile.selected && tile.several ? OnboardingLook.teal : "transparent"
            border.color: tile.ink
            border.width: AppTheme.focusRing
            Rectangle {
                visible: tile.selected && !tile.several
                anchors.centerIn: parent
                width: parent.width / 2
                height: width
                radius: width / 2
                color: OnboardingLook.teal
            }
            PelarIcon {
                visible: tile.selected && tile.several
                anchors.centerIn: parent
                name: "check"
                size: AppTheme.iconSmall
                color: OnboardingLook.navy
            }
        }
    }
}
