pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A short look at one dive inside its trip moment: the profile, the rating as stars and
// where it was; nothing at all when there is none of the three.
ColumnLayout {
    id: peek
    property var profiles: undefined
    property bool hasChart: false
    property int rating: 0
    property bool hasPosition: false
    property real latitude: 0
    property real longitude: 0

    visible: hasChart || rating > 0 || hasPosition
    spacing: TripLook.peekGap

    Item {
        visible: peek.hasChart
        Layout.fillWidth: true
        Layout.preferredHeight: TripLook.chartHeight
        RoundClip {
            anchors.fill: parent
            radius: TripLook.chartRadius
            DiveProfileChart {
                objectName: "dive-profile-chart"
                anchors.fill: parent
                profiles: peek.profiles
                selectedIndex: 0
                compare: false
                detailed: false
                fahrenheit: false
                selectable: false
                textColor: AppTheme.surfaces.textStrong
                mutedTextColor: AppTheme.surfaces.textMuted
            }
        }
    }
    RowLayout {
        objectName: "dive-peek-rating"
        visible: peek.rating > 0
        spacing: AppTheme.spaceS
        PelarText {
            text: Copy.t("rating")
            weight: Font.DemiBold
            color: AppTheme.surfaces.textStrong
        }
        Row {
            spacing: AppTheme.hairline
            Repeater {
                model: 5
                delegate: Text {
                    id: star
                    textFormat: Text.PlainText
                    required property int index
                    text: star.index < peek.rating ? "★" : "☆"
                    font.pixelSize: TripLook.star
                    color: TripLook.starColour
                }
            }
        }
    }
    TripMapPreview {
        visible: peek.hasPosition
        Layout.fillWidth: true
        key: "dive-peek-map"
        mapHeight: TripLook.peekMapHeight
        pins: peek.hasPosition ? [{latitude: peek.latitude, longitude: peek.longitude, kind: "dive",
                                   highlighted: true, coverUrl: "", mediaId: ""}] : []
    }
}
