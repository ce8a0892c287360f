import QtQuick
import Pelarvinde

// The brand on a story card: the wordmark picture on a light badge, or the name in text
// when there is no picture.
Item {
    id: lockup
    required property StoryCardFace face
    property real renderScale: 1
    readonly property real markHeight: face.metrics.wordmark_height

    objectName: "story-card-wordmark"
    implicitWidth: face.hasWordmark ? badge.width : name.implicitWidth
    implicitHeight: face.hasWordmark ? badge.height : name.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: "Pelarvinde"

    Text {
        id: name
        visible: !lockup.face.hasWordmark
        text: "Pelarvinde"
        color: lockup.face.colors.white
        font.family: AppTheme.fontFamily
        font.pixelSize: lockup.face.metrics.wordmark_text_size
        font.weight: Font.ExtraBold
        font.letterSpacing: lockup.face.metrics.wordmark_tracking
        style: Text.Raised
        styleColor: Qt.alpha(lockup.face.colors.navy, 0.6)
    }
    Rectangle {
        visible: lockup.face.hasWordmark
        x: badge.x + lockup.face.metrics.hairline
        y: badge.y + 2 * lockup.face.metrics.hairline
        width: badge.width
        height: badge.height
        radius: badge.radius
        color: Qt.alpha(lockup.face.colors.navy, 0.3)
    }
    Rectangle {
        id: badge
        visible: lockup.face.hasWordmark
        width: mark.width + 2 * lockup.face.metrics.wordmark_pad_x
        height: mark.height + 2 * lockup.face.metrics.wordmark_pad_y
        radius: lockup.face.metrics.wordmark_radius
        color: lockup.face.colors.badge
        border.width: lockup.face.metrics.hairline
        border.color: Qt.alpha(lockup.face.colors.white, 0.7)
        StoryStill {
            id: mark
            x: lockup.face.metrics.wordmark_pad_x
            y: lockup.face.metrics.wordmark_pad_y
            height: lockup.markHeight
            width: lockup.markHeight * lockup.face.wordmarkAspect
            image: lockup.face.wordmark
            renderScale: lockup.renderScale
        }
    }
}
