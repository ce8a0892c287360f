import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Asks what happens to unsaved edits before a step: cancel, discard or save.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    property string bodyKey: "diveStepUnsavedBody"
    property string keyPrefix: "dive"

    objectName: keyPrefix + "-step-unsaved"
    title: Copy.t("diveStepUnsavedTitle")

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: Copy.t(dialog.bodyKey)
        color: AppTheme.surfaces.textStrong
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            objectName: dialog.keyPrefix + "-step-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close()
        },
        PelarButton {
            objectName: dialog.keyPrefix + "-step-discard"
            variant: "text"
            text: Copy.t("diveStepDiscard")
            onClicked: dialog.route.close("discard")
        },
        PelarButton {
            objectName: dialog.keyPrefix + "-step-save"
            variant: "filled"
            focus: true
            text: Copy.t("save")
            onClicked: dialog.route.close("save")
        }
    ]
}
