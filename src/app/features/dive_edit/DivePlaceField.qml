import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A labelled one-line input of the dive editor's place and people sections. The owner's
// text wins whenever it changes, so writes of the editor itself show at once.
ColumnLayout {
    id: box
    property alias key: field.objectName
    property string label
    property string text: ""
    property int hints: Qt.ImhNone
    readonly property bool editing: field.activeFocus
    signal edited(string text)
    signal submitted()
    signal finished()

    spacing: 2
    Layout.fillWidth: true
    onTextChanged: if (field.text !== box.text) field.text = box.text

    Label {
        text: box.label
        font: AppTheme.labelMedium
        color: field.activeFocus ? AppTheme.surfaces.accent : AppTheme.colors.inputLabel
        Layout.fillWidth: true
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    TextField {
        id: field
        Layout.fillWidth: true
        activeFocusOnTab: true
        selectByMouse: true
        text: box.text
        color: AppTheme.colors.text
        inputMethodHints: box.hints
        font.family: AppTheme.fontFamily
        font.pixelSize: 15
        topPadding: 6
        bottomPadding: 6
        Accessible.name: box.label
        background: Rectangle {
            implicitHeight: 36
            radius: AppTheme.controlRadius
            color: "transparent"
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? AppTheme.surfaces.accent : AppTheme.colors.outline
            opacity: field.enabled ? 1 : 0.5
        }
        onTextEdited: box.edited(text)
        onActiveFocusChanged: if (!activeFocus) box.finished()
        Keys.onReturnPressed: box.submitted()
        Keys.onEnterPressed: box.submitted()
    }
}
