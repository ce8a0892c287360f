import QtQuick
import Pelarvinde

// An avatar whose photo is looked up by media id once, when it first shows.
PersonAvatar {
    id: avatar
    property string mediaId: ""
    readonly property MediaAvatarState lookup: MediaViews.newAvatar(avatar)

    bytes: lookup.bytes
    Component.onCompleted: lookup.load(mediaId)
}
