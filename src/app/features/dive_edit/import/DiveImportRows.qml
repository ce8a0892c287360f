import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The rows that fill the open dive from a dive computer or, at the professional level,
// from a profile file.
ColumnLayout {
    id: rows
    required property DiveProfileSection profile
    spacing: 0

    component ImportRow: PelarItemDelegate {
        id: row
        property string title: ""
        property string hint: ""
        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: title
        enabled: rows.profile.importEnabled
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        // The keyboard's focus shows as the accent ring the editor's fields use.
        background: Rectangle {
            radius: AppTheme.controlRadius
            color: row.hovered || row.visualFocus ? AppTheme.surfaces.chipFill : "transparent"
            border.width: row.visualFocus ? 2 : 0
            border.color: AppTheme.surfaces.accent
        }
        contentItem: ColumnLayout {
            spacing: 0
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.title
                color: AppTheme.surfaces.textStrong
                font: AppTheme.bodyMedium
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.hint
                color: AppTheme.surfaces.textMuted
                font: AppTheme.bodySmall
                wrapMode: Text.Wrap
            }
        }
    }

    ImportRow {
        objectName: "dive-computer-import"
        title: Copy.t("moreImportComputer")
        hint: Copy.t("import300")
        onClicked: rows.profile.importComputerDump()
    }
    ImportRow {
        objectName: "dive-profile-file"
        visible: rows.profile.professional
        title: Copy.t("profileFromFile")
        hint: Copy.t("profileFromFileHint")
        onClicked: rows.profile.importProfileFile()
    }
}
