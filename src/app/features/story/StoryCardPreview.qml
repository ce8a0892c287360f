import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The live card of the story card page in a box of the format's ratio, veiled while the
// satellite still is on its way.
Item {
    id: preview
    required property StoryCardPageState state
    readonly property var measures: state.measures
    readonly property real ratio: state.previewRatio
    readonly property real boxWidth: Math.min(width, measures.preview_max, measures.preview_max * ratio)

    Layout.fillWidth: true
    implicitHeight: boxWidth / ratio

    RoundClip {
        objectName: "story-card-panel"
        x: (preview.width - width) / 2
        width: preview.boxWidth
        height: preview.boxWidth / preview.ratio
        radius: preview.measures.preview_radius
        Accessible.role: Accessible.Graphic
        Accessible.name: preview.state.face.title

        StoryCardPanel {
            width: preview.state.face.cardWidth
            height: preview.state.face.cardHeight
            scale: parent.width / preview.state.face.cardWidth
            transformOrigin: Item.TopLeft
            face: preview.state.face
        }
        Rectangle {
            anchors.fill: parent
            visible: preview.state.satellitePending
            color: Qt.alpha(preview.state.face.colors.navy, 0.6)
            BusyRing {
                objectName: "story-card-satellite-loading"
                anchors.centerIn: parent
                running: parent.visible
            }
        }
    }
}
