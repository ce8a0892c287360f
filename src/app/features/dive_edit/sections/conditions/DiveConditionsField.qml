import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// A labelled one-line field of the editor's number sections, with its unit after it.
ColumnLayout {
    id: field
    property string key: ""
    property string label: ""
    property string suffix: ""
    property string text: ""
    property bool invalid: false
    property bool numeric: true
    property alias input: input
    signal edited(string text)

    spacing: AppTheme.spaceXs
    Label {
        textFormat: Text.PlainText
        text: field.label
        font: AppTheme.labelMedium
        color: field.invalid ? AppTheme.colors.error : AppTheme.colors.inputLabel
        Layout.fillWidth: true
        elide: Text.ElideRight
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: AppTheme.spaceXs
        PelarTextField {
            id: input
            objectName: field.key
            Layout.fillWidth: true
            Layout.minimumWidth: 64
            text: field.text
            label: field.label
            error: field.invalid
            dense: true
            surface: "filled"
            font: AppTheme.bodyMedium
            color: AppTheme.surfaces.textStrong
            inputMethodHints: field.numeric ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
            onTextEdited: field.edited(text)
        }
        PelarText {
            visible: field.suffix !== ""
            text: field.suffix
            role: "caption"
        }
    }
}
