import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Chooses the export: the data archive (with or without a media export after it) or
// the media export alone.
Rectangle {
    id: sheet
    objectName: "export-chooser"
    property NavigatorRoute route: null
    required property ExportChooserState state

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + AppTheme.spaceL + AppTheme.spaceL
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceS
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceS
        spacing: AppTheme.spaceXs

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.leftMargin: AppTheme.spaceM
            Layout.bottomMargin: AppTheme.spaceS
            text: Copy.t("moreExport")
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.titleMedium.pixelSize
            font.bold: true
            color: AppTheme.colors.text
        }
        SheetChoiceRow {
            objectName: "more-export"
            focus: true
            glyph: "download"
            title: Copy.t("moreExportData")
            subtitle: Copy.t("moreExportDataSub")
            onChosen: sheet.route.close(sheet.state.archiveChoice())
        }
        PelarCheckBox {
            id: includeBox
            objectName: "more-export-include-media"
            Layout.fillWidth: true
            Layout.leftMargin: AppTheme.spaceM
            checked: sheet.state.includeMedia
            text: Copy.t("exportIncludeMedia")
            onToggled: sheet.state.includeMedia = checked
        }
        SheetChoiceRow {
            objectName: "more-export-media"
            glyph: "photos"
            title: Copy.t("mediaExportAll")
            subtitle: Copy.t("mediaExportInfo")
            onChosen: sheet.route.close("media")
        }
    }
}
