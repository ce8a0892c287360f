import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The service interval: every so many months and/or dives, and the reminder switch. The
// typed intervals stay while reminders are off.
ColumnLayout {
    id: panel
    objectName: "equipment-service-fields"
    required property EquipmentServiceController service

    spacing: AppTheme.spaceS
    PelarText {
        role: "strong"
        text: Copy.t("gearServiceInterval")
    }
    PelarText {
        Layout.fillWidth: true
        role: "caption"
        text: Copy.t("gearServiceIntervalHint")
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: AppTheme.spaceM
        PelarTextField {
            objectName: "equipment-service-months"
            Layout.fillWidth: true
            enabled: !panel.service.reminderOff
            label: Copy.t("gearServiceEveryMonths")
            placeholderText: "12"
            text: panel.service.everyMonths
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: label
            onTextEdited: panel.service.everyMonths = text
        }
        PelarTextField {
            objectName: "equipment-service-dives"
            Layout.fillWidth: true
            enabled: !panel.service.reminderOff
            label: Copy.t("gearServiceEveryDives")
            placeholderText: "100"
            text: panel.service.everyDives
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: label
            onTextEdited: panel.service.everyDives = text
        }
    }
    EquipmentSwitchRow {
        objectName: "equipment-service-off"
        Layout.fillWidth: true
        title: Copy.t("gearServiceReminder")
        checked: !panel.service.reminderOff
        onToggled: panel.service.reminderOff = !checked
    }
}
