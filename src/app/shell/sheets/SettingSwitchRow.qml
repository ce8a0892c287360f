import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A switch with a title and a line under it that says what the position means.
PelarSwitch {
    id: row
    property string title: ""
    property string subtitle: ""

    text: title
    Accessible.description: subtitle
    leftPadding: 0
    rightPadding: 0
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
