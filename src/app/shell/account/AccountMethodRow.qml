import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One sign-in method of the account: its name and kind, and a text button at the end.
RowLayout {
    id: row
    property string title
    property string subtitle
    property string actionKey
    property string actionLabel
    property bool actionEnabled: true
    signal triggered()

    Layout.fillWidth: true
    spacing: AppTheme.spaceM

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.title; font: AppTheme.bodyLarge; color: AppTheme.surfaces.textStrong }
        Text { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.subtitle; font: AppTheme.bodySmall; color: AppTheme.surfaces.textMuted }
    }
    PelarButton {
        objectName: row.actionKey
        variant: "text"
        text: row.actionLabel
        enabled: row.actionEnabled
        onClicked: row.triggered()
    }
}
