import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The panel of a modal dialog: title, body and a row of buttons at the end.
FocusScope {
    id: dialog
    property string title: ""
    property real contentWidth: AppTheme.dialogContentWidth
    default property alias body: bodyColumn.data
    property alias buttons: buttonRow.data

    implicitWidth: contentWidth + 2 * AppTheme.spaceXl
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    width: implicitWidth
    height: Math.min(implicitHeight, Window.height - 2 * AppTheme.spaceXl)
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.panelRadius
        color: AppTheme.colors.surface
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: AppTheme.spaceXl
        spacing: AppTheme.spaceL
        PelarText {
            Layout.fillWidth: true
            text: dialog.title
            role: "display"
            color: AppTheme.surfaces.textStrong
            wrapMode: Text.Wrap
        }
        PelarFlickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: bodyColumn.implicitHeight
            contentHeight: bodyColumn.implicitHeight
            clip: true
            ColumnLayout {
                id: bodyColumn
                width: parent.width
                spacing: AppTheme.spaceS
            }
        }
        RowLayout {
            id: buttonRow
            Layout.alignment: Qt.AlignRight
            spacing: AppTheme.spaceS
        }
    }
}
