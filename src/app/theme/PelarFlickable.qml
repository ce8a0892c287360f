import QtQuick
import QtQuick.Templates as T
import QtQuick.Window
import Pelarvinde

// A scrollable area with the application's scrolling rules: a desktop scroll bar, and a mouse
// wheel that passes to the enclosing scrollable while there is nothing to scroll here.
Flickable {
    id: flick
    readonly property bool hasSomethingToScroll: contentHeight > height + 0.5 || contentWidth > width + 0.5
    // The control the keyboard reaches scrolls into view, so that Tab never leaves the window.
    property bool followsFocus: true
    // The width content may take and leave the vertical bar a gutter of its own, shown or not:
    // a width that followed the bar would change the height that shows or hides it.
    readonly property real availableWidth: width - AppTheme.scrollBarThickness - AppTheme.spaceXs
    interactive: hasSomethingToScroll
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.AutoFlickIfNeeded
    T.ScrollBar.vertical: PelarScrollBar { objectName: "scroll-bar-vertical" }
    T.ScrollBar.horizontal: PelarScrollBar { objectName: "scroll-bar-horizontal" }

    function reveal(item: Item) {
        if (!item) return
        let inside = false
        for (let p = item.parent; p; p = p.parent)
            if (p === flick.contentItem) { inside = true; break }
        if (!inside) return
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        const margin = AppTheme.spaceL
        const maxY = Math.max(0, flick.contentHeight - flick.height)
        if (top - margin < flick.contentY)
            flick.contentY = Math.max(0, top - margin)
        else if (top + item.height + margin > flick.contentY + flick.height)
            flick.contentY = Math.min(maxY, top + item.height + margin - flick.height)
    }

    Connections {
        target: flick.followsFocus ? flick.Window.window : null
        function onActiveFocusItemChanged() { flick.reveal(flick.Window.activeFocusItem) }
    }
}
