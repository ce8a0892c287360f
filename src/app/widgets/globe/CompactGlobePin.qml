pragma ComponentBehavior: Bound

import QtQuick
import Pelarvinde

// A small round pin: a photo in a ring, or an icon on a light disc while there is none. The
// photo is the service's thumbnail of `mediaId` once its bytes are in, else `photoUrl`.
// Centre it on its place: the box is 16 px wider than the pin (`size`), for the glow and shadow.
Item {
    id: pin
    property string photoUrl: ""
    property string mediaId: ""
    property bool selected: false
    required property real size
    // Device pixels per pixel where the pin is drawn, which its map knows: a `Screen` of its
    // own in each of hundreds of pins costs more than the pins.
    required property real pixelRatio
    property color iconColour: AppTheme.surfaces.accent
    // "diver" or "sun".
    property string fallbackIcon: "diver"

    // Set by the thumbnail once its bytes are in.
    property bool bytesLoaded: false
    readonly property string remoteUrl: mediaId === "" && photoUrl !== "" ? MediaViews.remoteAddress(photoUrl.trim()) : ""
    readonly property bool hasPhoto: bytesLoaded || remoteUrl !== ""
    // Room around the pin for the glow and the shadow.
    readonly property real glowRoom: 16

    width: size + glowRoom
    height: width

    Image {
        anchors.fill: parent
        source: "image://compactpin/%1/%2/%3/%4/%5".arg(pin.size).arg(pin.selected ? 1 : 0).arg(pin.hasPhoto ? 1 : 0)
                .arg(pin.fallbackIcon).arg(pin.iconColour.toString())
        sourceSize.width: Math.ceil(width * pin.pixelRatio)
        sourceSize.height: Math.ceil(height * pin.pixelRatio)
        smooth: true
    }

    Loader {
        active: pin.mediaId !== ""
        onActiveChanged: if (!active) pin.bytesLoaded = false
        anchors.centerIn: parent
        width: pin.size
        height: pin.size
        sourceComponent: LibraryMediaThumb {
            readonly property bool loaded: thumbState.bytes.byteLength > 0
            onLoadedChanged: pin.bytesLoaded = loaded
            visible: loaded
            mediaId: pin.mediaId
            contentType: "image/jpeg"
            variant: "thumb"
            size: pin.size
            radius: pin.size / 2
        }
    }

    // Made, and masked (which costs a layer), only while there is a photo to clip.
    Loader {
        active: pin.remoteUrl !== ""
        anchors.centerIn: parent
        width: pin.size
        height: pin.size
        sourceComponent: RoundClip {
            radius: pin.size / 2
            Image {
                anchors.fill: parent
                visible: status === Image.Ready
                source: pin.remoteUrl
                sourceSize.width: Math.ceil(pin.size * pin.pixelRatio)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }
    }
}
