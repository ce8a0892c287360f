import QtQuick
import Pelarvinde

// An avatar whose photo is looked up by media id: the one it shows now, looked up again
// when the id changes.
PersonAvatar {
    id: avatar
    property string mediaId: ""
    readonly property MediaAvatarState lookup: MediaViews.newAvatar(avatar)

    bytes: lookup.bytes
    Binding {
        target: avatar.lookup
        property: "mediaId"
        value: avatar.mediaId
    }
}
