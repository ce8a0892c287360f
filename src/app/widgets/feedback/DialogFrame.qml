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
    // A height of its own instead of its content's (still within the window); 0 for none.
    property real fixedHeight: 0
    // The height the body has.
    readonly property real bodyHeight: Math.max(0, bodyArea.height - AppTheme.spaceS)

    implicitWidth: contentWidth + 2 * AppTheme.spaceXl
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    width: implicitWidth
    height: Math.min(fixedHeight > 0 ? fixedHeight : implicitHeight, Window.height - 2 * AppTheme.spaceXl)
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
        // The clip starts a little above the body, into the gap under the title, so that the
        // label on the frame of a first field is not cut; the body stands where it did.
        PelarFlickable {
            id: bodyArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: -AppTheme.spaceS
            Layout.preferredHeight: bodyColumn.implicitHeight + AppTheme.spaceS
            contentHeight: bodyColumn.implicitHeight + AppTheme.spaceS
            clip: true
            ColumnLayout {
                id: bodyColumn
                y: AppTheme.spaceS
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
