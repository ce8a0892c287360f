import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One of the dive editor's exclusive choices (level, privacy), heard as a radio button with
// its chosen state. The editor's state decides what is chosen: a click asks, it never toggles.
RadioButton {
    id: choice
    property bool selected: false
    property string subtitle: ""

    checkable: false
    checked: selected
    indicator: null
    implicitHeight: Math.max(36, column.implicitHeight + topPadding + bottomPadding)
    implicitWidth: column.implicitWidth + leftPadding + rightPadding
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: AppTheme.controlRadius
        color: choice.selected ? Qt.rgba(AppTheme.surfaces.accent.r, AppTheme.surfaces.accent.g, AppTheme.surfaces.accent.b, 0.16) : AppTheme.colors.surface
        border.width: choice.activeFocus ? 2 : 1
        border.color: choice.selected || choice.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
        opacity: choice.enabled ? 1 : 0.5
    }
    topPadding: AppTheme.spaceS
    bottomPadding: AppTheme.spaceS
    leftPadding: AppTheme.spaceS
    rightPadding: AppTheme.spaceS
    contentItem: Column {
        id: column
        spacing: 2
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: choice.text
            font: AppTheme.labelLarge
            color: choice.selected ? AppTheme.surfaces.accent : AppTheme.colors.text
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            visible: choice.subtitle !== ""
            width: parent.width
            text: choice.subtitle
            font: AppTheme.bodySmall
            color: AppTheme.surfaces.textMuted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
        }
    }
}
