import QtQuick
import QtQuick.Layouts
import Pelarvinde

// An editor's banner for an upload that failed: the message after the upload's lead text,
// a retry where the failure allows one, and a close button that drops it.
Rectangle {
    id: banner
    property string message: ""
    property bool canRetry: false
    signal retry()
    signal closed()

    objectName: "media-upload-failed-inline"
    radius: AppTheme.controlRadius
    color: Qt.alpha(AppTheme.colors.error, 0.14)
    implicitHeight: row.implicitHeight + 2 * AppTheme.spaceS
    Accessible.role: Accessible.AlertMessage
    Accessible.name: lead.text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: AppTheme.spaceS
        spacing: AppTheme.spaceS
        LineIcon {
            name: "cloudOff"
            size: AppTheme.iconMedium
            color: AppTheme.colors.error
        }
        PelarText {
            id: lead
            objectName: "media-upload-failed-text"
            Layout.fillWidth: true
            text: Copy.t("uploadFailed") + " " + banner.message
            wrapMode: Text.Wrap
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
            implicitWidth: AppTheme.controlHeight
            Accessible.name: Copy.t("close")
            onClicked: banner.closed()
        }
    }
}
