import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The inline banner of a failed upload: "Upload failed." with the screen's message, the
// files that failed when there are several, a retry (when offered) and a close button.
Rectangle {
    id: banner
    objectName: "media-upload-failed-inline"
    property string message: ""
    property bool canRetry: true
    property UploadFailuresModel failures: null
    signal retry()
    signal closed()

    implicitHeight: row.implicitHeight + 2 * AppTheme.spaceM
    radius: 12
    color: Qt.rgba(AppTheme.colors.error.r, AppTheme.colors.error.g, AppTheme.colors.error.b, 0.14)
    border.width: 1
    border.color: AppTheme.colors.error

    RowLayout {
        id: row
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: banner.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS
        ShellIcon {
            Layout.alignment: Qt.AlignTop
            name: "cloudOff"
            size: 20
            color: AppTheme.colors.error
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "media-upload-failed-text"
                Layout.fillWidth: true
                text: Copy.t("uploadFailed") + " " + banner.message
                color: AppTheme.surfaces.textStrong
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
            }
            Repeater {
                model: banner.failures !== null ? banner.failures.failedFiles : []
                delegate: Text {
                    required property var modelData
                    objectName: "media-upload-failed-file-" + modelData.id
                    Layout.fillWidth: true
                    text: modelData.text
                    color: AppTheme.surfaces.textStrong
                    font: AppTheme.bodySmall
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
        PelarButton {
            objectName: "media-upload-retry-inline"
            visible: banner.canRetry
            variant: "text"
            text: Copy.t("retry")
            onClicked: banner.retry()
        }
        PelarButton {
            objectName: "media-upload-failed-close"
            variant: "text"
            iconName: "close"
            text: ""
            implicitWidth: 36
            Accessible.name: Copy.t("close")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("close")
            onClicked: banner.closed()
        }
    }
}
