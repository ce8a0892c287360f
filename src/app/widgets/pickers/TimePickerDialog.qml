import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// An hour and a minute on the 24-hour clock: typed, stepped with the arrow keys or the
// buttons around each field. Enter takes the time, Escape closes without one. The keys of
// its controls start with the state's prefix.
DialogFrame {
    id: dialog
    property NavigatorRoute route: null
    required property TimePickerState state
    readonly property string prefix: dialog.state.keyPrefix

    objectName: prefix + "-time-dialog"
    title: dialog.state.title
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: hourField.forceActiveFocus()

    function take() {
        const chosen = dialog.state.chosenText()
        if (chosen !== "" && dialog.route) dialog.route.close(chosen)
    }

    PelarText {
        objectName: dialog.prefix + "-chosen-day"
        visible: dialog.state.dayText !== ""
        Layout.fillWidth: true
        text: dialog.state.dayText
        role: "strong"
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: AppTheme.spaceS
        ColumnLayout {
            Layout.preferredWidth: 2 * AppTheme.controlHeight
            spacing: AppTheme.spaceXs
            PelarButton {
                objectName: dialog.prefix + "-hour-up"
                Layout.fillWidth: true
                variant: "text"
                text: "+"
                textPixelSize: AppTheme.titleLarge.pixelSize
                activeFocusOnTab: false
                Accessible.name: Copy.t("hourLater")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("hourLater")
                onClicked: dialog.state.stepHour(1)
            }
            PelarTextField {
                id: hourField
                objectName: dialog.prefix + "-hour"
                Layout.fillWidth: true
                label: Copy.t("timeHour")
                text: dialog.state.hourText
                maximumLength: 2
                inputMethodHints: Qt.ImhDigitsOnly
                horizontalAlignment: TextInput.AlignHCenter
                error: dialog.state.timeError !== ""
                onTextEdited: dialog.state.typeTime(text, minuteField.text)
                onAccepted: dialog.take()
                Keys.onUpPressed: dialog.state.stepHour(1)
                Keys.onDownPressed: dialog.state.stepHour(-1)
            }
            PelarButton {
                objectName: dialog.prefix + "-hour-down"
                Layout.fillWidth: true
                variant: "text"
                text: "−"
                textPixelSize: AppTheme.titleLarge.pixelSize
                activeFocusOnTab: false
                Accessible.name: Copy.t("hourEarlier")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("hourEarlier")
                onClicked: dialog.state.stepHour(-1)
            }
        }
        PelarText { text: ":"; role: "display" }
        ColumnLayout {
            Layout.preferredWidth: 2 * AppTheme.controlHeight
            spacing: AppTheme.spaceXs
            PelarButton {
                objectName: dialog.prefix + "-minute-up"
                Layout.fillWidth: true
                variant: "text"
                text: "+"
                textPixelSize: AppTheme.titleLarge.pixelSize
                activeFocusOnTab: false
                Accessible.name: Copy.t("minuteLater")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("minuteLater")
                onClicked: dialog.state.stepMinute(1)
            }
            PelarTextField {
                id: minuteField
                objectName: dialog.prefix + "-minute"
                Layout.fillWidth: true
                label: Copy.t("timeMinute")
                text: dialog.state.minuteText
                maximumLength: 2
                inputMethodHints: Qt.ImhDigitsOnly
                horizontalAlignment: TextInput.AlignHCenter
                error: dialog.state.timeError !== ""
                onTextEdited: dialog.state.typeTime(hourField.text, text)
                onAccepted: dialog.take()
                Keys.onUpPressed: dialog.state.stepMinute(1)
                Keys.onDownPressed: dialog.state.stepMinute(-1)
            }
            PelarButton {
                objectName: dialog.prefix + "-minute-down"
                Layout.fillWidth: true
                variant: "text"
                text: "−"
                textPixelSize: AppTheme.titleLarge.pixelSize
                activeFocusOnTab: false
                Accessible.name: Copy.t("minuteEarlier")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("minuteEarlier")
                onClicked: dialog.state.stepMinute(-1)
            }
        }
    }
    PelarText {
        objectName: dialog.prefix + "-time-error"
        visible: dialog.state.timeError !== ""
        Layout.fillWidth: true
        text: dialog.state.timeError
        color: AppTheme.colors.error
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            objectName: dialog.prefix + "-cancel"
            variant: "text"
            text: Copy.t("cancel")
            onClicked: dialog.route.dismiss()
        },
        PelarButton {
            objectName: dialog.prefix + "-save"
            enabled: dialog.state.canChoose
            text: Copy.t("ok")
            onClicked: dialog.take()
        }
    ]
}
