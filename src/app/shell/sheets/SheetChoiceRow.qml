import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One choice of the shell's sheets: a symbol, a title and an optional line under it.
ItemDelegate {
    id: row
    property string glyph: ""
    property color glyphColor: AppTheme.surfaces.textStrong
    property string title: ""
    property string subtitle: ""
    // Shown as usual but without an action (the invite row without a verified address).
    property bool inert: false
    signal chosen()

    Layout.fillWidth: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: title
    Accessible.description: subtitle
    leftPadding: AppTheme.spaceM
    rightPadding: AppTheme.spaceM
    topPadding: AppTheme.spaceS + 2
    bottomPadding: AppTheme.spaceS + 2
    onClicked: if (!inert) chosen()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: AppTheme.controlRadius
        color: row.down ? AppTheme.surfaces.panelFill
             : row.hovered || row.visualFocus ? AppTheme.surfaces.chipFill : AppTheme.colors.background
        opacity: row.hovered || row.visualFocus || row.down ? 1 : 0
        border.width: row.visualFocus ? 1 : 0
        border.color: AppTheme.surfaces.accent
    }
    contentItem: RowLayout {
        spacing: AppTheme.spaceM
        SheetGlyph {
            name: row.glyph
            color: row.glyphColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.title
                color: AppTheme.colors.text
                font: AppTheme.bodyLarge
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                color: AppTheme.surfaces.textMuted
                font.family: AppTheme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
    }
}
