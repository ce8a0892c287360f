import QtQuick
import Pelarvinde

// The depth chart of a story card, with the maximum depth written under its deepest sample.
Item {
    id: spark
    required property StoryCardFace face
    property bool large: false
    property real renderScale: 1
    readonly property real place: large ? face.placeLarge : face.placeSmall
    readonly property real labelWidth: face.metrics.label_box_width

    visible: large ? face.hasSparkLarge : face.hasSparkSmall
    Accessible.role: Accessible.Graphic
    Accessible.name: face.maxLabel

    StoryDepthPainter {
        anchors.fill: parent
        face: spark.face
        large: spark.large
        labelBand: spark.large ? spark.face.metrics.band_large : spark.face.metrics.band_small
        renderScale: spark.renderScale
    }
    Text {
        textFormat: Text.PlainText
        objectName: "story-card-profile-max"
        anchors.bottom: parent.bottom
        width: spark.labelWidth
        x: Math.max(0, Math.min(spark.place * spark.width - spark.labelWidth / 2,
                                Math.max(spark.width - spark.labelWidth, 0)))
        text: spark.face.maxLabel
        color: spark.face.colors.white
        font.family: AppTheme.fontFamily
        font.pixelSize: spark.large ? spark.face.metrics.label_large : spark.face.metrics.label_small
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        style: Text.Raised
        styleColor: spark.face.colors.shadow
        Accessible.ignored: true
    }
}
