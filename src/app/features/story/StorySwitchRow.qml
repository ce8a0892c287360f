import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One switch of the story card page with its title and, when given, a line under it.
PelarSwitch {
    id: row
    property string title: ""
    property string subtitle: ""

    text: title
    Accessible.name: title
    Accessible.description: subtitle
    contentItem: Column {
        rightPadding: row.indicator.width + AppTheme.spaceM
        spacing: AppTheme.spaceXs / 2
        PelarText {
            width: row.availableWidth - row.indicator.width - AppTheme.spaceM
            text: row.title
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        PelarText {
            width: row.availableWidth - row.indicator.width - AppTheme.spaceM
            visible: row.subtitle !== ""
            role: "caption"
            text: row.subtitle
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
}
