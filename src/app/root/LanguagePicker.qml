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
    // The five names always in their own language.
    readonly property var rows: [
        {code: "system", label: Copy.gen.languageSystem},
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
        objectName: "language-menu"
        visible: picker.compact
        padding: 8
        text: (picker.controller ? picker.controller.resolved : "en").toUpperCase() + " ▾"
        font: AppTheme.labelLarge
        palette.buttonText: AppTheme.surfaces.textStrong
        Accessible.name: Copy.gen.language
        ToolTip.visible: hovered || visualFocus
        ToolTip.text: Copy.gen.language
        onClicked: menu.open()

        Menu {
            id: menu
            y: menuButton.height
            Repeater {
                model: picker.rows
                MenuItem {
                    objectName: "language-" + modelData.code
                    height: 48
                    text: modelData.label
                    checkable: true
                    checked: picker.current === modelData.code
                    Accessible.name: text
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

        Label {
            text: Copy.gen.language
            font.family: AppTheme.bodyLarge.family
            font.pixelSize: AppTheme.bodyLarge.pixelSize
            font.bold: true
            color: AppTheme.surfaces.textStrong
        }
        Label {
            Layout.topMargin: 4
            Layout.fillWidth: true
            text: Copy.t("languageDeviceHint")
            font.family: AppTheme.bodySmall.family
            font.pointSize: 12
            color: AppTheme.surfaces.textMuted
            wrapMode: Text.WordWrap
        }
        Flow {
            Layout.topMargin: 8
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: picker.rows
                Button {
                    objectName: "language-" + modelData.code
                    text: modelData.label
                    checkable: true
                    checked: picker.current === modelData.code
                    font: AppTheme.labelLarge
                    Accessible.name: text
                    palette.button: checked ? AppTheme.colors.filledButton : AppTheme.surfaces.chipFill
                    palette.buttonText: checked ? AppTheme.colors.onFilledButton : AppTheme.surfaces.textStrong
                    // A press on the chosen chip still counts as a choice.
                    onClicked: {
                        checked = Qt.binding(() => picker.current === modelData.code)
                        picker.pick(modelData.code)
                    }
                }
            }
        }
    }
}
