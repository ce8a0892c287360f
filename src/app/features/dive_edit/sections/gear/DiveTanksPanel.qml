import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The dive's tanks (the first, or all three for Explorer) and the gas used over all of them.
ColumnLayout {
    id: panel
    objectName: "dive-tanks"
    required property DiveTanksSection section
    property bool enabledInput: true

    spacing: AppTheme.spaceM
    enabled: enabledInput

    PelarText {
        objectName: "dive-tanks-title"
        text: Copy.t("diveKitTanks")
        role: "subtitle"
    }
    Repeater {
        model: panel.section.visibleTanks
        delegate: DiveTankCard {
            required property int index
            Layout.fillWidth: true
            section: panel.section
            tank: panel.section.tanks[index]
        }
    }
    Label {
        textFormat: Text.PlainText
        text: Copy.t("useAllTanks")
        font: AppTheme.titleSmall
        color: AppTheme.colors.text
    }
    PelarText {
        objectName: "dive-air-usage"
        Layout.fillWidth: true
        text: panel.section.airUsageLine
        wrapMode: Text.WordWrap
        role: "body"
    }
    PelarText {
        objectName: "dive-sac"
        Layout.fillWidth: true
        text: panel.section.sacLine
        role: "body"
    }
    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: panel.section.usageHint
        wrapMode: Text.WordWrap
        font: AppTheme.labelSmall
        color: AppTheme.surfaces.textMuted
    }
}
