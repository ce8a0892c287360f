import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The first dive number, the unit system and the temperature scale of the logbook.
Rectangle {
    id: sheet
    objectName: "logbook-settings-sheet"
    property NavigatorRoute route: null
    property LogbookSettingsSheetState settings: null

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + AppTheme.spaceL + AppTheme.spaceXl
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }

    Connections {
        target: sheet.settings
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
            Label {
                text: Copy.t("logbookFirstNumber")
                font: AppTheme.labelLarge
                color: AppTheme.colors.inputLabel
            }
            TextField {
                id: firstField
                objectName: "logbook-first-number"
                Layout.fillWidth: true
                focus: true
                text: sheet.settings ? sheet.settings.firstText : ""
                inputMethodHints: Qt.ImhDigitsOnly
                validator: FirstDiveNumberValidator {}
                font: AppTheme.bodyLarge
                color: AppTheme.colors.text
                Accessible.name: Copy.t("logbookFirstNumber")
                background: Rectangle {
                    radius: AppTheme.controlRadius
                    color: AppTheme.surfaces.chipFill
                    border.width: firstField.activeFocus ? 2 : 1
                    border.color: sheet.settings && !sheet.settings.firstValid ? AppTheme.colors.error
                                : firstField.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
                }
                onTextEdited: if (sheet.settings) sheet.settings.firstText = text
                // Enter is the field's done action; leaving the field saves nothing.
                onAccepted: if (sheet.settings) sheet.settings.submitFirst()
            }
            Label {
                objectName: "logbook-first-number-hint"
                Layout.fillWidth: true
                readonly property bool invalid: sheet.settings !== null && !sheet.settings.firstValid
                text: Copy.t("logbookInvalidNumber")
                font: AppTheme.bodySmall
                color: invalid ? AppTheme.colors.error : AppTheme.surfaces.textMuted
                wrapMode: Text.Wrap
            }
        }

        SettingSwitchRow {
            objectName: "logbook-units"
            Layout.fillWidth: true
            title: Copy.t("logbookUnits")
            subtitle: checked ? Copy.t("logbookUnitsImperial") : Copy.t("logbookUnitsMetric")
            checked: sheet.settings !== null && sheet.settings.imperial
            enabled: sheet.settings !== null && !sheet.settings.saving
            onToggled: sheet.settings.setImperial(checked)
        }
        SettingSwitchRow {
            objectName: "logbook-temp"
            Layout.fillWidth: true
            title: Copy.t("logbookTemp")
            subtitle: checked ? Copy.t("logbookTempF") : Copy.t("logbookTempC")
            checked: sheet.settings !== null && sheet.settings.fahrenheit
            enabled: sheet.settings !== null && !sheet.settings.saving
            onToggled: sheet.settings.setFahrenheit(checked)
        }

        PelarButton {
            objectName: "logbook-settings-save"
            Layout.alignment: Qt.AlignLeft
            text: Copy.t("save")
            busy: sheet.settings !== null && sheet.settings.saving
            enabled: sheet.settings !== null && !sheet.settings.saving
            onClicked: sheet.settings.saveAndClose()
        }
    }
}
