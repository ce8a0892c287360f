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

        PelarText {
            visible: panel.section.showOperatorGroup
            text: Copy.t("diveOperator")
            role: "subtitle"
        }

        DiveEditorExtraPanel {
            objectName: "extra-operator-fields"
            Layout.fillWidth: true
            visible: panel.section.newOperatorOpen
            title: Copy.t("newSchoolExtra")
            explanation: Copy.t("extraBecauseOperator")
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
                    delegate: PelarButton {
                        id: countryChoice
                        required property string key
                        required property string name
                        objectName: "dive-operator-country-" + countryChoice.key
                        text: countryChoice.name
                        variant: "text"
                        onClicked: panel.section.chooseOperatorCountry(countryChoice.key, countryChoice.name)
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "dive-nearby-schools"
            Layout.fillWidth: true
            visible: panel.section.nearbyState !== ""
            // One line for the hint, the blocked directory and no schools near.
            PelarText {
                readonly property string copyKey: ({ hint: "pickSiteForSchools", blocked: "impreciseLocationSchools",
                                                     empty: "noSchoolsNearby" })[panel.section.nearbyState] ?? ""
                objectName: copyKey !== "" ? "dive-nearby-schools-" + panel.section.nearbyState : ""
                visible: copyKey !== ""
                text: copyKey !== "" ? Copy.t(copyKey) : ""
                role: "caption"
            }
            BusyIndicator {
                objectName: "dive-nearby-schools-loading"
                visible: panel.section.nearbyState === "loading"
                running: visible
                implicitWidth: AppTheme.iconXLarge
                implicitHeight: AppTheme.iconXLarge
            }
            PelarButton {
                objectName: "dive-nearby-schools-reveal"
                visible: panel.section.nearbyState === "reveal"
                variant: "text"
                text: Copy.t("otherSchoolsAtSite")
                onClicked: panel.section.revealNearby()
            }
            Label {
                textFormat: Text.PlainText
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
                        id: nearbyChip
                        required property string key
                        required property string label
                        objectName: "dive-nearby-chip-" + nearbyChip.key
                        text: nearbyChip.label
                        onClicked: panel.section.chooseNearby(nearbyChip.key)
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
            PelarButton {
                objectName: "dive-operator-edit"
                Layout.alignment: Qt.AlignTop
                visible: panel.section.canEditOperator
                enabled: !panel.section.operatorEditorBusy
                variant: "text"
                lineIcon: "edit"
                text: ""
                Accessible.name: Copy.t("editSchool")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("editSchool")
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
            PelarComboBox {
                objectName: "dive-currency"
                Layout.alignment: Qt.AlignBottom
                model: panel.section.currencies
                currentIndex: panel.section.currencies.indexOf(panel.section.shownCurrency)
                font: AppTheme.bodyMedium
                label: Copy.t("divePrice")
                onActivated: index => panel.section.currency = panel.section.currencies[index]
            }
        }
    }

    Component {
        id: directoryField
        OperatorSuggestField {
            model: panel.section.operatorDirectoryField
            inputText: model.text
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
            inputText: model.text
        }
    }
}
