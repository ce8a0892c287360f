import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One person of the buddies sheet: avatar, name and a line under it, then the row's
// own controls. A row with `tappable` opens on a click, Enter or Space.
Item {
    id: row
    required property string title
    required property string subtitle
    // The person's photo, empty without one.
    required property var photo
    // The line under the name as words and the chat's creature glyphs, when it has any.
    property var subtitlePieces: []
    property bool tappable: false
    signal tapped()
    default property alias trailing: actions.data

    implicitWidth: content.implicitWidth + 2 * AppTheme.spaceXs
    implicitHeight: content.implicitHeight + 2 * AppTheme.spaceXs
    activeFocusOnTab: row.tappable
    Accessible.role: row.tappable ? Accessible.Button : Accessible.ListItem
    // The line under the name as it is shown: a chat's creature codes read as their names.
    Accessible.name: row.subtitle === "" ? row.title
                   : row.title + ", " + (row.subtitlePieces.length > 0 ? glyphLine.spoken : row.subtitle)
    Accessible.onPressAction: if (row.tappable) row.tapped()
    Keys.onReturnPressed: if (row.tappable) row.tapped()
    Keys.onEnterPressed: if (row.tappable) row.tapped()
    Keys.onSpacePressed: if (row.tappable) row.tapped()

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.smallRadius
        color: row.tappable && (hover.hovered || row.activeFocus) ? AppTheme.surfaces.chipFill : "transparent"
        border.width: row.activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.colors.primary
    }
    HoverHandler {
        id: hover
        enabled: row.tappable
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: row.tappable
        onTapped: row.tapped()
    }

    RowLayout {
        id: content
        x: AppTheme.spaceXs
        y: AppTheme.spaceXs
        width: row.width - 2 * AppTheme.spaceXs
        spacing: AppTheme.spaceM

        PersonAvatar {
            objectName: row.objectName + "-avatar"
            name: row.title
            // Empty bytes show the initial.
            bytes: row.photo
            radius: AppTheme.denseFieldHeight / 2
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            // The row's name holds both lines, so that they are not read a second time.
            PelarText {
                Layout.fillWidth: true
                text: row.title
                font: AppTheme.strongFont
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            PelarText {
                Layout.fillWidth: true
                visible: text !== "" && row.subtitlePieces.length === 0
                text: row.subtitle
                role: "caption"
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            ChatBodyText {
                id: glyphLine
                objectName: row.objectName + "-glyphs"
                exposed: false
                Layout.fillWidth: true
                visible: row.subtitlePieces.length > 0
                body: row.subtitle
                pieces: row.subtitlePieces
                hasGlyphs: visible
                singleLine: true
                maxWidth: width
                pixelSize: AppTheme.bodySmall.pixelSize
                glyphSize: AppTheme.iconSmall
                color: AppTheme.surfaces.textMuted
            }
        }
        RowLayout {
            id: actions
            spacing: AppTheme.spaceXs
        }
    }
}
