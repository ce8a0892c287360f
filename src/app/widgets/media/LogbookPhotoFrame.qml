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

    readonly property PhotoFrameState cover: coverPhoto.cover
    readonly property bool hasPhoto: cover.hasPhoto
    readonly property color primaryText: hasPhoto ? "white" : AppTheme.surfaces.textStrong
    readonly property color secondaryText: hasPhoto ? Qt.rgba(1, 1, 1, 0.86) : AppTheme.surfaces.textMuted
    readonly property real cornerRadius: 14

    implicitHeight: body.childrenRect.height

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

        ServicePhoto {
            id: coverPhoto
            objectName: "logbook-photo-frame-photo"
            anchors.fill: parent
            url: frame.photoUrl
            smooth: false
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
