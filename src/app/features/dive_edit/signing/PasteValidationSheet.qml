import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The code entry's content: the code or link, the PIN and the check. A code the service
// knows closes the sheet, and the confirm sheet follows.
Rectangle {
    id: sheet
    objectName: "paste-validation-sheet"
    property NavigatorRoute route: null
    required property PasteValidationSheetState pasteState

    color: AppTheme.colors.background
    Rectangle {
        // The sheet fill is translucent; the base keeps it readable over anything.
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    Component.onDestruction: pasteState.closeSheet()
    Keys.onEscapePressed: if (route) route.dismiss()
    Connections {
        target: sheet.pasteState
        function onRecognised() { if (sheet.route) sheet.route.close(true) }
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceM

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Copy.t("moreEnterCode")
            font: AppTheme.titleLarge
            color: AppTheme.colors.text
        }
        Label {
            textFormat: Text.PlainText
            objectName: "paste-validation-help"
            Layout.fillWidth: true
            text: Copy.t("pasteHelp")
            font: AppTheme.bodyMedium
            color: AppTheme.surfaces.textMuted
            wrapMode: Text.WordWrap
        }
        Label {
            textFormat: Text.PlainText
            text: Copy.t("codeOrLink")
            font: AppTheme.labelMedium
            color: AppTheme.colors.inputLabel
        }
        ValidationTextField {
            id: code
            objectName: "paste-validation-token"
            Layout.fillWidth: true
            placeholderText: Copy.t("pasteLiveOrV")
            Accessible.name: Copy.t("codeOrLink")
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            text: pasteState.codeText
            focus: true
            onTextEdited: pasteState.codeText = text
            onAccepted: pasteState.submit()
        }
        Label {
            textFormat: Text.PlainText
            text: Copy.t("pinLiveOnly")
            font: AppTheme.labelMedium
            color: AppTheme.colors.inputLabel
        }
        ValidationTextField {
            objectName: "paste-validation-pin"
            Layout.fillWidth: true
            Accessible.name: Copy.t("pinLiveOnly")
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 6
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
            text: pasteState.pinText
            onTextEdited: pasteState.pinText = text
            onAccepted: pasteState.submit()
        }
        Label {
            textFormat: Text.PlainText
            objectName: "paste-validation-error"
            Layout.fillWidth: true
            visible: pasteState.errorText !== ""
            text: pasteState.errorText
            font: AppTheme.bodyMedium
            color: AppTheme.colors.error
            wrapMode: Text.WordWrap
        }
        PelarButton {
            objectName: "paste-validation-submit"
            Layout.fillWidth: true
            variant: "filled"
            enabled: !pasteState.busy
            text: pasteState.submitLabel
            onClicked: pasteState.submit()
        }
    }
}
