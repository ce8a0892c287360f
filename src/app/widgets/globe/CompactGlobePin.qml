pragma ComponentBehavior: Bound

import QtQuick
import Pelarvinde

// A small round pin: a photo in a ring, or an icon on a light disc while there is none. The
// photo is the service's thumbnail of `mediaId` once its bytes are in, else `photoUrl`.
// Centre it on its place: the box is 16 px wider than the pin (`size`), for the glow and shadow.
// A map draws its many pins without a photo in one CompactPinBatch and makes these only for
// pins that have one; until the photo is in, the pin is its picture and nothing more.
CompactPinItem {
    id: pin
    iconColour: AppTheme.surfaces.accent

    thumbPhoto: Component {
        LibraryMediaThumb {
            readonly property bool loaded: thumbState.bytes.byteLength > 0
            onLoadedChanged: pin.bytesLoaded = loaded
            anchors.centerIn: parent
            width: pin.size
            height: pin.size
            visible: loaded
            mediaId: pin.mediaId
            contentType: "image/jpeg"
            variant: "thumb"
            size: pin.size
            radius: pin.size / 2
        }
    }

    // Masked, which costs a layer.
    remotePhoto: Component {
        RoundClip {
            anchors.centerIn: parent
            width: pin.size
            height: pin.size
            radius: pin.size / 2
            Image {
                anchors.fill: parent
                visible: status === Image.Ready
                source: pin.remoteUrl
                sourceSize.width: Math.ceil(pin.size * Screen.devicePixelRatio)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }
    }
}
