import QtQuick
import Pelarvinde

// A picture from a web address that tries its fallbacks in turn (the secure form, then
// the picture without a size suffix), first decoded at `cacheWidth` when set; the
// placeholder shows while loading and when none loads. No request headers are sent.
Item {
    id: photo
    property string url: ""
    property int fillMode: Image.PreserveAspectCrop
    property int cacheWidth: 0
    property Component placeholder: null

    readonly property var candidates: MediaViews.remoteCandidates(url)
    property int candidate: 0
    property bool narrow: cacheWidth > 0
    readonly property string current: candidate < candidates.length ? candidates[candidate] : ""
    readonly property bool exhausted: candidate >= candidates.length
    readonly property string key: current + "-" + narrow

    onCandidatesChanged: { candidate = 0; narrow = cacheWidth > 0 }

    Image {
        id: picture
        objectName: "remote-photo-image"
        anchors.fill: parent
        source: photo.current
        sourceSize: photo.narrow ? Qt.size(photo.cacheWidth, 0) : undefined
        fillMode: photo.fillMode
        asynchronous: true
        smooth: true
        onStatusChanged: {
            if (status !== Image.Error) return
            if (photo.narrow) photo.narrow = false
            else { photo.narrow = photo.cacheWidth > 0; photo.candidate++ }
        }
    }
    Loader {
        anchors.fill: parent
        active: photo.placeholder !== null && (photo.exhausted || picture.status !== Image.Ready)
        sourceComponent: photo.placeholder
    }
}
