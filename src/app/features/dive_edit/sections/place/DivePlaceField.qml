import QtQuick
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
    // The arrows, for a field with suggestions under it.
    signal stepped(int delta)

    function focusInput() { field.forceActiveFocus(Qt.OtherFocusReason) }

    spacing: 2
    Layout.fillWidth: true
    onTextChanged: if (field.text !== box.text) field.text = box.text

    PelarText {
        text: box.label
        role: "fieldLabel"
        color: field.activeFocus ? AppTheme.surfaces.accent : AppTheme.colors.inputLabel
        Layout.fillWidth: true
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    PelarTextField {
        id: field
        Layout.fillWidth: true
        text: box.text
        label: box.label
        dense: true
        inputMethodHints: box.hints
        onTextEdited: box.edited(text)
        onActiveFocusChanged: if (!activeFocus) box.finished()
        Keys.onReturnPressed: box.submitted()
        Keys.onEnterPressed: box.submitted()
        Keys.onDownPressed: box.stepped(1)
        Keys.onUpPressed: box.stepped(-1)
    }
}
