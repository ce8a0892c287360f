import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Which groups of differing fields an import may overwrite in the dive being edited.
DialogFrame {
    id: dialog
    objectName: "import-diff-dialog"
    property NavigatorRoute route: null
    required property ImportOverwriteDialogState diff

    title: Copy.t("importDiffTitle")
    contentWidth: 480
    Keys.onEscapePressed: if (route) route.dismiss()

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: Copy.t("importDiffIntro")
        color: AppTheme.surfaces.textStrong
        font: AppTheme.bodyMedium
        wrapMode: Text.Wrap
    }
    Repeater {
        model: dialog.diff.groups
        ColumnLayout {
            id: groupBox
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: 2
            PelarCheckBox {
                objectName: "import-diff-group-" + groupBox.modelData.group
                focus: groupBox.index === 0
                checked: dialog.diff.checked.indexOf(groupBox.modelData.group) >= 0
                text: groupBox.modelData.title
                onToggled: dialog.diff.setChecked(groupBox.modelData.group, checked)
            }
            Repeater {
                model: groupBox.modelData.rows
                Text {
                    textFormat: Text.PlainText
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: AppTheme.spaceXl + AppTheme.spaceS
                    text: modelData
                    color: AppTheme.surfaces.textMuted
                    font: AppTheme.bodySmall
                    wrapMode: Text.Wrap
                }
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "import-diff-notes-append"
        Layout.fillWidth: true
        visible: dialog.diff.notesShown
        text: Copy.t("importDiffNotesAppend")
        color: AppTheme.surfaces.textMuted
        font: AppTheme.bodySmall
        wrapMode: Text.Wrap
    }

    buttons: [
        PelarButton {
            objectName: "import-diff-empty"
            variant: "text"
            text: Copy.t("importOnlyEmpty")
            onClicked: dialog.route.close([])
        },
        PelarButton {
            objectName: "import-diff-groups"
            variant: "text"
            text: Copy.t("importPerGroup")
            enabled: dialog.diff.checked.length > 0
            onClicked: dialog.route.close(dialog.diff.checkedResult())
        },
        PelarButton {
            objectName: "import-diff-all"
            text: Copy.t("importOverwriteAll")
            onClicked: dialog.route.close(dialog.diff.allResult())
        }
    ]
}
