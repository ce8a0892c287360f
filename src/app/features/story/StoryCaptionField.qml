import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The caption of a story card: a field of a few lines in the style of the one-line fields.
// Tab leaves it, so the page stays reachable by keyboard alone.
TextArea {
    id: area
    textFormat: TextEdit.PlainText
    property string label: ""
    signal edited(string text)

    Layout.fillWidth: true
    Layout.minimumHeight: AppTheme.fieldHeight * 2
    activeFocusOnTab: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    font: AppTheme.bodyLarge
    color: AppTheme.colors.text
    placeholderText: label
    placeholderTextColor: AppTheme.colors.inputHint
    selectionColor: AppTheme.surfaces.accent
    selectedTextColor: AppTheme.colors.onPrimary
    Accessible.name: label
    KeyNavigation.priority: KeyNavigation.BeforeItem
    Keys.onTabPressed: event => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
    Keys.onBacktabPressed: event => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
    onTextChanged: if (activeFocus) area.edited(text)

    background: Rectangle {
        radius: AppTheme.controlRadius
        color: "transparent"
        border.width: area.activeFocus ? AppTheme.focusRing : AppTheme.hairline
        border.color: area.activeFocus ? AppTheme.surfaces.accent : AppTheme.colors.outline
    }
}
