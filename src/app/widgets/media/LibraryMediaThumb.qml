import QtQuick
import Pelarvinde

// A thumbnail of the media library: it fetches its picture only once it comes within
// 300 px of the visible part of the list it sits in, watching the list's scrolling until
// then (one check per frame at most).
Item {
    id: thumb
    property string mediaId: ""
    property string contentType: ""
    property var carriedBytes: undefined
    property string variant: "thumb"
    property real size: 44
    property real thumbWidth: NaN
    property real thumbHeight: NaN
    property real radius: 8
    // False for an owner that draws the bytes itself: the thumbnail only fetches them.
    property bool drawn: true

    readonly property LibraryThumbState thumbState: MediaViews.newLibraryThumb(thumb)
    property Flickable list: null
    property bool checkPending: false

    implicitWidth: isNaN(thumbWidth) ? size : thumbWidth
    implicitHeight: isNaN(thumbHeight) ? size : thumbHeight

    function findList() {
        for (let p = parent; p; p = p.parent)
            if (p instanceof Flickable) return p
        return null
    }
    function check() {
        checkPending = false
        if (!thumbState.wantsPosition()) return
        const l = list
        const laidOut = thumb.width > 0 && thumb.height > 0
        if (!l || l.width <= 0 || l.height <= 0) {
            thumbState.updatePosition(laidOut, false, 0, 0, 0)
            return
        }
        const p = thumb.mapToItem(l, 0, 0)
        const horizontal = l instanceof ListView ? l.orientation === ListView.Horizontal
                         : l.flickableDirection === Flickable.HorizontalFlick
                           || (l.contentWidth > l.width && l.contentHeight <= l.height)
        if (horizontal)
            thumbState.updatePosition(laidOut, true, p.x, thumb.width, l.width)
        else
            thumbState.updatePosition(laidOut, true, p.y, thumb.height, l.height)
    }
    // The check runs once after the next frame, when the list has its size.
    function plan() {
        if (checkPending) return
        checkPending = true
        if (thumb.Window.window) thumb.Window.window.update()
    }
    Connections {
        target: thumb.checkPending ? thumb.Window.window : null
        function onFrameSwapped() { thumb.check() }
    }
    Connections {
        target: thumb.Window
        function onWindowChanged() { if (thumb.checkPending && thumb.Window.window) thumb.Window.window.update() }
    }
    function applyItem() { thumbState.setFields(mediaId, contentType, carriedBytes ? carriedBytes : "", variant) }

    Component.onCompleted: { list = findList(); applyItem(); plan() }
    onParentChanged: { list = findList(); plan() }
    onMediaIdChanged: { applyItem(); plan() }
    onVariantChanged: { applyItem(); plan() }
    onCarriedBytesChanged: { applyItem(); plan() }
    onContentTypeChanged: { applyItem(); plan() }

    Connections {
        target: thumb.list
        function onContentYChanged() { thumb.plan() }
        function onContentXChanged() { thumb.plan() }
        function onHeightChanged() { thumb.plan() }
        function onWidthChanged() { thumb.plan() }
    }
    onYChanged: plan()
    onXChanged: plan()

    BytesThumb {
        objectName: "library-media-thumb-" + thumb.mediaId
        anchors.fill: parent
        visible: thumb.drawn
        bytes: thumb.drawn ? thumb.thumbState.bytes : undefined
        isVideo: thumb.thumbState.isVideo
        size: thumb.size
        thumbWidth: thumb.width
        thumbHeight: thumb.height
        radius: thumb.radius
    }
}
