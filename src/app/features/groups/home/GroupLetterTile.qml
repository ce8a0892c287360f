import QtQuick
import Pelarvinde

// The first letter of a name on a dark rounded square: a group or a person without a picture.
Rectangle {
    id: tile
    property string letter: "?"
    implicitWidth: AppTheme.touchTarget
    implicitHeight: AppTheme.touchTarget
    radius: AppTheme.mediumRadius
    color: AppTheme.colors.primary
    PelarText {
        anchors.centerIn: parent
        text: tile.letter
        role: "subtitle"
        color: AppTheme.onMedia
    }
}
