import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The first dive number, the unit system and the temperature scale of the logbook.
Rectangle {
    id: sheet
    objectName: "logbook-settings-sheet"
    property NavigatorRoute route: null
    required property LogbookSettingsSheetState state

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + AppTheme.spaceL + AppTheme.spaceXl
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }

    Connections {
        target: sheet.state
        function onCloseRequested() { if (sheet.route) sheet.route.close() }
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceM

        RowLayout {
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Copy.t("logbookSettings")
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.titleLarge.pixelSize
                font.bold: true
                color: AppTheme.colors.text
            }
            PelarSheetCloseButton {
                objectName: "logbook-settings-close"
                route: sheet.route
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs
            PelarText {
                role: "label"
                color: AppTheme.colors.inputLabel
                text: Copy.t("logbookFirstNumber")
            }
            PelarTextField {
                id: firstField
                objectName: "logbook-first-number"
                Layout.fillWidth: true
                focus: true
                surface: "filled"
                label: Copy.t("logbookFirstNumber")
                error: !sheet.state.firstValid
                text: sheet.state.firstText
                inputMethodHints: Qt.ImhDigitsOnly
                validator: FirstDiveNumberValidator {}
                onTextEdited: sheet.state.firstText = text
                // Enter is the field's done action; leaving the field saves nothing.
                onAccepted: sheet.state.submitFirst()
            }
            PelarText {
                objectName: "logbook-first-number-hint"
                Layout.fillWidth: true
                readonly property bool invalid: !sheet.state.firstValid
                role: "caption"
                text: Copy.t("logbookInvalidNumber")
                color: invalid ? AppTheme.colors.error : AppTheme.surfaces.textMuted
                wrapMode: Text.Wrap
            }
        }

        SettingSwitchRow {
            objectName: "logbook-units"
            Layout.fillWidth: true
            title: Copy.t("logbookUnits")
            subtitle: checked ? Copy.t("logbookUnitsImperial") : Copy.t("logbookUnitsMetric")
            checked: sheet.state.imperial
            enabled: !sheet.state.busy
            onToggled: sheet.state.setImperial(checked)
        }
        SettingSwitchRow {
            objectName: "logbook-temp"
            Layout.fillWidth: true
            title: Copy.t("logbookTemp")
            subtitle: checked ? Copy.t("logbookTempF") : Copy.t("logbookTempC")
            checked: sheet.state.fahrenheit
            enabled: !sheet.state.busy
            onToggled: sheet.state.setFahrenheit(checked)
        }

        PelarButton {
            objectName: "logbook-settings-save"
            Layout.alignment: Qt.AlignLeft
            text: Copy.t("save")
            busy: sheet.state.busy
            enabled: !sheet.state.busy
            onClicked: sheet.state.saveAndClose()
        }
    }
}
