import QtQuick
import Pelarvinde

// The round play badge over a video that is not playing; it takes no clicks.
Rectangle {
    implicitWidth: 48 + 24
    implicitHeight: 48 + 24
    radius: width / 2
    color: MediaViews.playBadge
    MediaIcon {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 3
        name: "play"
        size: 40
    }
}
