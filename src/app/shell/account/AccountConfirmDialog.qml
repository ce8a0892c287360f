import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A yes/no question of the account sheet. The buttons' keys follow the dialog's: the key
// without its "-confirm" ending, then "-cancel" and "-yes".
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    property string key: ""
    property string message: ""
    property string accept: ""
    readonly property string prefix: key.endsWith("-confirm")
                                     ? key.substring(0, key.length - 8) : key

    objectName: key
    focus: true
    Keys.onEscapePressed: dialog.route.close(false)

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: dialog.message
        color: AppTheme.surfaces.textStrong
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            objectName: dialog.prefix + "-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close(false)
        },
        PelarButton {
            objectName: dialog.prefix + "-yes"
            variant: "filled"
            focus: true
            text: dialog.accept
            onClicked: dialog.route.close(true)
        }
    ]
}
