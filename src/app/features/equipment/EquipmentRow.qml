import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A row of the equipment screens that opens something: a title and a line under it.
PelarItemDelegate {
    id: row
    property string title: ""
    property string subtitle: ""
    property bool strongTitle: true

    Layout.fillWidth: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: title
    Accessible.description: subtitle
    leftPadding: AppTheme.spaceS
    rightPadding: AppTheme.spaceS
    topPadding: AppTheme.spaceXs + AppTheme.focusRing
    bottomPadding: AppTheme.spaceXs + AppTheme.focusRing
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: AppTheme.controlRadius
        color: row.down ? AppTheme.surfaces.panelFill : AppTheme.surfaces.chipFill
        opacity: row.hovered || row.visualFocus || row.down ? 1 : 0
        border.width: row.visualFocus ? AppTheme.hairline : 0
        border.color: AppTheme.surfaces.accent
    }
    contentItem: ColumnLayout {
        spacing: AppTheme.spaceXs / 2
        PelarText {
            Layout.fillWidth: true
            role: row.strongTitle ? "strong" : "body"
            text: row.title
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        PelarText {
            Layout.fillWidth: true
            visible: row.subtitle !== ""
            role: "caption"
            text: row.subtitle
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
}
