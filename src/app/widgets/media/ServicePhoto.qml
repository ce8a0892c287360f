import QtQuick
import Pelarvinde

// A picture at a service address, fetched through the client so that the session goes
// with it, in the size `variant` names; another address is loaded as it stands. Shows
// nothing while there is no picture.
Item {
    id: photo
    property string url: ""
    property string variant: "thumb"
    property int fillMode: Image.PreserveAspectCrop
    property bool smooth: true
    // Another address's picture is first decoded at this width when set.
    property int cacheWidth: 0
    readonly property PhotoFrameState cover: MediaViews.newPhotoFrame(photo)
    readonly property bool hasPhoto: cover.hasPhoto

    Component.onCompleted: cover.setPhotoUrl(url, variant)
    onUrlChanged: cover.setPhotoUrl(url, variant)
    onVariantChanged: cover.setPhotoUrl(url, variant)

    Image {
        anchors.fill: parent
        visible: photo.cover.hasPhoto && !photo.cover.useUrl
        source: visible ? MediaViews.bytesSource(photo.cover.bytes) : ""
        fillMode: photo.fillMode
        asynchronous: true
        smooth: photo.smooth
    }
    RemotePhoto {
        anchors.fill: parent
        visible: photo.cover.useUrl
        url: photo.cover.useUrl ? photo.url.trim() : ""
        fillMode: photo.fillMode
        cacheWidth: photo.cacheWidth
    }
}
