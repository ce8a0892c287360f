pragma ComponentBehavior: Bound

import QtQuick
import Pelarvinde

// A small round pin: a photo in a ring, or an icon on a light disc while there is none. The
// photo is the service's thumbnail of `mediaId` once its bytes are in, else `photoUrl`.
// Centre it on its place: the box is 16 px wider than the pin (`size`), for the glow and shadow.
// A map draws its many pins without a photo in one CompactPinBatch and makes these only for
// pins that have one; the pin draws its ring and its photo itself.
CompactPinItem {
    id: pin
    iconColour: AppTheme.surfaces.accent

    // Fetches the thumbnail's bytes, which the pin draws.
    thumbPhoto: Component {
        LibraryMediaThumb {
            readonly property var loadedBytes: thumbState.bytes
            onLoadedBytesChanged: pin.photoBytes = loadedBytes
            anchors.centerIn: parent
            width: pin.size
            height: pin.size
            drawn: false
            mediaId: pin.mediaId
            contentType: "image/jpeg"
            variant: "thumb"
            size: pin.size
        }
    }
}
