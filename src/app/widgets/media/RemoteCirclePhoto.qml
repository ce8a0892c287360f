import QtQuick
import Pelarvinde

// A circle of radius 18 in the given colour holding a remote picture, or the icon when
// there is no address; a picture that fails leaves the plain circle.
Rectangle {
    id: circle
    property string url: ""
    property Component icon: null
    readonly property string address: MediaViews.remoteAddress(url)
    // The picture is cut by a shader that reads its texture, so a list of circles makes no
    // layer or mask per circle; the software renderer, which has no shaders, clips square.
    readonly property bool shaped: GraphicsInfo.api !== GraphicsInfo.Software

    width: 36
    height: 36
    radius: 18
    Loader {
        anchors.centerIn: parent
        active: circle.address === ""
        sourceComponent: circle.icon
    }
    Item {
        anchors.fill: parent
        clip: !circle.shaped
        visible: circle.address !== "" && picture.status === Image.Ready
        Image {
            id: picture
            anchors.fill: parent
            source: circle.address
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: !circle.shaped
        }
        ShaderEffect {
            anchors.fill: parent
            visible: circle.shaped
            property variant source: picture
            property size itemSize: Qt.size(width, height)
            property size cropScale: Qt.size(Math.min(1, width / Math.max(1, picture.paintedWidth)),
                                             Math.min(1, height / Math.max(1, picture.paintedHeight)))
            property point cropOffset: Qt.point((1 - cropScale.width) / 2, (1 - cropScale.height) / 2)
            fragmentShader: "shaders/circlephoto.frag.qsb"
        }
    }
}
