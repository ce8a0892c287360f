import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A yes/no question of the account sheet. The buttons' keys follow the dialog's: the key
// without its "-confirm" ending, then "-cancel" and "-yes".
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    property string dialogKey: ""
    property string bodyText: ""
    property string yesLabel: ""
    readonly property string prefix: dialogKey.endsWith("-confirm")
                                     ? dialogKey.substring(0, dialogKey.length - 8) : dialogKey

    objectName: dialogKey
    focus: true
    Keys.onEscapePressed: dialog.route.close(false)

    Text {
        Layout.fillWidth: true
        text: dialog.bodyText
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
            text: dialog.yesLabel
            onClicked: dialog.route.close(true)
        }
    ]
}
