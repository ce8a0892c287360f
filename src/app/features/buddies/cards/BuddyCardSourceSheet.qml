import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Where an imported contact card comes from: a vCard file.
Rectangle {
    id: sheet
    objectName: "buddy-icard-source-sheet"
    property NavigatorRoute route: null

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    Keys.onEscapePressed: if (route) route.dismiss()

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceM
        PelarText {
            text: Copy.t("icardImport")
            role: "display"
            color: AppTheme.surfaces.textStrong
        }
        PelarButton {
            objectName: "buddy-icard-from-file"
            Layout.fillWidth: true
            variant: "tonal"
            lineIcon: "file"
            focus: true
            text: Copy.t("icardFile") + " · " + Copy.t("icardFileSub")
            Accessible.name: Copy.t("icardFile")
            onClicked: if (sheet.route) sheet.route.close("file")
        }
    }
}
