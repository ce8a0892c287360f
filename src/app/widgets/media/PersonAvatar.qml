import QtQuick
import Pelarvinde

// A person as a teal circle: their photo filling it, else their initial.
Item {
    id: avatar
    objectName: "person-avatar"
    property string name: ""
    property real radius: 18
    property var bytes: undefined
    readonly property string photoSource: bytes ? MediaViews.bytesSource(bytes) : ""
    readonly property bool hasPhoto: photoSource !== ""
    // Changes with the photo or the initial, so a new one replaces the circle.
    readonly property string identity: MediaViews.avatarKey(hasPhoto ? bytes : "", name)

    implicitWidth: radius * 2
    implicitHeight: radius * 2
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: MediaViews.accent
    }
    RoundClip {
        anchors.fill: parent
        radius: avatar.radius
        visible: avatar.hasPhoto
        Image {
            id: photo
            objectName: "person-avatar-photo"
            // A new identity is a new picture, never one updated in place.
            property string forIdentity: avatar.identity
            anchors.fill: parent
            source: avatar.photoSource
            sourceSize.width: avatar.radius * 4
            fillMode: Image.PreserveAspectCrop
            smooth: true
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "person-avatar-initial"
        anchors.centerIn: parent
        visible: !avatar.hasPhoto
        text: MediaViews.initial(avatar.name)
        color: "white"
        font.family: AppTheme.fontFamily
        font.bold: true
        font.pixelSize: Math.max(1, 0.85 * avatar.radius)
    }
}
