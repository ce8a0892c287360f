import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A switch with a title and a small line under it.
PelarSwitch {
    id: row
    property string title: ""
    property string subtitle: ""

    text: title
    Accessible.name: title
    Accessible.description: subtitle
    leftPadding: 0
    rightPadding: 0
    contentItem: Column {
        rightPadding: row.indicator.width + AppTheme.spaceM
        spacing: AppTheme.spaceXs / 2
        PelarText {
            width: row.availableWidth - row.indicator.width - AppTheme.spaceM
            role: "body"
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
