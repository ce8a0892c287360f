import QtQuick
import Pelarvinde

// A failure shown where it happened, with an optional retry; hidden while empty.
Item {
    id: inline
    objectName: "inline-error"
    property string text: ""
    property bool canRetry: false
    signal retry()

    visible: text !== ""
    implicitWidth: column.implicitWidth
    implicitHeight: visible ? column.implicitHeight : 0

    Column {
        id: column
        width: parent.width
        spacing: AppTheme.spaceS
        PelarText {
            objectName: "inline-error-text"
            width: parent.width
            text: inline.text
            color: AppTheme.colors.error
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        PelarButton {
            objectName: "inline-error-retry"
            visible: inline.canRetry
            variant: "outlined"
            text: Copy.t("retry")
            onClicked: inline.retry()
        }
    }
}
