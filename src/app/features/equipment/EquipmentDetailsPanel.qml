import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The category part of an item: the category, a cylinder's or a suit's own fields, the
// serial number, the dive-count offset and whether the item is retired.
ColumnLayout {
    id: panel
    required property EquipmentDetailsController details

    // The texts of the given keys, in their order.
    function texts(keys: list<string>): list<string> {
        const out = []
        for (let i = 0; i < keys.length; ++i) out.push(Copy.t(keys[i]))
        return out
    }

    spacing: AppTheme.spaceS

    // A choice among `values` shown through their copy keys, its label above it and an
    // empty first entry: "—" unless `noneText` says otherwise.
    component Choice: ColumnLayout {
        id: choice
        property alias key: box.objectName
        property string label: ""
        property string noneText: "—"
        property var values: []
        property var names: []
        property string value: ""
        signal picked(string value)
        // The choices after the empty entry.
        function withNone(names: list<string>): list<string> {
            const out = [choice.noneText]
            for (let i = 0; i < names.length; ++i) out.push(names[i])
            return out
        }
        Layout.fillWidth: true
        spacing: AppTheme.spaceXs
        PelarText {
            objectName: box.objectName + "-label"
            Layout.fillWidth: true
            role: "fieldLabel"
            text: choice.label
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        PelarComboBox {
            id: box
            Layout.fillWidth: true
            // Dark, a chip's fill is the sheet's own colour: framed like the fields beside it.
            surface: AppTheme.dark ? "clear" : "filled"
            label: choice.label
            model: choice.withNone(choice.names)
            currentIndex: choice.values.indexOf(choice.value) + 1
            onActivated: index => choice.picked(index <= 0 ? "" : choice.values[index - 1])
        }
    }

    Choice {
        key: "personal-equipment-category"
        label: Copy.t("equipCategory")
        noneText: Copy.t("equipCatNone")
        values: panel.details.categories
        names: panel.texts(panel.details.categoryKeys)
        value: panel.details.category
        onPicked: value => panel.details.category = value
    }

    GridLayout {
        Layout.fillWidth: true
        visible: panel.details.category === "cylinder"
        columns: 2
        columnSpacing: AppTheme.spaceM
        rowSpacing: AppTheme.spaceS
        PelarTextField {
            objectName: "personal-equipment-cyl-size"
            Layout.fillWidth: true
            label: Copy.t("tankVolume") + " (L)"
            placeholderText: label
            text: panel.details.cylSize
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.name: label
            onTextEdited: panel.details.cylSize = text
        }
        PelarTextField {
            objectName: "personal-equipment-cyl-work"
            Layout.fillWidth: true
            label: Copy.t("tankWork") + " (bar)"
            placeholderText: label
            text: panel.details.workPressure
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.name: label
            onTextEdited: panel.details.workPressure = text
        }
        Choice {
            key: "personal-equipment-cyl-material"
            label: Copy.t("equipMaterial")
            values: panel.details.materials
            names: [Copy.t("matSteel"), Copy.t("matAluminium"), Copy.t("matCarbon"), Copy.t("matOther")]
            value: panel.details.cylMaterial
            onPicked: value => panel.details.cylMaterial = value
        }
        PelarTextField {
            objectName: "personal-equipment-cyl-o2"
            Layout.fillWidth: true
            label: Copy.t("equipO2") + " (%)"
            placeholderText: label
            text: panel.details.oxygen
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.name: label
            onTextEdited: panel.details.oxygen = text
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: panel.details.category === "suit"
        spacing: AppTheme.spaceM
        Choice {
            key: "personal-equipment-suit-type"
            label: Copy.t("equipSuitType")
            values: panel.details.suitTypes
            names: [Copy.t("suitWet"), Copy.t("suitDry"), Copy.t("suitShorty"), Copy.t("suitSemidry")]
            value: panel.details.suitType
            onPicked: value => panel.details.suitType = value
        }
        Choice {
            key: "personal-equipment-suit-thickness"
            label: Copy.t("thickness")
            values: panel.details.thicknesses
            names: panel.details.thicknesses
            value: panel.details.suitThickness
            onPicked: value => panel.details.suitThickness = value
        }
    }

    PelarTextField {
        objectName: "personal-equipment-serial"
        Layout.fillWidth: true
        label: Copy.t("serialNumber")
        placeholderText: label
        text: panel.details.serial
        Accessible.name: label
        onTextEdited: panel.details.serial = text
    }
    PelarTextField {
        objectName: "personal-equipment-offset"
        Layout.fillWidth: true
        label: Copy.t("equipDiveOffset")
        placeholderText: label
        text: panel.details.diveOffset
        inputMethodHints: Qt.ImhDigitsOnly
        Accessible.name: label
        onTextEdited: panel.details.diveOffset = text
    }
    EquipmentSwitchRow {
        objectName: "personal-equipment-retired"
        Layout.fillWidth: true
        title: Copy.t("equipRetired")
        subtitle: Copy.t("equipRetiredHint")
        checked: panel.details.retired
        onToggled: panel.details.retired = checked
    }
}
