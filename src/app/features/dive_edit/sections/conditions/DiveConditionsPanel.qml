import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The conditions group: temperatures (with the weather service's suggestions), visibility,
// current, sea state, weather, weight, rating and dive type.
ColumnLayout {
    id: panel
    objectName: "dive-conditions"
    required property DiveConditionsSection section
    property bool enabledInput: true
    readonly property bool narrow: width < 520

    spacing: AppTheme.spaceM
    enabled: enabledInput

    PelarText {
        text: Copy.t("conditions")
        role: "subtitle"
    }

    GridLayout {
        Layout.fillWidth: true
        columns: panel.narrow ? 1 : 2
        columnSpacing: AppTheme.spaceM
        rowSpacing: AppTheme.spaceS

        DiveConditionsField {
            Layout.fillWidth: true
            key: "dive-water"
            label: Copy.t("waterAtDepth") + " " + panel.section.tempUnit
            text: panel.section.waterText
            onEdited: t => panel.section.waterText = t
        }
        RowLayout {
            Layout.fillWidth: true
            DiveConditionsField {
                Layout.fillWidth: true
                key: "dive-air"
                label: Copy.t("airTemp") + " " + panel.section.tempUnit
                text: panel.section.airText
                onEdited: t => panel.section.airText = t
            }
            ToolButton {
                objectName: "dive-air-meteo"
                visible: panel.section.airSuggested
                Layout.alignment: Qt.AlignBottom
                text: "ⓘ"
                ToolTip.visible: hovered || activeFocus
                ToolTip.text: panel.section.airSuggestionTip
                Accessible.name: panel.section.airSuggestionTip
            }
        }
        RowLayout {
            Layout.fillWidth: true
            DiveConditionsField {
                Layout.fillWidth: true
                key: "dive-surface-temp"
                label: Copy.t("surfaceTemp") + " " + panel.section.tempUnit
                text: panel.section.surfaceText
                onEdited: t => panel.section.surfaceText = t
            }
            ToolButton {
                objectName: "dive-surface-meteo"
                visible: panel.section.surfaceSuggested
                Layout.alignment: Qt.AlignBottom
                text: "ⓘ"
                ToolTip.visible: hovered || activeFocus
                ToolTip.text: panel.section.surfaceSuggestionTip
                Accessible.name: panel.section.surfaceSuggestionTip
            }
        }
        DiveConditionsField {
            Layout.fillWidth: true
            key: "dive-vis-hor"
            label: Copy.t("visibilityH") + " (" + panel.section.lengthUnit + ")"
            text: panel.section.visHorText
            onEdited: t => panel.section.visHorText = t
        }
        DiveConditionsField {
            Layout.fillWidth: true
            visible: panel.section.showExtras
            key: "dive-vis-ver"
            label: Copy.t("visibilityV") + " (" + panel.section.lengthUnit + ")"
            text: panel.section.visVerText
            onEdited: t => panel.section.visVerText = t
        }
        DiveConditionsField {
            Layout.fillWidth: true
            key: "dive-weight"
            label: panel.section.weightLabel
            text: panel.section.weightText
            onEdited: t => panel.section.weightText = t
        }
        DiveConditionsChoice {
            Layout.fillWidth: true
            visible: panel.section.showExtras
            key: "dive-current"
            hint: Copy.t("pickCurrent")
            label: Copy.t("current")
            choices: panel.section.currentChoices
            value: panel.section.current
            onChosen: k => panel.section.current = k
        }
        DiveConditionsChoice {
            Layout.fillWidth: true
            visible: panel.section.showExtras
            key: "dive-sea"
            hint: Copy.t("divePickSeaState")
            label: Copy.t("diveSeaState")
            choices: panel.section.seaChoices
            value: panel.section.sea
            onChosen: k => panel.section.sea = k
        }
        DiveConditionsChoice {
            Layout.fillWidth: true
            visible: panel.section.showExtras
            key: "dive-weather"
            hint: Copy.t("divePickWeather")
            label: Copy.t("diveWeather")
            choices: panel.section.weatherChoices
            value: panel.section.weather
            onChosen: k => panel.section.weather = k
        }
    }

    PelarText {
        text: Copy.t("rating")
        role: "fieldLabel"
    }
    Row {
        spacing: AppTheme.spaceXs
        Repeater {
            model: 5
            delegate: ToolButton {
                // The interface's own press of a Qt Quick button clicks nothing.
                Accessible.onPressAction: if (enabled) clicked()
                required property int index
                objectName: "dive-rating-" + (index + 1)
                text: index + 1 <= panel.section.rating ? "★" : "☆"
                font.pixelSize: AppTheme.titleLarge.pixelSize
                palette.buttonText: AppTheme.surfaces.accent
                Accessible.name: Copy.t("rating") + " " + (index + 1)
                onClicked: panel.section.rating = index + 1
            }
        }
    }

    PelarText {
        text: Copy.t("diveType")
        role: "fieldLabel"
    }
    Flow {
        Layout.fillWidth: true
        spacing: AppTheme.spaceXs
        Repeater {
            model: panel.section.diveTypeChoices
            delegate: DiveConditionsChip {
                required property var modelData
                objectName: "dive-type-" + modelData.key
                text: modelData.label
                checked: panel.section.diveType === modelData.key
                onClicked: panel.section.diveType = modelData.key
            }
        }
    }
}
