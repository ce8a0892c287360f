import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The choice of interface language: a menu behind a button (`compact`) or a row of chips.
Item {
    id: picker

    property bool compact: false
    readonly property var controller: LanguageScope.controller
    readonly property string current: controller ? controller.preference : "system"
    // The five names always in their own language. The rows stay while the language
    // changes; only the system row's text follows it.
    readonly property var rows: [
        {code: "system", label: ""},
        {code: "nl", label: "Nederlands"},
        {code: "en", label: "English"},
        {code: "de", label: "Deutsch"},
        {code: "fr", label: "Français"},
        {code: "es", label: "Español"}
    ]

    signal languagePicked(string code)

    function pick(code) {
        if (controller)
            controller.choose(code)
        languagePicked(code)
    }

    implicitWidth: compact ? menuButton.implicitWidth : full.implicitWidth
    implicitHeight: compact ? menuButton.implicitHeight : full.implicitHeight

    ToolButton {
        id: menuButton
        // The interface's own press of a Qt Quick button clicks nothing.
        Accessible.onPressAction: if (enabled) { toggle(); clicked() }
        objectName: "language-menu"
        visible: picker.compact
        padding: 8
        text: (picker.controller ? picker.controller.resolved : "en").toUpperCase() + " ▾"
        font: AppTheme.labelLarge
        palette.buttonText: AppTheme.surfaces.textStrong
        Accessible.name: Copy.gen.language
        ToolTip.visible: hovered || visualFocus
        ToolTip.text: Copy.gen.language
        onClicked: menu.popupBelow(menuButton, false)

        PelarMenu {
            id: menu
            Repeater {
                model: picker.rows
                PelarMenuItem {
                    objectName: "language-" + modelData.code
                    text: modelData.code === "system" ? Copy.gen.languageSystem : modelData.label
                    checkable: true
                    checked: picker.current === modelData.code
                    onTriggered: picker.pick(modelData.code)
                }
            }
        }
    }

    ColumnLayout {
        id: full
        visible: !picker.compact
        width: picker.width
        spacing: 0

        // The heading is the section's that holds the chips.
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Copy.t("languageDeviceHint")
            font: AppTheme.bodySmall
            color: AppTheme.surfaces.textMuted
            wrapMode: Text.WordWrap
        }
        Flow {
            Layout.topMargin: AppTheme.spaceS
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Repeater {
                model: picker.rows
                // One language excludes the others: heard as radio buttons. The choice is the
                // controller's; a press asks for it, it never toggles.
                RadioButton {
                    id: chip
                    required property var modelData
                    objectName: "language-" + chip.modelData.code
                    text: chip.modelData.code === "system" ? Copy.gen.languageSystem : chip.modelData.label
                    checkable: false
                    checked: picker.current === chip.modelData.code
                    indicator: null
                    font: AppTheme.labelLarge
                    Accessible.name: text
                    horizontalPadding: AppTheme.spaceM
                    // The chosen one carries the accent's tint in either theme.
                    background: Rectangle {
                        implicitHeight: AppTheme.compactControlHeight
                        radius: height / 2
                        color: chip.checked ? AppTheme.accentTintStrong : AppTheme.surfaces.chipFill
                        border.width: chip.visualFocus ? AppTheme.focusRing : AppTheme.hairline
                        border.color: chip.checked || chip.visualFocus ? AppTheme.surfaces.accent
                                                                       : AppTheme.surfaces.panelBorder
                    }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: chip.text
                        font: chip.font
                        color: AppTheme.surfaces.textStrong
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    // A press on the chosen chip still counts as a choice.
                    onClicked: picker.pick(chip.modelData.code)
                }
            }
        }
    }
}
