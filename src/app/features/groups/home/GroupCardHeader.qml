import QtQuick
import Pelarvinde

// The head of an event or post card: its cover across the top, or a plain fill, with a
// small copy overlapping the cover's foot; buttons placed in it sit on the cover.
Item {
    id: header
    property string coverKey: ""
    property var cover: undefined
    property bool hasCover: false
    readonly property real coverHeight: AppTheme.thumbHeight + AppTheme.spaceXl
    default property alias overlay: overlayItem.data

    height: coverHeight + AppTheme.spaceXl
    Rectangle {
        objectName: header.coverKey
        width: parent.width
        height: header.coverHeight
        color: MediaViews.posterFill
        BytesThumb {
            objectName: header.coverKey + "-picture"
            anchors.fill: parent
            visible: header.hasCover
            bytes: header.cover
            radius: 0
            thumbWidth: width
            thumbHeight: height
        }
    }
    Rectangle {
        x: AppTheme.spaceM
        y: header.coverHeight - height / 2
        width: AppTheme.touchTarget + AppTheme.spaceXs
        height: width
        radius: AppTheme.mediumRadius
        color: MediaViews.posterFill
        border.width: AppTheme.focusRing
        border.color: AppTheme.onMedia
        BytesThumb {
            anchors.fill: parent
            anchors.margins: AppTheme.focusRing
            visible: header.hasCover
            bytes: header.cover
            size: width
            radius: AppTheme.smallRadius
        }
    }
    Item {
        id: overlayItem
        anchors.fill: parent
    }
}
