import QtQuick
import Pelarvinde

// The photo area of a record: its photo (or the brand icon) on the hero colour, with
// previous and next arrows when the record has several photos.
Rectangle {
    id: banner
    objectName: "record-photo-banner"
    property Component photo: null
    property bool hasPrevious: false
    property bool hasNext: false
    property real bottomInset: 56
    signal previous()
    signal next()

    color: MediaViews.heroFill

    Loader {
        anchors.fill: parent
        active: banner.photo !== null
        sourceComponent: banner.photo
    }
    // Pictures a view lays in itself: over the photo, under the arrows.
    property alias pictures: pictureLayer.data
    Item {
        id: pictureLayer
        anchors.fill: parent
    }
    Image {
        objectName: "record-photo-fin"
        anchors.centerIn: parent
        visible: banner.photo === null
        width: 88
        height: 88
        source: banner.photo === null ? AppTheme.asset("brand/official-icon.png") : ""
        sourceSize: Qt.size(176, 176)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    Item {
        id: arrowBand
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Math.max(0, parent.height - banner.bottomInset)

        ViewerButton {
            objectName: "record-photo-prev"
            visible: banner.hasPrevious
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            symbol: "left"
            symbolSize: 28
            tip: "Previous photo"
            onActivated: banner.previous()
        }
        ViewerButton {
            objectName: "record-photo-next"
            visible: banner.hasNext
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            symbol: "right"
            symbolSize: 28
            tip: "Next photo"
            onActivated: banner.next()
        }
    }
}
