import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// One tank: size and pressures, material, description, gas, and for nitrox the oxygen,
// ppO2, MOD, best mix and warnings.
Rectangle {
    id: card
    required property DiveTanksSection section
    required property TankDraft tank
    readonly property string prefix: "dive-tank-" + tank.position
    readonly property bool wide: width - 2 * AppTheme.spaceM >= AppTheme.narrowWidth

    objectName: prefix
    radius: AppTheme.panelRadius
    border.width: 1.6
    border.color: tank.accent
    color: Qt.rgba(tank.accent.r, tank.accent.g, tank.accent.b, 0.08)
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: card.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS

        Label {
            textFormat: Text.PlainText
            objectName: card.prefix + "-title"
            text: card.tank.title
            font: AppTheme.titleSmall
            color: AppTheme.colors.text
        }
        PelarText {
            text: card.tank.subtitle
            role: "caption"
        }
        GridLayout {
            Layout.fillWidth: true
            columns: card.wide ? 3 : 2
            columnSpacing: AppTheme.spaceS
            rowSpacing: AppTheme.spaceS
            DiveConditionsField {
                Layout.fillWidth: true
                key: card.prefix + "-size"
                label: Copy.t("tankVolume")
                suffix: card.section.volumeUnit
                text: card.tank.sizeText
                onEdited: t => card.tank.sizeText = t
            }
            DiveConditionsField {
                Layout.fillWidth: true
                key: card.prefix + "-start"
                label: Copy.t("tankStart")
                suffix: card.section.pressureUnit
                invalid: card.tank.invalidField === "start"
                text: card.tank.startText
                onEdited: t => card.tank.startText = t
            }
            DiveConditionsField {
                Layout.fillWidth: true
                key: card.prefix + "-end"
                label: Copy.t("tankEnd")
                suffix: card.section.pressureUnit
                invalid: card.tank.invalidField === "end"
                text: card.tank.endText
                onEdited: t => card.tank.endText = t
            }
        }
        DiveConditionsField {
            Layout.fillWidth: true
            visible: card.section.professional
            key: card.prefix + "-work"
            label: Copy.t("tankWork") + " (" + card.section.pressureUnit + ")"
            invalid: card.tank.invalidField === "work"
            text: card.tank.workText
            onEdited: t => card.tank.workText = t
        }
        PelarText {
            text: Copy.t("diveMaterial")
            role: "fieldLabel"
        }
        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs
            Repeater {
                // Copy keys, not texts: a change of language keeps the chips.
                model: [{ key: "steel", label: "matSteel" }, { key: "aluminium", label: "matAluminium" },
                        { key: "carbon", label: "matCarbon" }, { key: "other", label: "matOther" }]
                delegate: DiveConditionsChip {
                    required property var modelData
                    objectName: card.prefix + "-material-" + modelData.key
                    text: Copy.t(modelData.label)
                    checked: card.tank.material === modelData.key
                    onClicked: card.tank.material = modelData.key
                }
            }
        }
        DiveConditionsField {
            Layout.fillWidth: true
            key: card.prefix + "-description"
            label: Copy.t("description")
            numeric: false
            text: card.tank.descriptionText
            onEdited: t => card.tank.descriptionText = t
        }
        PelarText {
            text: Copy.t("gasMix")
            role: "fieldLabel"
        }
        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs
            Repeater {
                model: [{ key: "air", label: "diveAir" }, { key: "nitrox", label: "nitrox" }]
                delegate: DiveConditionsChip {
                    required property var modelData
                    objectName: card.prefix + "-gas-" + modelData.key
                    text: Copy.t(modelData.label)
                    checked: card.tank.gas === modelData.key
                    onClicked: card.tank.gas = modelData.key
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: card.tank.gas === "nitrox"
            spacing: AppTheme.spaceS
            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                DiveConditionsField {
                    Layout.fillWidth: true
                    key: card.prefix + "-o2"
                    label: "O₂ %"
                    text: card.tank.o2Text
                    onEdited: t => card.tank.o2Text = t
                }
                DiveConditionsField {
                    Layout.fillWidth: true
                    key: card.prefix + "-ppo2"
                    label: "ppO₂"
                    text: card.tank.ppo2Text
                    onEdited: t => card.tank.ppo2Text = t
                }
            }
            Label {
                textFormat: Text.PlainText
                text: card.tank.eanLine
                font: AppTheme.bodySmall
                color: AppTheme.colors.text
            }
            PelarText {
                objectName: card.prefix + "-mod"
                Layout.fillWidth: true
                visible: text !== ""
                text: card.tank.modLine
                wrapMode: Text.WordWrap
                role: "caption"
            }
            Label {
                textFormat: Text.PlainText
                objectName: card.prefix + "-mod-warning-" + card.tank.modWarning
                Layout.fillWidth: true
                visible: card.tank.modWarning !== ""
                text: "⚠ " + card.tank.modWarningText
                wrapMode: Text.WordWrap
                font: AppTheme.bodySmall
                color: card.tank.modWarningColour
            }
            Rectangle {
                objectName: card.prefix + "-bestmix-card"
                Layout.fillWidth: true
                visible: card.tank.bestMixText !== ""
                radius: AppTheme.controlRadius
                color: AppTheme.surfaces.chipFill
                implicitHeight: bestColumn.implicitHeight + 2 * AppTheme.spaceS
                ColumnLayout {
                    id: bestColumn
                    x: AppTheme.spaceS
                    y: AppTheme.spaceS
                    width: parent.width - 2 * AppTheme.spaceS
                    Label {
                        textFormat: Text.PlainText
                        text: Copy.t("modBestMixTitle")
                        color: AppTheme.colors.text
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: card.prefix + "-bestmix"
                        Layout.fillWidth: true
                        text: card.tank.bestMixText
                        wrapMode: Text.WordWrap
                        font: AppTheme.bodySmall
                        color: AppTheme.colors.text
                    }
                    PelarButton {
                        objectName: card.prefix + "-bestmix-apply"
                        variant: "outlined"
                        visible: card.tank.bestMixApplicable
                        text: Copy.t("modBestMixApply")
                        onClicked: card.tank.applyBestMix()
                    }
                }
            }
            Label {
                textFormat: Text.PlainText
                objectName: card.prefix + "-ppo2-warning-" + card.tank.ppo2Warning
                Layout.fillWidth: true
                visible: card.tank.ppo2Warning !== ""
                text: "⚠ " + card.tank.ppo2WarningText
                wrapMode: Text.WordWrap
                font: AppTheme.captionStrongFont
                color: card.tank.ppo2WarningColour
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: card.prefix + "-consumption"
            Layout.fillWidth: true
            visible: text !== ""
            text: card.tank.consumptionLine
            wrapMode: Text.WordWrap
            font: AppTheme.captionStrongFont
            color: AppTheme.colors.text
        }
    }
}
