import QtQuick
import Pelarvinde

// A small picture of a media reference, cropped to cover: the video placeholder for a
// video, a tile with a symbol for a placeholder or a picture that cannot be shown.
Item {
    id: thumb
    property string reference: ""
    property real thumbWidth: NaN
    property real thumbHeight: NaN
    readonly property bool video: MediaViews.isVideo(reference) || reference.startsWith("data:video/")
    readonly property var shown: MediaViews.photo(reference)
    readonly property bool broken: !video && (shown.kind === "broken" || picture.status === Image.Error)
    // Whether anything is drawn yet: a picture still loading leaves the cell empty.
    readonly property bool drawn: video || shown.kind !== "image" || picture.status !== Image.Loading

    implicitWidth: isNaN(thumbWidth) ? 44 : thumbWidth
    implicitHeight: isNaN(thumbHeight) ? 44 : thumbHeight

    VideoPlaceholder {
        anchors.fill: parent
        visible: thumb.video
        tileWidth: thumb.width
        tileHeight: thumb.height
    }
    Rectangle {
        objectName: "media-thumb-tile"
        anchors.fill: parent
        visible: !thumb.video && (thumb.shown.kind === "placeholder" || thumb.broken)
        color: MediaViews.tileFill
        MediaIcon {
            anchors.centerIn: parent
            // No symbol to lay out while the tile is hidden: a strip's pictures mostly load.
            name: parent.visible ? (thumb.broken ? "broken" : "photo") : ""
            size: Math.min(24, Math.max(12, Math.min(thumb.width, thumb.height) * 0.4))
            color: Qt.rgba(1, 1, 1, thumb.broken ? 0.54 : 0.7)
        }
    }
    Image {
        id: picture
        objectName: "media-thumb-image"
        anchors.fill: parent
        visible: !thumb.video && !thumb.broken && thumb.shown.kind === "image"
        source: !thumb.video && thumb.shown.kind === "image" ? thumb.shown.source : ""
        sourceSize.width: thumb.width * 2
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
    }
}
