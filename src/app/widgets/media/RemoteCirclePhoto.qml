import QtQuick
import Pelarvinde

// A circle of radius 18 in the given colour holding a remote picture, or the icon when
// there is no address; a picture that fails leaves the plain circle.
Rectangle {
    id: circle
    property string url: ""
    property Component icon: null
    readonly property string address: MediaViews.remoteAddress(url)

    width: 36
    height: 36
    radius: 18
    Loader {
        anchors.centerIn: parent
        active: circle.address === ""
        sourceComponent: circle.icon
    }
    RoundClip {
        anchors.fill: parent
        radius: 18
        visible: circle.address !== ""
        Image {
            anchors.fill: parent
            source: circle.address
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
    }
}
