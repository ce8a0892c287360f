import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A switch with a title and a line under it that says what the position means.
Switch {
    id: row
    property string title: ""
    property string subtitle: ""

    text: title
    Accessible.name: title
    Accessible.description: subtitle
    leftPadding: 0
    rightPadding: 0
    indicator: Rectangle {
        x: row.width - width
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 44
        implicitHeight: 24
        radius: 12
        opacity: row.enabled ? 1 : 0.5
        color: row.checked ? AppTheme.surfaces.accent : AppTheme.surfaces.chipFill
        border.width: row.visualFocus ? 2 : 1
        border.color: row.visualFocus ? AppTheme.colors.text : AppTheme.surfaces.panelBorder
        Rectangle {
            x: row.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            radius: 9
            color: row.checked ? "white" : AppTheme.surfaces.textMuted
        }
    }
    contentItem: Column {
        rightPadding: row.indicator.width + AppTheme.spaceM
        spacing: 2
        Text {
            width: row.availableWidth - row.indicator.width - AppTheme.spaceM
            text: row.title
            color: AppTheme.colors.text
            font: AppTheme.bodyLarge
            wrapMode: Text.Wrap
        }
        Text {
            width: row.availableWidth - row.indicator.width - AppTheme.spaceM
            text: row.subtitle
            color: AppTheme.surfaces.textMuted
            font: AppTheme.bodySmall
            wrapMode: Text.Wrap
        }
    }
}
