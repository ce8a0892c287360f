pragma ComponentBehavior: Bound

import QtQuick
import Pelarvinde

// A small round pin: a photo in a ring, or an icon on a light disc while there is none. The
// photo is the service's thumbnail of `mediaId` once its bytes are in, else `photoUrl`.
// Centre it on its place: the box is 16 px wider than the pin (`size`), for the glow and shadow.
// A map shows hundreds of these, so a pin without a photo is one picture and nothing more.
Image {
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
    // The glow, shadow, ring and fallback, drawn once for every pin of the same look.
    source: "image://compactpin/" + size + "/" + (selected ? 1 : 0) + "/" + (hasPhoto ? 1 : 0) + "/" + fallbackIcon
            + "/" + iconColour
    sourceSize.width: Math.ceil(width * pixelRatio)
    sourceSize.height: Math.ceil(height * pixelRatio)
    smooth: true

    onMediaIdChanged: if (mediaId === "") bytesLoaded = false

    // Made only for a photo; a remote one is also masked, which costs a layer.
    Loader {
        active: pin.mediaId !== "" || pin.remoteUrl !== ""
        anchors.centerIn: parent
        width: pin.size
        height: pin.size
        sourceComponent: pin.mediaId !== "" ? thumbPhoto : remotePhoto
    }

    Component {
        id: thumbPhoto
        LibraryMediaThumb {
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

    Component {
        id: remotePhoto
        RoundClip {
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
