import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One typed value of the dive editor: its label above a framed text field. The key is the
// field's object name; the text is the state's, written back on every edit.
ColumnLayout {
    id: tile
    property string key: ""
    property string label: ""
    property string value: ""
    property string suffix: ""
    property bool locked: false
    property bool multiline: false
    property alias field: input
    signal edited(string text)
    signal submitted()
    signal focusLost()

    Layout.fillWidth: true
    spacing: AppTheme.spaceXs

    Label {
        Layout.fillWidth: true
        text: tile.label
        font: AppTheme.labelLarge
        color: AppTheme.colors.inputLabel
        elide: Text.ElideRight
    }
    TextArea {
        id: area
        objectName: tile.multiline ? tile.key : ""
        visible: tile.multiline
        Layout.fillWidth: true
        Layout.minimumHeight: 96
        wrapMode: TextEdit.Wrap
        readOnly: tile.locked
        activeFocusOnTab: !tile.locked && tile.multiline
        text: tile.value
        font: AppTheme.bodyLarge
        color: AppTheme.colors.text
        Accessible.name: tile.label
        background: Rectangle {
            radius: AppTheme.controlRadius
            color: AppTheme.colors.background
            border.width: area.activeFocus ? 2 : 1
            border.color: area.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
        }
        // Tab leaves a multi-line field instead of typing a tab.
        Keys.onTabPressed: (event) => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
        Keys.onBacktabPressed: (event) => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
        onTextChanged: if (activeFocus && text !== tile.value) tile.edited(text)
        onActiveFocusChanged: if (!activeFocus) tile.focusLost()
    }
    TextField {
        id: input
        objectName: tile.multiline ? "" : tile.key
        visible: !tile.multiline
        Layout.fillWidth: true
        readOnly: tile.locked
        activeFocusOnTab: !tile.locked && !tile.multiline
        text: tile.value
        rightPadding: suffixText.visible ? suffixText.implicitWidth + 2 * AppTheme.spaceS : AppTheme.spaceS
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        font: AppTheme.bodyLarge
        color: AppTheme.colors.text
        Accessible.name: tile.label
        background: Rectangle {
            radius: AppTheme.controlRadius
            color: AppTheme.colors.background
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
        }
        Text {
            id: suffixText
            visible: tile.suffix !== ""
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceS
            anchors.verticalCenter: parent.verticalCenter
            text: tile.suffix
            font: AppTheme.bodyMedium
            color: AppTheme.surfaces.textMuted
        }
        onTextEdited: tile.edited(text)
        onAccepted: tile.submitted()
        onActiveFocusChanged: if (!activeFocus) tile.focusLost()
    }
}
