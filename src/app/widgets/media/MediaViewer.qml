import QtQuick
import Pelarvinde

// The full-window viewer of a record's photos and videos: one page per item, stepping
// with the arrows (wrapping at the ends), a counter, and Escape or the close button to
// leave.
FocusScope {
    id: root
    objectName: "site-photo-viewer-frame"
    property NavigatorRoute route: null
    required property MediaViewerState viewer

    focus: true
    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: event => {
        if (viewer.handleKey(event.key, event.modifiers)) event.accepted = true
    }

    Connections {
        target: root.viewer
        function onCloseRequested() { if (root.route) root.route.dismiss() }
        function onIndexChanged() { pages.showIndex(true) }
    }

    Rectangle {
        id: box
        objectName: "site-photo-viewer"
        anchors.fill: parent
        anchors.margins: AppTheme.spaceL
        color: "black"

        ListView {
            id: pages
            objectName: "site-photo-viewer-pages"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: root.viewer.swipeEnabled
            cacheBuffer: Math.max(0, width)
            model: root.viewer.pages

            function showIndex(animated) {
                if (width <= 0) return
                // The list may have placed its first page away from 0 while it had no width.
                const target = originX + root.viewer.index * width
                step.stop()
                if (animated) {
                    step.from = contentX
                    step.to = target
                    step.start()
                } else {
                    contentX = target
                }
            }
            onWidthChanged: showIndex(false)
            onCountChanged: showIndex(false)
            onMovementEnded: if (width > 0) root.viewer.pageChanged(Math.round((contentX - originX) / width))
            onOriginXChanged: if (!moving && !step.running) showIndex(false)

            NumberAnimation {
                id: step
                target: pages
                property: "contentX"
                duration: 220
                easing.type: Easing.OutCubic
            }

            delegate: Item {
                id: pageItem
                required property var modelData
                required property int index
                width: pages.width
                height: pages.height

                Loader {
                    anchors.fill: parent
                    sourceComponent: pageItem.modelData.video ? videoPage : photoPage
                }
                Component {
                    id: photoPage
                    ZoomablePhoto {
                        objectName: "site-photo-viewer-page-" + pageItem.index
                        reference: pageItem.modelData.url
                        onZoomReported: zoomed => root.viewer.zoomReported(pageItem.index, zoomed)
                    }
                }
                Component {
                    id: videoPage
                    AppVideoPlayer {
                        objectName: "site-photo-viewer-page-" + pageItem.index
                        player: pageItem.modelData.player
                    }
                }
            }
        }

        ViewerButton {
            objectName: "site-photo-viewer-close"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: AppTheme.spaceS
            symbol: "close"
            tip: Copy.t("close")
            onActivated: if (root.route) root.route.dismiss()
        }
        ViewerButton {
            objectName: "site-photo-viewer-prev"
            visible: root.viewer.many
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            symbol: "left"
            symbolSize: 36
            tip: Copy.t("mediaPrev")
            onActivated: root.viewer.go(-1)
        }
        ViewerButton {
            objectName: "site-photo-viewer-next"
            visible: root.viewer.many
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            symbol: "right"
            symbolSize: 36
            tip: Copy.t("mediaNext")
            onActivated: root.viewer.go(1)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "site-photo-viewer-counter"
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: AppTheme.spaceL
            horizontalAlignment: Text.AlignHCenter
            text: root.viewer.counterText
            color: AppTheme.onMediaMuted
            font: AppTheme.bodyMedium
        }
    }
}
