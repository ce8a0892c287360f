import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One day to pick: typed, or moved with the arrow keys (a day; a week with Page Up and
// Down); Enter takes it, Escape closes without a day.
DialogFrame {
    id: dialog
    objectName: "group-date-dialog"
    property NavigatorRoute route: null
    required property GroupDateDialogState state
    required property string question

    title: question
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: {
        dayField.forceActiveFocus()
        dayField.selectAll()
    }

    function take() {
        if (dialog.state.valid) dialog.route.close(dialog.state.isoDay)
    }

    PelarTextField {
        id: dayField
        objectName: "group-date-field"
        Layout.fillWidth: true
        label: dialog.question
        Accessible.name: label
        placeholderText: Copy.t("equipDateFormatHint")
        text: dialog.state.text
        error: !dialog.state.valid
        onTextEdited: dialog.state.text = text
        Keys.onUpPressed: dialog.state.step(1)
        Keys.onDownPressed: dialog.state.step(-1)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageUp) { dialog.state.step(7); event.accepted = true }
            else if (event.key === Qt.Key_PageDown) { dialog.state.step(-7); event.accepted = true }
        }
        Keys.onReturnPressed: dialog.take()
        Keys.onEnterPressed: dialog.take()
    }
    PelarText {
        objectName: "group-date-shown"
        Layout.fillWidth: true
        role: "caption"
        text: dialog.state.valid ? dialog.state.shown : dialog.state.error
        color: dialog.state.valid ? AppTheme.surfaces.textMuted : AppTheme.colors.error
        wrapMode: Text.Wrap
    }
    buttons: [
        PelarButton {
            objectName: "group-date-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.close()
        },
        PelarButton {
            objectName: "group-date-ok"
            enabled: dialog.state.valid
            text: Copy.t("ok")
            onClicked: dialog.take()
        }
    ]
}
