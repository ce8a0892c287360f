import QtQuick
import Pelarvinde

// A group's square cover tile: its cover's "card" picture cropped to fill it, or the
// group's letter on a dark tile while there is none.
Item {
    id: crop
    property string name: ""
    property string letter: "?"
    property string coverMediaId: ""
    readonly property bool showsPicture: coverMediaId !== "" && picture.thumbState.bytes.byteLength > 0

    objectName: "group-cover-crop-" + (coverMediaId !== "" ? coverMediaId : name)
    implicitWidth: AppTheme.touchTarget
    implicitHeight: AppTheme.touchTarget

    Rectangle {
        anchors.fill: parent
        visible: !crop.showsPicture
        radius: AppTheme.mediumRadius + AppTheme.smallRadius
        color: AppTheme.colors.primary
        PelarText {
            objectName: crop.objectName + "-mark"
            anchors.centerIn: parent
            text: crop.letter
            role: "subtitle"
            color: AppTheme.onMedia
        }
    }
    LibraryMediaThumb {
        id: picture
        anchors.fill: parent
        visible: crop.showsPicture
        mediaId: crop.coverMediaId
        contentType: "image/jpeg"
        variant: "card"
        radius: AppTheme.mediumRadius + AppTheme.smallRadius
    }
    Rectangle {
        anchors.fill: parent
        radius: AppTheme.mediumRadius + AppTheme.smallRadius
        color: "transparent"
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
    }
}
