import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Chooses where dives come from: a dive computer or a logbook file.
Rectangle {
    id: sheet
    objectName: "import-chooser"
    property NavigatorRoute route: null
    required property ImportChooserState state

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
            text: Copy.t("moreImport")
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.titleMedium.pixelSize
            font.bold: true
            color: AppTheme.colors.text
        }
        SheetChoiceRow {
            objectName: "more-import-computer"
            visible: sheet.state.computer
            focus: sheet.state.computer
            glyph: "watch"
            title: Copy.t("moreImportComputer")
            subtitle: Copy.t("moreImportComputerSub")
            onChosen: sheet.route.close("computer")
        }
        SheetChoiceRow {
            objectName: "more-import"
            focus: !sheet.state.computer
            glyph: "upload"
            title: Copy.t("moreImportLog")
            subtitle: Copy.t("moreImportLogSub")
            onChosen: sheet.route.close("file")
        }
    }
}
