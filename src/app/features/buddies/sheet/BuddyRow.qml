import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One person of the buddies sheet: avatar, name and a line under it, then the row's
// own controls.
RowLayout {
    id: row
    required property string title
    required property string subtitle
    // The person's photo, empty without one.
    required property var photo
    default property alias trailing: actions.data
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
        PelarText {
            Layout.fillWidth: true
            text: row.title
            font: AppTheme.strongFont
            elide: Text.ElideRight
        }
        PelarText {
            Layout.fillWidth: true
            visible: text !== ""
            text: row.subtitle
            role: "caption"
            elide: Text.ElideRight
        }
    }
    RowLayout {
        id: actions
        spacing: AppTheme.spaceXs
    }
}
