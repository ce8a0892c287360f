import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The head of the catalogue's editor sheets: the close button, the title and the save
// button, which reads "busy" and waits while a save runs; the failure line under it.
ColumnLayout {
    id: header
    property string keyPrefix: ""
    property string title: ""
    property bool saving: false
    property string errorText: ""
    signal closeClicked()
    signal saveClicked()

    spacing: AppTheme.spaceS

    RowLayout {
        Layout.fillWidth: true
        spacing: AppTheme.spaceS
        PelarSheetCloseButton {
            objectName: header.keyPrefix + "-close"
            handled: true
            onPressedClose: header.closeClicked()
        }
        PelarText {
            objectName: header.keyPrefix + "-title"
            Layout.fillWidth: true
            role: "title"
            text: header.title
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
        PelarButton {
            objectName: header.keyPrefix + "-save"
            enabled: !header.saving
            busy: header.saving
            text: header.saving ? Copy.t("busy") : Copy.t("save")
            onClicked: header.saveClicked()
        }
    }
    InlineError {
        objectName: header.keyPrefix + "-error"
        Layout.fillWidth: true
        text: header.errorText
    }
}
