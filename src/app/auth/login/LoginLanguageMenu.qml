import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The compact language menu of the signed-out page: an icon button that opens the six
// choices, the stored preference marked. A choice goes through the language controller,
// so it is kept for the next start and survives every rebuild of the window.
ToolButton {
    id: menuButton
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    objectName: "language-menu"

    // Kept while the language changes; only the system row's text follows it.
    readonly property var choices: [
        { code: "system", label: "" },
        { code: "nl", label: "Nederlands" },
        { code: "en", label: "English" },
        { code: "de", label: "Deutsch" },
        { code: "fr", label: "Français" },
        { code: "es", label: "Español" }
    ]
    readonly property LanguageController controller: LanguageScope.controller
    readonly property string chosen: controller ? controller.preference : "system"

    implicitWidth: 40
    implicitHeight: 40
    padding: 8
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: Copy.gen.language
    ToolTip.visible: hovered || visualFocus
    ToolTip.text: Copy.gen.language
    ToolTip.delay: 400

    background: Rectangle {
        radius: width / 2
        color: menuButton.down || menuButton.hovered ? AppTheme.surfaces.chipFill : "transparent"
        border.width: menuButton.visualFocus ? 2 : 0
        border.color: AppTheme.surfaces.accent
    }
    contentItem: Label {
        textFormat: Text.PlainText
        text: (menuButton.controller ? menuButton.controller.resolved : Copy.language).toUpperCase()
        font: AppTheme.labelLarge
        color: AppTheme.surfaces.textStrong
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    onClicked: menu.popupBelow(menuButton, false)
    Keys.onReturnPressed: menu.popupBelow(menuButton, false)
    Keys.onEnterPressed: menu.popupBelow(menuButton, false)

    PelarMenu {
        id: menu
        Repeater {
            model: menuButton.choices
            PelarMenuItem {
                required property var modelData
                objectName: "language-" + modelData.code
                text: modelData.code === "system" ? Copy.gen.languageSystem : modelData.label
                checkable: true
                checked: menuButton.chosen === modelData.code
                onTriggered: {
                    if (menuButton.controller)
                        menuButton.controller.choose(modelData.code)
                }
            }
        }
    }
}
