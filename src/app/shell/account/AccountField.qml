import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A dense input of the account sheet: its label above, the field, an optional help text.
ColumnLayout {
    id: box
    property alias key: field.objectName
    property string label
    property string helperText: ""
    property bool obscured: false
    property bool digits: false
    property string text: ""
    signal edited(string text)
    signal submitted()

    spacing: AppTheme.spaceXs / 2
    Layout.fillWidth: true
    Layout.maximumWidth: AppTheme.fieldMaxWidth

    Label {
        textFormat: Text.PlainText
        text: box.label
        font: AppTheme.labelMedium
        color: field.activeFocus ? AppTheme.surfaces.accent : AppTheme.colors.inputLabel
        Layout.fillWidth: true
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    PelarTextField {
        id: field
        Layout.fillWidth: true
        dense: true
        label: box.label
        text: box.text
        echoMode: box.obscured ? TextInput.Password : TextInput.Normal
        inputMethodHints: (box.digits ? Qt.ImhDigitsOnly : Qt.ImhNone) | Qt.ImhNoAutoUppercase
                          | (box.obscured ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone)
        Accessible.description: box.helperText
        onTextEdited: box.edited(text)
        Keys.onReturnPressed: box.submitted()
        Keys.onEnterPressed: box.submitted()
    }
    Label {
        textFormat: Text.PlainText
        visible: box.helperText.length > 0
        text: box.helperText
        color: AppTheme.surfaces.textMuted
        font: AppTheme.bodySmall
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        elide: Text.ElideRight
        Layout.fillWidth: true
        Accessible.ignored: true
    }
}
