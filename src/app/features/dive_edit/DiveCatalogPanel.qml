import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The trip and category fields and the operator group: own operators, schools of the
// directory near the site, a new operator's details, and the price paid.
ColumnLayout {
    id: panel
    objectName: "dive-catalog"
    required property DiveCatalogSection section
    property bool enabledInput: true
    // The editor places the trip and category fields in its main group itself.
    property bool withTripAndCategory: true

    spacing: AppTheme.spaceM
    enabled: enabledInput

    DiveCatalogTripField {
        Layout.fillWidth: true
        visible: panel.withTripAndCategory && panel.section.showTrip
        section: panel.section
    }
    DiveCatalogCategoryField {
        Layout.fillWidth: true
        visible: panel.withTripAndCategory && panel.section.showCategory
        section: panel.section
    }

    ColumnLayout {
        objectName: "dive-operator-group"
        Layout.fillWidth: true
        visible: panel.section.showOperatorGroup || panel.section.showOperatorPicker
        spacing: AppTheme.spaceS

        Label {
            visible: panel.section.showOperatorGroup
            text: Copy.t("diveOperator")
            font: AppTheme.titleMedium
            color: AppTheme.colors.text
        }

        Rectangle {
            objectName: "extra-operator-fields"
            Layout.fillWidth: true
            visible: panel.section.newOperatorOpen
            radius: AppTheme.panelRadius
            color: AppTheme.surfaces.chipFill
            border.color: AppTheme.surfaces.panelBorder
            implicitHeight: extra.implicitHeight + 2 * AppTheme.spaceM
            ColumnLayout {
                id: extra
                x: AppTheme.spaceM
                y: AppTheme.spaceM
                width: parent.width - 2 * AppTheme.spaceM
                spacing: AppTheme.spaceS
                Label {
                    text: Copy.t("newSchoolExtra")
                    font: AppTheme.titleSmall
                    color: AppTheme.colors.text
                }
                Label {
                    Layout.fillWidth: true
                    text: Copy.t("extraBecauseOperator")
                    wrapMode: Text.WordWrap
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                }
                DiveConditionsField {
                    Layout.fillWidth: true
                    key: "dive-operator-name"
                    label: Copy.t("diveSchoolName")
                    numeric: false
                    text: panel.section.operatorNameText
                    onEdited: t => panel.section.operatorNameText = t
                }
                DiveConditionsField {
                    Layout.fillWidth: true
                    key: "dive-operator-address"
                    label: Copy.t("address")
                    numeric: false
                    text: panel.section.operatorAddressText
                    onEdited: t => panel.section.operatorAddressText = t
                }
                DiveConditionsField {
                    Layout.fillWidth: true
                    key: "dive-operator-city"
                    label: Copy.t("divePlace")
                    numeric: false
                    text: panel.section.operatorCityText
                    onEdited: t => panel.section.operatorCityText = t
                }
                DiveConditionsField {
                    id: country
                    Layout.fillWidth: true
                    key: "dive-operator-country"
                    label: Copy.t("country")
                    numeric: false
                    text: panel.section.operatorCountryText
                    onEdited: t => panel.section.operatorCountryText = t
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceXs
                    visible: country.input.activeFocus
                    Repeater {
                        model: panel.section.operatorCountryChoices
                        delegate: Button {
                            required property var modelData
                            objectName: "dive-operator-country-" + modelData.id
                            text: modelData.name
                            flat: true
                            onClicked: panel.section.chooseOperatorCountry(modelData.id, modelData.name)
                        }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "dive-nearby-schools"
            Layout.fillWidth: true
            visible: panel.section.nearbyState !== ""
            Label {
                objectName: "dive-nearby-schools-hint"
                visible: panel.section.nearbyState === "hint"
                text: Copy.t("pickSiteForSchools")
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
            }
            BusyIndicator {
                objectName: "dive-nearby-schools-loading"
                visible: panel.section.nearbyState === "loading"
                running: visible
                implicitWidth: 24
                implicitHeight: 24
            }
            Label {
                objectName: "dive-nearby-schools-blocked"
                visible: panel.section.nearbyState === "blocked"
                text: Copy.t("impreciseLocationSchools")
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
            }
            Label {
                objectName: "dive-nearby-schools-empty"
                visible: panel.section.nearbyState === "empty"
                text: Copy.t("noSchoolsNearby")
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
            }
            Button {
                objectName: "dive-nearby-schools-reveal"
                visible: panel.section.nearbyState === "reveal"
                flat: true
                palette.buttonText: AppTheme.colors.textButton
                text: Copy.t("otherSchoolsAtSite")
                onClicked: panel.section.revealNearby()
            }
            Label {
                objectName: "dive-nearby-schools-title"
                visible: panel.section.nearbyState === "chips"
                text: Copy.t("schoolsAtThisSite", { count: panel.section.nearbyCount })
                font: AppTheme.labelLarge
                color: AppTheme.colors.text
            }
            Flow {
                objectName: "dive-nearby-schools-chips"
                Layout.fillWidth: true
                visible: panel.section.nearbyState === "chips"
                spacing: AppTheme.spaceXs
                Repeater {
                    model: panel.section.nearbyChips
                    delegate: DiveConditionsChip {
                        required property var modelData
                        objectName: "dive-nearby-chip-" + modelData.id
                        text: modelData.label
                        onClicked: panel.section.chooseNearby(modelData.id)
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            // One field carries the key "dive-operator": the directory's when it is on.
            Loader {
                Layout.fillWidth: true
                sourceComponent: panel.section.directoryEnabled ? directoryField : ownField
            }
            ToolButton {
                objectName: "dive-operator-edit"
                visible: panel.section.operatorChosen
                text: "✎"
                ToolTip.visible: hovered || activeFocus
                ToolTip.text: Copy.t("editSchool")
                Accessible.name: Copy.t("editSchool")
                onClicked: panel.section.openOperatorEditor()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: panel.section.showOperatorGroup
            spacing: AppTheme.spaceS
            DiveConditionsField {
                Layout.fillWidth: true
                key: "dive-price"
                label: Copy.t("divePrice")
                text: panel.section.priceText
                onEdited: t => panel.section.priceText = t
            }
            ComboBox {
                palette.button: AppTheme.surfaces.chipFill
                palette.buttonText: AppTheme.surfaces.textStrong
                palette.window: AppTheme.colors.surface
                palette.windowText: AppTheme.colors.onSurface
                palette.base: AppTheme.colors.surface
                palette.text: AppTheme.colors.onSurface
                palette.highlight: AppTheme.colors.primary
                palette.highlightedText: AppTheme.colors.onPrimary
                palette.light: AppTheme.surfaces.panelBorder
                palette.mid: AppTheme.surfaces.panelBorder
                palette.dark: AppTheme.surfaces.textMuted
                objectName: "dive-currency"
                Layout.alignment: Qt.AlignBottom
                model: panel.section.currencies
                currentIndex: panel.section.currencies.indexOf(panel.section.shownCurrency)
                font: AppTheme.bodyMedium
                Accessible.name: Copy.t("divePrice")
                onActivated: index => panel.section.currency = panel.section.currencies[index]
            }
        }
    }

    Component {
        id: directoryField
        OperatorSuggestField {
            model: panel.section.operatorDirectoryField
            Component.onCompleted: inputText = model.text
        }
    }
    Component {
        id: ownField
        SuggestField {
            objectName: "suggest-operator"
            model: panel.section.operatorField
            fieldKey: "dive-operator"
            label: Copy.t("school")
            iconName: "store"
            Component.onCompleted: inputText = model.text
        }
    }
}
