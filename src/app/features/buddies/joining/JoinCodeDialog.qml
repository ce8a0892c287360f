import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Asks for a buddy's join link or code, typed or pasted; closes with the text.
DialogFrame {
    id: dialog
    objectName: "buddy-scan-code-dialog"
    property NavigatorRoute route: null

    title: Copy.t("buddyScanCodeTitle")
    Keys.onEscapePressed: if (route) route.dismiss()

    PelarTextField {
        id: field
        objectName: "buddy-scan-code-field"
        Layout.fillWidth: true
        focus: true
        placeholderText: "https://pelarvinde.app/j/..."
        Accessible.name: Copy.t("buddyScanCodeTitle")
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhUrlCharactersOnly
        onAccepted: if (dialog.route) dialog.route.close(text)
        Component.onCompleted: forceActiveFocus()
    }

    buttons: [
        PelarButton {
            objectName: "buddy-scan-code-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.dismiss()
        },
        PelarButton {
            objectName: "buddy-scan-code-submit"
            text: Copy.t("link")
            onClicked: dialog.route.close(field.text)
        }
    ]
}
