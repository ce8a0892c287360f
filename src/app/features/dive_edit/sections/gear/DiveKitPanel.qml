import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The equipment group: the diver's kit for the dive, the suit, the gear checklist, other
// gear and the dive computer.
ColumnLayout {
    id: panel
    objectName: "dive-equipment"
    required property DiveKitSection section
    property bool enabledInput: true

    spacing: AppTheme.spaceM
    enabled: enabledInput

    PelarText {
        text: Copy.t("moreEquipment")
        role: "subtitle"
    }

    // The kit block, or its empty state.
    ColumnLayout {
        objectName: panel.section.kitEmpty ? "dive-kit-empty" : "dive-kit"
        Layout.fillWidth: true
        visible: panel.section.kitActive
        spacing: AppTheme.spaceS
        PelarText {
            visible: panel.section.kitEmpty
            Layout.fillWidth: true
            text: Copy.t("diveKitEmptyHint")
            wrapMode: Text.WordWrap
            role: "caption"
        }
        PelarText {
            objectName: "dive-kit-source"
            visible: !panel.section.kitEmpty && text !== ""
            text: panel.section.kitSourceLine
            role: "caption"
        }
        PelarComboBox {
            id: setPick
            objectName: "dive-kit-set"
            Layout.fillWidth: true
            visible: !panel.section.kitEmpty && panel.section.kitSetChoices.length > 1
            model: panel.section.kitSetChoices
            textRole: "name"
            valueRole: "id"
            font: AppTheme.bodyMedium
            displayText: currentIndex < 0 || panel.section.matchingKitSetId === "" ? Copy.t("diveKitPick") : currentText
            currentIndex: {
                const id = panel.section.matchingKitSetId
                if (id === "") return -1
                for (let i = 0; i < panel.section.kitSetChoices.length; ++i)
                    if (panel.section.kitSetChoices[i].id === id) return i
                return -1
            }
            label: Copy.t("diveKitPick")
            onActivated: index => panel.section.pickKitSet(panel.section.kitSetChoices[index].id)
        }
        Flow {
            Layout.fillWidth: true
            visible: !panel.section.kitEmpty
            spacing: AppTheme.spaceXs
            Repeater {
                model: panel.section.kitChipRows
                delegate: DiveConditionsChip {
                    id: kitChip
                    required property string itemId
                    required property string name
                    required property bool selected
                    objectName: "dive-kit-" + kitChip.itemId
                    text: kitChip.name
                    checked: kitChip.selected
                    onClicked: panel.section.toggleKitItem(kitChip.itemId, !kitChip.selected)
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            visible: panel.section.canOpenEquipment
            spacing: AppTheme.spaceS
            PelarButton {
                objectName: "dive-kit-add-item"
                variant: "text"
                iconName: "add"
                text: Copy.t("addGear")
                enabled: panel.section.kitButtonsEnabled
                onClicked: panel.section.openEquipment("item")
            }
            PelarButton {
                objectName: "dive-kit-manage"
                visible: !panel.section.kitEmpty
                variant: "text"
                lineIcon: "edit"
                text: Copy.t("diveKitManage")
                enabled: panel.section.kitButtonsEnabled
                onClicked: panel.section.openEquipment("")
            }
            PelarButton {
                objectName: "dive-kit-add-set"
                variant: "text"
                iconName: "add"
                text: Copy.t("kitSetAdd")
                enabled: panel.section.kitButtonsEnabled
                onClicked: panel.section.openEquipment("set")
            }
        }
        PelarText {
            objectName: "dive-kit-offline"
            visible: !panel.section.kitButtonsEnabled
            text: Copy.t("diveKitOffline")
            role: "caption"
        }
    }

    Label {
        textFormat: Text.PlainText
        objectName: "dive-checklist-title"
        text: panel.section.checklistTitle
        font: AppTheme.titleSmall
        color: AppTheme.colors.text
    }
    PelarText {
        text: Copy.t("wetsuit")
        role: "fieldLabel"
    }
    RowLayout {
        objectName: "dive-wetsuit-from-kit"
        Layout.fillWidth: true
        visible: panel.section.suitFromKitLine !== ""
        PelarText {
            Layout.fillWidth: true
            text: panel.section.suitFromKitLine
            elide: Text.ElideRight
            role: "body"
        }
        PelarButton {
            objectName: "dive-wetsuit-change"
            variant: "text"
            text: Copy.t("diveKitChange")
            onClicked: panel.section.releaseSuitLine()
        }
    }
    PelarComboBox {
        objectName: "dive-wetsuit"
        Layout.fillWidth: true
        visible: panel.section.suitFromKitLine === ""
        model: panel.section.wetsuitChoices.map(c => c === "Other…" ? Copy.t("wetsuitOther") : c)
        currentIndex: panel.section.wetsuitChoices.indexOf(panel.section.wetsuit)
        displayText: currentIndex < 0 ? Copy.t("thickness") : currentText
        font: AppTheme.bodyMedium
        label: Copy.t("wetsuit")
        onActivated: index => panel.section.wetsuit = panel.section.wetsuitChoices[index]
    }
    Flow {
        Layout.fillWidth: true
        spacing: AppTheme.spaceXs
        Repeater {
            model: panel.section.gearChipRows
            delegate: DiveConditionsChip {
                id: gearChip
                required property string key
                required property string label
                required property bool selected
                objectName: "dive-gear-" + gearChip.key
                text: gearChip.label
                checked: gearChip.selected
                onClicked: panel.section.toggleGearFlag(gearChip.key)
            }
        }
    }
    DiveConditionsField {
        Layout.fillWidth: true
        key: "dive-other-gear"
        label: Copy.t("other")
        numeric: false
        text: panel.section.otherGearText
        onEdited: t => panel.section.otherGearText = t
    }
    DiveConditionsField {
        Layout.fillWidth: true
        visible: panel.section.professional
        key: "dive-suit"
        label: Copy.t("wetsuit")
        numeric: false
        text: panel.section.suitText
        onEdited: t => panel.section.suitText = t
    }

    Label {
        textFormat: Text.PlainText
        text: Copy.t("computer")
        font: AppTheme.titleSmall
        color: AppTheme.colors.text
    }
    RowLayout {
        objectName: "dive-comp-from-kit"
        Layout.fillWidth: true
        visible: panel.section.computerFromKitLine !== ""
        PelarText {
            Layout.fillWidth: true
            text: panel.section.computerFromKitLine
            elide: Text.ElideRight
            role: "body"
        }
        PelarButton {
            objectName: "dive-comp-change"
            variant: "text"
            text: Copy.t("diveKitChange")
            onClicked: panel.section.releaseComputerLine()
        }
    }
    GridLayout {
        Layout.fillWidth: true
        visible: panel.section.computerFromKitLine === ""
        columns: panel.width < 520 ? 1 : 3
        columnSpacing: AppTheme.spaceS
        DiveConditionsField {
            Layout.fillWidth: true
            key: "dive-comp-brand"
            label: Copy.t("brand")
            numeric: false
            text: panel.section.compBrandText
            onEdited: t => panel.section.compBrandText = t
        }
        DiveConditionsField {
            Layout.fillWidth: true
            key: "dive-comp-model"
            label: Copy.t("model")
            numeric: false
            text: panel.section.compModelText
            onEdited: t => panel.section.compModelText = t
        }
        DiveConditionsField {
            Layout.fillWidth: true
            key: "dive-comp-serial"
            label: Copy.t("serialNumber")
            numeric: false
            text: panel.section.compSerialText
            onEdited: t => panel.section.compSerialText = t
        }
    }
    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: Copy.t("samplesViaImport")
        wrapMode: Text.WordWrap
        font: AppTheme.labelSmall
        color: AppTheme.surfaces.textMuted
    }
}
