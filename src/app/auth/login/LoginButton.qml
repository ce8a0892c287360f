import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The page's buttons: "filled" full-width primary, "text" plain, "outlined" for the other
// sign-in methods with their mark. Enter presses a focused button as Space does.
Button {
    id: button
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()

    property string kind: "filled"
    property Component mark: null
    property string reason // why a disabled button cannot be used, shown beside it

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Layout.fillWidth: kind !== "text"
    Layout.alignment: kind === "text" ? Qt.AlignLeft : Qt.AlignHCenter
    Accessible.name: text
    Accessible.description: reason
    implicitHeight: kind === "text" ? 36 : 44
    font: AppTheme.labelLarge
    ToolTip.visible: reason.length > 0 && hovered
    ToolTip.text: reason

    background: Rectangle {
        radius: AppTheme.controlRadius
        color: button.kind === "filled"
               ? (button.enabled ? AppTheme.colors.filledButton : AppTheme.colors.outlineVariant)
               : (button.down || button.hovered ? AppTheme.surfaces.chipFill : "transparent")
        border.width: button.kind === "outlined" ? 1 : (button.visualFocus ? 2 : 0)
        border.color: button.visualFocus ? AppTheme.surfaces.accent : AppTheme.colors.outline
        opacity: button.enabled ? 1 : 0.6
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            spacing: AppTheme.spaceM
            anchors.verticalCenter: parent.verticalCenter
            anchors.horizontalCenter: button.kind === "text" ? undefined : parent.horizontalCenter
            Loader {
                active: button.mark !== null
                visible: active
                sourceComponent: button.mark
                anchors.verticalCenter: parent.verticalCenter
                opacity: button.enabled ? 1 : 0.5
            }
            Label {
                textFormat: Text.PlainText
                text: button.text
                font: button.font
                anchors.verticalCenter: parent.verticalCenter
                color: button.kind === "filled" ? AppTheme.colors.onFilledButton
                     : button.kind === "text" ? AppTheme.colors.textButton : AppTheme.colors.text
                opacity: button.enabled ? 1 : 0.6
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
    }

    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
}
