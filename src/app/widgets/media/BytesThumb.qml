import QtQuick
import Pelarvinde

// A thumbnail of picture bytes in memory with curved corners: the video placeholder for
// a video, the photo tile without bytes, the broken-picture tile for bytes that do not
// decode.
Item {
    id: thumb
    property var bytes: undefined
    property bool isVideo: false
    property real size: 44
    property real thumbWidth: NaN
    property real thumbHeight: NaN
    property real radius: 8

    readonly property real w: isNaN(thumbWidth) ? size : thumbWidth
    readonly property real h: isNaN(thumbHeight) ? size : thumbHeight
    readonly property string source: isVideo || !bytes ? "" : MediaViews.bytesSource(bytes)
    readonly property string shows: isVideo ? "video"
                                  : source === "" ? "photo"
                                  : picture.status === Image.Error ? "broken" : "picture"

    implicitWidth: w
    implicitHeight: h

    RoundClip {
        anchors.fill: parent
        radius: thumb.radius

        Rectangle {
            anchors.fill: parent
            visible: thumb.shows === "photo" || thumb.shows === "broken"
            color: Qt.alpha(MediaViews.accent, 0.16)
        }

        VideoPlaceholder {
            anchors.fill: parent
            visible: thumb.isVideo
            tileWidth: thumb.w
            tileHeight: thumb.h
        }
        Image {
            id: picture
            objectName: "bytes-thumb-image"
            anchors.fill: parent
            visible: thumb.shows === "picture"
            source: thumb.source
            sourceSize.width: thumb.w
            sourceSize.height: thumb.h
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            smooth: true
        }
        MediaIcon {
            objectName: "bytes-thumb-symbol"
            anchors.centerIn: parent
            visible: thumb.shows === "photo" || thumb.shows === "broken"
            name: thumb.shows === "broken" ? "broken" : "photo"
            size: thumb.w >= 40 ? 22 : 18
            color: MediaViews.accent
        }
    }
}
