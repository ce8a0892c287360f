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

    Item {
        anchors.fill: parent
        visible: !card.face.profileLayout

        // The site's place pin, over a dark shadow of itself.
        Item {
            objectName: "story-card-pin"
            visible: card.face.showPin
            width: card.px.pin_size
            height: card.px.pin_size
            x: (card.width - width) / 2
            y: (card.height - height) / 2 * (1 - 0.08)
            LineIcon {
                // Part of a card drawn three times its size off screen.
                layered: false
                x: card.px.hairline
                y: 2 * card.px.hairline
                name: "location"
                size: card.px.pin_size
                color: card.ink.shadow
            }
            LineIcon {
                // Part of a card drawn three times its size off screen.
                layered: false
                name: "location"
                size: card.px.pin_size
                color: card.ink.rose
            }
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
            anchors.leftMargin: card.px.pad_x
            anchors.rightMargin: card.px.pad_x
            anchors.topMargin: card.px.pad_y
            anchors.bottomMargin: card.px.pad_y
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
                fontSize: card.px.number_size
                weight: Font.Bold
                shadowed: true
            }
            StoryFact {
                objectName: "story-card-site"
                Layout.fillWidth: true
                face: card.face
                iconName: "location"
                text: card.face.title
                fontSize: card.px.title_size
                maxLines: card.px.title_lines
                weight: Font.Bold
                shadowed: true
            }
            StoryFact {
                objectName: "story-card-date"
                Layout.fillWidth: true
                face: card.face
                iconName: "calendar"
                text: card.face.dateText
                tint: card.ink.sand
                fontSize: card.px.date_size
            }
            Flow {
                Layout.fillWidth: true
                spacing: card.px.fact_spacing
                StoryFact {
                    objectName: "story-card-depth"
                    face: card.face
                    expand: false
                    iconName: "download"
                    text: card.face.depthText
                    fontSize: card.px.fact_size
                    weight: Font.DemiBold
                }
                StoryFact {
                    objectName: "story-card-duration"
                    visible: card.face.durationText !== ""
                    face: card.face
                    expand: false
                    iconName: "clock"
                    text: card.face.durationText
                    fontSize: card.px.fact_size
                    weight: Font.DemiBold
                }
            }
            StoryDepthSparkline {
                objectName: "story-card-depth-profile"
                visible: card.face.profileStrip
                Layout.fillWidth: true
                Layout.preferredHeight: card.px.strip_height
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
                Layout.topMargin: card.px.names_gap - card.px.gap
                face: card.face
                iconName: "diver"
                text: card.face.diverText
                tint: card.ink.pale_blue
                weight: Font.DemiBold
            }
            StoryFact {
                objectName: "story-card-buddy-names"
                visible: card.face.buddiesText !== ""
                Layout.fillWidth: true
                Layout.topMargin: card.face.diverText === "" ? card.px.names_gap - card.px.gap : 0
                face: card.face
                iconName: "groups"
                text: card.face.buddiesText
                tint: card.ink.pale_blue
                weight: Font.DemiBold
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: card.face.profileLayout
        objectName: "story-card-profile-card"

        Rectangle {
            anchors.fill: parent
            color: Qt.alpha(card.ink.navy, 0.85)
        }
        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: card.px.pad_x
            anchors.rightMargin: card.px.pad_x
            anchors.topMargin: card.px.pad_y
            anchors.bottomMargin: card.px.pad_y
            spacing: card.px.gap / 2

            StoryWordmark {
                Layout.bottomMargin: card.px.after_mark_gap
                face: card.face
                renderScale: card.renderScale
            }
            StoryFact {
                objectName: "story-card-profile-number"
                visible: card.face.numberText !== ""
                Layout.fillWidth: true
                face: card.face
                iconName: "label"
                text: card.face.numberText
                tint: card.ink.teal
                fontSize: card.px.profile_number_size
                weight: Font.Bold
                shadowed: true
            }
            StoryFact {
                objectName: "story-card-profile-site"
                Layout.fillWidth: true
                face: card.face
                iconName: "location"
                text: card.face.title
                fontSize: card.px.profile_title_size
                weight: Font.Bold
                shadowed: true
            }
            StoryFact {
                objectName: "story-card-profile-date"
                Layout.fillWidth: true
                face: card.face
                iconName: "calendar"
                text: card.face.dateText
                tint: card.ink.sand
                fontSize: card.px.profile_date_size
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: card.px.axis_gap
                Item {
                    Layout.preferredWidth: card.px.axis_width
                    Layout.fillHeight: true
                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        anchors.top: parent.top
                        text: card.face.surfaceText
                        color: card.ink.sand
                        font.family: AppTheme.fontFamily
                        font.pixelSize: card.px.axis_text_size
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: card.px.band_large
                        text: card.face.depthText
                        color: card.ink.sand
                        font.family: AppTheme.fontFamily
                        font.pixelSize: card.px.axis_text_size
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
                Layout.leftMargin: card.px.axis_indent
                Text {
                    text: "0"
                    color: card.ink.sand
                    font.family: AppTheme.fontFamily
                    font.pixelSize: card.px.axis_text_size
                }
                Item { Layout.fillWidth: true }
                Text {
                    textFormat: Text.PlainText
                    text: card.face.durationText
                    color: card.ink.sand
                    font.family: AppTheme.fontFamily
                    font.pixelSize: card.px.axis_text_size
                }
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: card.px.before_facts_gap
                spacing: card.px.fact_spacing
                StoryFact {
                    face: card.face
                    expand: false
                    iconName: "download"
                    text: card.face.depthText
                    fontSize: card.px.profile_fact_size
                    weight: Font.DemiBold
                }
                StoryFact {
                    visible: card.face.durationText !== ""
                    face: card.face
                    expand: false
                    iconName: "clock"
                    text: card.face.durationText
                    fontSize: card.px.profile_fact_size
                    weight: Font.DemiBold
                }
            }
            StoryFact {
                objectName: "story-card-profile-diver-name"
                visible: card.face.diverText !== ""
                Layout.fillWidth: true
                face: card.face
                iconName: "diver"
                text: card.face.diverText
                tint: card.ink.pale_blue
                weight: Font.DemiBold
            }
        }
    }
}
