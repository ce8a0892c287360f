import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Asks how a directory school is taken into the logbook: its full record or its name.
FocusScope {
    id: sheet
    objectName: "operator-adopt-sheet"
    property NavigatorRoute route: null
    property var hit: ({})

    implicitHeight: column.implicitHeight + AppTheme.spaceL + AppTheme.spaceXl

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: -AppTheme.panelRadius
        radius: AppTheme.panelRadius
        color: AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.surfaces.panelBorder
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: parent.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceXs

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.bottomMargin: AppTheme.spaceM - AppTheme.spaceXs
            text: Copy.t("adoptOperatorPrompt")
            color: AppTheme.surfaces.textStrong
            font: AppTheme.titleMedium
            wrapMode: Text.Wrap
        }
        Repeater {
            model: ["name", "address", "phone", "website", "attribution"]
                .filter(k => sheet.hit[k] !== undefined && String(sheet.hit[k]) !== "")
            Text {
                textFormat: Text.PlainText
                required property string modelData
                objectName: "operator-adopt-" + modelData
                Layout.fillWidth: true
                text: sheet.hit[modelData]
                color: modelData === "name" ? AppTheme.surfaces.textStrong : AppTheme.surfaces.textMuted
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
            }
        }
        PelarButton {
            objectName: "operator-adopt-overnemen"
            Layout.fillWidth: true
            Layout.topMargin: AppTheme.spaceL - AppTheme.spaceXs
            focus: true
            variant: "filled"
            text: Copy.t("adopt")
            onClicked: sheet.route.close("full")
        }
        PelarButton {
            objectName: "operator-adopt-name-only"
            Layout.fillWidth: true
            Layout.topMargin: AppTheme.spaceS - AppTheme.spaceXs
            variant: "outlined"
            text: Copy.t("onlyName")
            onClicked: sheet.route.close("nameOnly")
        }
        PelarButton {
            objectName: "operator-adopt-dismiss"
            Layout.fillWidth: true
            variant: "text"
            text: Copy.t("notNow")
            onClicked: sheet.route.close()
        }
    }
}
