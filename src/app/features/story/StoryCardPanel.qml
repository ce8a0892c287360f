import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The story card of one dive in either kind and any format: the backdrop, the brand and the
// dive's facts; the profile kind puts a large depth chart in the middle. It fills the size
// it is given; off screen it is drawn at three times that (renderScale).
Item {
    id: card
    required property StoryCardFace face
    property real renderScale: 1
    readonly property var px: face.metrics
    readonly property var ink: face.colors

    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: face.title

    Rectangle {
        anchors.fill: parent
        color: card.ink.navy
    }
    Rectangle {
        anchors.fill: parent
        visible: !card.face.hasBackdrop
        color: card.ink.slate
    }
    StoryStill {
        anchors.fill: parent
        visible: card.face.hasBackdrop
        image: card.face.backdrop
        renderScale: card.renderScale
    }

    Loader {
        anchors.fill: parent
        sourceComponent: card.face.profileLayout ? profileLayout : storyLayout
    }

    Component {
        id: storyLayout
        Item {

            LineIcon {
                objectName: "story-card-pin"
                visible: card.face.showPin
                name: "pin"
                size: card.px.pinSize
                color: card.ink.rose
                x: (card.width - width) / 2
                y: (card.height - height) / 2 * (1 - 0.08)
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.alpha(card.ink.navy, 0.4) }
                    GradientStop { position: 0.38; color: Qt.alpha(card.ink.navy, 0) }
                    GradientStop { position: 1; color: Qt.alpha(card.ink.navy, 0.95) }
                }
            }
            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: card.px.padX
                anchors.rightMargin: card.px.padX
                anchors.topMargin: card.px.padY
                anchors.bottomMargin: card.px.padY
                spacing: card.px.gap

                StoryWordmark {
                    face: card.face
                    renderScale: card.renderScale
                }
                Item { Layout.fillHeight: true }
                StoryFact {
                    objectName: "story-card-number"
                    visible: card.face.numberText !== ""
                    Layout.fillWidth: true
                    face: card.face
                    iconName: "label"
                    text: card.face.numberText
                    tint: card.ink.teal
                    fontSize: card.px.numberSize
                    weight: Font.Bold
                }
                StoryFact {
                    objectName: "story-card-site"
                    Layout.fillWidth: true
                    face: card.face
                    iconName: "location"
                    text: card.face.title
                    fontSize: card.px.titleSize
                    maxLines: card.px.titleLines
                    weight: Font.Bold
                }
                StoryFact {
                    objectName: "story-card-date"
                    Layout.fillWidth: true
                    face: card.face
                    iconName: "calendar"
                    text: card.face.dateText
                    tint: card.ink.sand
                    fontSize: card.px.dateSize
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: card.px.factSpacing
                    StoryFact {
                        objectName: "story-card-depth"
                        face: card.face
                        expand: false
                        iconName: "download"
                        text: card.face.depthText
                        fontSize: card.px.factSize
                        weight: Font.DemiBold
                    }
                    StoryFact {
                        objectName: "story-card-duration"
                        visible: card.face.durationText !== ""
                        face: card.face
                        expand: false
                        iconName: "clock"
                        text: card.face.durationText
                        fontSize: card.px.factSize
                        weight: Font.DemiBold
                    }
                }
                StoryDepthSparkline {
                    objectName: "story-card-depth-profile"
                    visible: card.face.profileStrip
                    Layout.fillWidth: true
                    Layout.preferredHeight: card.px.stripHeight
                    face: card.face
                    renderScale: card.renderScale
                }
                StoryChip {
                    objectName: "story-card-taxon"
                    visible: card.face.taxonText !== ""
                    Layout.maximumWidth: parent.width
                    face: card.face
                    iconName: "fish"
                    text: card.face.taxonText
                }
                StoryChip {
                    objectName: "story-card-seal"
                    visible: card.face.sealText !== ""
                    Layout.maximumWidth: parent.width
                    face: card.face
                    iconName: "verified"
                    text: card.face.sealText
                }
                StoryFact {
                    objectName: "story-card-diver-name"
                    visible: card.face.diverText !== ""
                    Layout.fillWidth: true
                    Layout.topMargin: card.px.namesGap - card.px.gap
                    face: card.face
                    iconName: "diver"
                    text: card.face.diverText
                    tint: card.ink.paleBlue
                    weight: Font.DemiBold
                }
                StoryFact {
                    objectName: "story-card-buddy-names"
                    visible: card.face.buddiesText !== ""
                    Layout.fillWidth: true
                    Layout.topMargin: card.face.diverText === "" ? card.px.namesGap - card.px.gap : 0
                    face: card.face
                    iconName: "groups"
                    text: card.face.buddiesText
                    tint: card.ink.paleBlue
                    weight: Font.DemiBold
                }
            }
        }

    }

    Component {
        id: profileLayout
        Item {
            objectName: "story-card-profile-card"

            Rectangle {
                anchors.fill: parent
                color: Qt.alpha(card.ink.navy, 0.85)
            }
            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: card.px.padX
                anchors.rightMargin: card.px.padX
                anchors.topMargin: card.px.padY
                anchors.bottomMargin: card.px.padY
                spacing: card.px.gap / 2

                StoryWordmark {
                    Layout.bottomMargin: card.px.afterMarkGap
                    face: card.face
                    renderScale: card.renderScale
                }
                StoryFact {
                    objectName: "story-card-number"
                    visible: card.face.numberText !== ""
                    Layout.fillWidth: true
                    face: card.face
                    iconName: "label"
                    text: card.face.numberText
                    tint: card.ink.teal
                    fontSize: card.px.profileNumberSize
                    weight: Font.Bold
                }
                StoryFact {
                    objectName: "story-card-site"
                    Layout.fillWidth: true
                    face: card.face
                    iconName: "location"
                    text: card.face.title
                    fontSize: card.px.profileTitleSize
                    weight: Font.Bold
                }
                StoryFact {
                    objectName: "story-card-date"
                    Layout.fillWidth: true
                    face: card.face
                    iconName: "calendar"
                    text: card.face.dateText
                    tint: card.ink.sand
                    fontSize: card.px.profileDateSize
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: card.px.axisGap
                    Item {
                        Layout.preferredWidth: card.px.axisWidth
                        Layout.fillHeight: true
                        Text {
                            anchors.right: parent.right
                            anchors.top: parent.top
                            text: card.face.surfaceText
                            color: card.ink.sand
                            font.family: AppTheme.fontFamily
                            font.pixelSize: card.px.axisTextSize
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: card.px.bandLarge
                            text: card.face.depthText
                            color: card.ink.sand
                            font.family: AppTheme.fontFamily
                            font.pixelSize: card.px.axisTextSize
                        }
                    }
                    StoryDepthSparkline {
                        objectName: "story-card-profile-chart"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        face: card.face
                        large: true
                        renderScale: card.renderScale
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: card.px.axisIndent
                    Text {
                        text: "0"
                        color: card.ink.sand
                        font.family: AppTheme.fontFamily
                        font.pixelSize: card.px.axisTextSize
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        text: card.face.durationText
                        color: card.ink.sand
                        font.family: AppTheme.fontFamily
                        font.pixelSize: card.px.axisTextSize
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: card.px.beforeFactsGap
                    spacing: card.px.factSpacing
                    StoryFact {
                        face: card.face
                        expand: false
                        iconName: "download"
                        text: card.face.depthText
                        fontSize: card.px.profileFactSize
                        weight: Font.DemiBold
                    }
                    StoryFact {
                        visible: card.face.durationText !== ""
                        face: card.face
                        expand: false
                        iconName: "clock"
                        text: card.face.durationText
                        fontSize: card.px.profileFactSize
                        weight: Font.DemiBold
                    }
                }
                StoryFact {
                    objectName: "story-card-diver-name"
                    visible: card.face.diverText !== ""
                    Layout.fillWidth: true
                    face: card.face
                    iconName: "diver"
                    text: card.face.diverText
                    tint: card.ink.paleBlue
                    weight: Font.DemiBold
                }
            }
        }
    }
}
