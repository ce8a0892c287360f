import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A notice panel above the form (load failed, offline copy) with an optional retry.
Rectangle {
    id: panel
    property string title: ""
    property string body: ""
    property string retryKey: ""
    property bool retryEnabled: true
    signal retry()

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM
    radius: AppTheme.panelRadius
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.colors.error

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: panel.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: panel.title
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.titleSmall.pixelSize
            font.bold: true
            color: AppTheme.colors.text
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: panel.body
            font: AppTheme.bodyMedium
            color: AppTheme.colors.text
            wrapMode: Text.Wrap
        }
        PelarButton {
            objectName: panel.retryKey
            visible: panel.retryKey !== ""
            variant: "tonal"
            text: Copy.t("retry")
            enabled: panel.retryEnabled
            onClicked: panel.retry()
        }
    }
}
