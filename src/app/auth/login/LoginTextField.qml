import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One input of the login page: its label above, the field, and a helper line below that
// keeps the field's place when empty. The key and the label name the field for tests and
// screen readers alike.
ColumnLayout {
    id: box

    property alias key: field.objectName
    property string label
    property string helperText
    property color helperColor: AppTheme.surfaces.textMuted
    property int helperLines: 1
    property alias text: field.text
    property alias echoMode: field.echoMode
    property alias inputMethodHints: field.inputMethodHints
    property alias fieldEnabled: field.enabled
    property bool codeDigits: false
    property bool authenticatorCode: false
    property alias input: field

    signal edited(string text)
    signal submitted()

    spacing: AppTheme.spaceXs
    Layout.fillWidth: true

    Label {
        textFormat: Text.PlainText
        text: box.label
        font: field.activeFocus || field.text.length > 0 ? AppTheme.labelMedium : AppTheme.bodyLarge
        color: field.activeFocus ? AppTheme.surfaces.accent : AppTheme.colors.inputLabel
        Layout.fillWidth: true
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    PelarTextField {
        id: field
        Layout.fillWidth: true
        label: box.label
        font.pixelSize: box.codeDigits ? 22 : 16
        font.letterSpacing: box.codeDigits ? 4 : (box.authenticatorCode ? 2 : 0)
        Accessible.description: box.helperText.trim()
        onTextEdited: box.edited(text)
        Keys.onReturnPressed: box.submitted()
        Keys.onEnterPressed: box.submitted()
    }

    Label {
        textFormat: Text.PlainText
        objectName: field.objectName + "-help"
        text: box.helperText.length > 0 ? box.helperText : " "
        color: box.helperText.trim().length > 0 ? box.helperColor : "transparent"
        font: AppTheme.bodySmall
        wrapMode: Text.WordWrap
        maximumLineCount: box.helperLines
        elide: Text.ElideRight
        Layout.fillWidth: true
        Accessible.ignored: true
    }
}
