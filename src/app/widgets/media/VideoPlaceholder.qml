import QtQuick
import Pelarvinde

// The tile of a video that has no picture.
Rectangle {
    id: tile
    objectName: "video-placeholder"
    property real tileWidth: NaN
    property real tileHeight: NaN
    readonly property real symbolSize: (isNaN(tileWidth) ? 44 : tileWidth) >= 50 ? 32 : 20

    implicitWidth: isNaN(tileWidth) ? 44 : tileWidth
    implicitHeight: isNaN(tileHeight) ? implicitWidth : tileHeight
    color: MediaViews.videoFill

    Rectangle {
        anchors.centerIn: parent
        width: tile.symbolSize
        height: width
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.7)
        MediaIcon {
            anchors.centerIn: parent
            // No symbol to lay out while the placeholder is hidden (a thumbnail of a picture).
            name: tile.visible ? "play" : ""
            size: tile.symbolSize * 0.5
            color: MediaViews.videoFill
        }
    }
}
