import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One choice of the shell's sheets: a symbol, a title and an optional line under it.
PelarItemDelegate {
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
    topPadding: AppTheme.spaceS + AppTheme.focusRing
    bottomPadding: AppTheme.spaceS + AppTheme.focusRing
    onClicked: if (!inert) chosen()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: AppTheme.controlRadius
        color: row.down ? AppTheme.surfaces.panelFill
             : row.hovered || row.visualFocus ? AppTheme.surfaces.chipFill : AppTheme.colors.background
        opacity: row.hovered || row.visualFocus || row.down ? 1 : 0
        border.width: row.visualFocus ? AppTheme.hairline : 0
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
            spacing: AppTheme.spaceXs / 2
            PelarText {
                Layout.fillWidth: true
                role: "bodyLarge"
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
}
