import QtQuick
import Pelarvinde

// A logbook card: the record's cover photo behind the content, darkened so white text
// stays legible, or a glass card without one; teal border when selected, else a thin
// one in the row's accent. The content binds its texts to `primaryText` and
// `secondaryText`.
Item {
    id: frame
    objectName: "logbook-photo-frame"
    property string photoUrl: ""
    property bool selected: false
    property color accent: "transparent"
    default property alias content: body.data

    readonly property PhotoFrameState cover: MediaViews.newPhotoFrame(frame)
    readonly property bool hasPhoto: cover.hasPhoto
    readonly property color primaryText: hasPhoto ? "white" : AppTheme.surfaces.textStrong
    readonly property color secondaryText: hasPhoto ? Qt.rgba(1, 1, 1, 0.86) : AppTheme.surfaces.textMuted
    readonly property real cornerRadius: 14

    implicitHeight: body.childrenRect.height

    Component.onCompleted: cover.setPhotoUrl(photoUrl)
    onPhotoUrlChanged: cover.setPhotoUrl(photoUrl)

    GlassPanel {
        anchors.fill: parent
        visible: !frame.hasPhoto
        borderRadius: frame.cornerRadius
        blur: 12
    }
    RoundClip {
        anchors.fill: parent
        radius: frame.cornerRadius
        visible: frame.hasPhoto

        Image {
            objectName: "logbook-photo-frame-bytes"
            anchors.fill: parent
            visible: frame.cover.hasPhoto && !frame.cover.useUrl
            source: visible ? MediaViews.bytesSource(frame.cover.bytes) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            smooth: false
        }
        RemotePhoto {
            objectName: "logbook-photo-frame-remote"
            anchors.fill: parent
            visible: frame.cover.useUrl
            url: frame.cover.useUrl ? frame.photoUrl.trim() : ""
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: MediaViews.photoShadeStart }
                GradientStop { position: 1; color: MediaViews.photoShadeEnd }
            }
        }
    }
    Item {
        id: body
        anchors.fill: parent
    }
    Rectangle {
        objectName: "logbook-photo-frame-border"
        anchors.fill: parent
        radius: frame.cornerRadius
        color: "transparent"
        readonly property bool accented: !frame.selected && frame.accent.a > 0
        visible: frame.selected || accented
        border.width: frame.selected ? 1.6 : 1.2
        border.color: frame.selected ? MediaViews.accent : Qt.alpha(frame.accent, 0.55)
    }
}
