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

    spacing: 2
    Layout.fillWidth: true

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
        echoMode: box.obscured ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: (box.digits ? Qt.ImhDigitsOnly : Qt.ImhNone) | Qt.ImhNoAutoUppercase
                          | (box.obscured ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone)
        font.family: AppTheme.fontFamily
        font.pixelSize: 15
        topPadding: 6
        bottomPadding: 6
        Accessible.name: box.label
        Accessible.description: box.helperText
        background: Rectangle {
            implicitHeight: 36
            radius: AppTheme.controlRadius
            color: "transparent"
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? AppTheme.surfaces.accent : AppTheme.colors.outline
            opacity: field.enabled ? 1 : 0.5
        }
        onTextEdited: box.edited(text)
        Keys.onReturnPressed: box.submitted()
        Keys.onEnterPressed: box.submitted()
    }
    Label {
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
