import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A date typed as text or picked from a calendar (the button beside the field, or Alt+Down
// in it): the field, and under it the day it reads as or what is wrong.
ColumnLayout {
    id: field
    property string label: ""
    property string text: ""
    property string shown: ""
    property string error: ""
    property alias input: input
    signal committed(string text)
    signal typing(string text)
    signal pickRequested()

    spacing: AppTheme.spaceXs
    RowLayout {
        Layout.fillWidth: true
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
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Down && (event.modifiers & Qt.AltModifier)) {
                    field.committed(text)
                    field.pickRequested()
                    event.accepted = true
                }
            }
        }
        PelarButton {
            objectName: field.objectName + "-pick"
            Layout.alignment: Qt.AlignBottom
            variant: "text"
            lineIcon: "calendar"
            text: ""
            Accessible.name: Copy.t("pickDate") + ": " + field.label
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("pickDate")
            onClicked: {
                field.committed(input.text)
                field.pickRequested()
            }
        }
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
