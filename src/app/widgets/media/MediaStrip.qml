import QtQuick
import Pelarvinde

// A horizontally scrolling row of 120 × 88 thumbnails; a click opens the item.
ListView {
    id: strip
    property var items: []
    property string keyPrefix: "media-strip"
    signal openItem(int index)

    implicitHeight: 88
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    model: items
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: true

    delegate: Item {
        id: cell
        required property var modelData
        required property int index
        objectName: strip.keyPrefix + "-" + index
        width: 120
        height: 88
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: Copy.t("mediaStripItem", {kind: stripThumb.video ? Copy.t("video") : Copy.t("photo"),
                                                   number: String(cell.index + 1), count: String(cell.ListView.view.count)})
        Accessible.onPressAction: cell.open()
        Keys.onReturnPressed: cell.open()
        Keys.onSpacePressed: cell.open()
        function open() { strip.openItem(cell.index) }

        RoundClip {
            anchors.fill: parent
            radius: 12
            needed: stripThumb.drawn
            MediaThumb {
                id: stripThumb
                anchors.fill: parent
                reference: cell.modelData
                thumbWidth: 120
                thumbHeight: 88
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            visible: cell.activeFocus
            border.width: 2
            border.color: MediaViews.accent
        }
        MouseArea {
            anchors.fill: parent
            onClicked: cell.open()
        }
    }
}
