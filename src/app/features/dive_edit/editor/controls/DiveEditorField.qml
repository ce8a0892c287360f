import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One typed value of the dive editor: its label above the application's text field (or a
// text area for notes). The key is the field's object name; the text is the state's,
// written back on every edit.
ColumnLayout {
    id: tile
    property string key: ""
    property string label: ""
    // What a screen reader says for the field: its label, unless the label is left blank.
    property string accessibleName: label
    property string value: ""
    property bool multiline: false
    property alias field: input
    signal edited(string text)
    signal submitted()
    signal focusLost()

    Layout.fillWidth: true
    spacing: AppTheme.spaceXs

    PelarText {
        Layout.fillWidth: true
        role: "label"
        text: tile.label
        color: AppTheme.colors.inputLabel
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    TextArea {
        id: area
        textFormat: TextEdit.PlainText
        objectName: tile.multiline ? tile.key : ""
        visible: tile.multiline
        Layout.fillWidth: true
        Layout.minimumHeight: 2 * AppTheme.fieldHeight
        wrapMode: TextEdit.Wrap
        activeFocusOnTab: tile.multiline
        text: tile.value
        font: AppTheme.bodyLarge
        color: AppTheme.colors.text
        selectionColor: AppTheme.surfaces.accent
        selectedTextColor: AppTheme.colors.onPrimary
        Accessible.name: tile.accessibleName
        background: Rectangle {
            radius: AppTheme.controlRadius
            color: AppTheme.colors.background
            border.width: area.activeFocus ? AppTheme.focusRing : AppTheme.hairline
            border.color: area.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
        }
        // Tab leaves a multi-line field instead of typing a tab.
        Keys.onTabPressed: (event) => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
        Keys.onBacktabPressed: (event) => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
        onTextChanged: if (activeFocus && text !== tile.value) tile.edited(text)
        onActiveFocusChanged: if (!activeFocus) tile.focusLost()
    }
    PelarTextField {
        id: input
        objectName: tile.multiline ? "" : tile.key
        visible: !tile.multiline
        Layout.fillWidth: true
        surface: "page"
        label: tile.accessibleName
        activeFocusOnTab: !tile.multiline
        text: tile.value
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onTextEdited: tile.edited(text)
        onAccepted: tile.submitted()
        onActiveFocusChanged: if (!activeFocus) tile.focusLost()
    }
}
