import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A date typed as text: the field, and under it the day it reads as or what is wrong.
ColumnLayout {
    id: field
    property string label: ""
    property string text: ""
    property string shown: ""
    property string error: ""
    property alias input: input
    signal committed(string text)
    signal typing(string text)

    spacing: AppTheme.spaceXs
    PelarTextField {
        id: input
        objectName: field.objectName + "-input"
        Layout.fillWidth: true
        label: field.label
        placeholderText: Copy.t("equipDateFormatHint")
        text: field.text
        error: field.error !== ""
        Accessible.name: field.label
        onEditingFinished: field.committed(text)
        onAccepted: field.committed(text)
        onTextChanged: field.typing(text)
    }
    PelarText {
        objectName: field.objectName + "-value"
        Layout.fillWidth: true
        role: "caption"
        text: field.error !== "" ? field.error : field.shown
        color: field.error !== "" ? AppTheme.colors.error : AppTheme.surfaces.textMuted
        wrapMode: Text.Wrap
    }
}
