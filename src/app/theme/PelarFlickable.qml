import QtQuick
import QtQuick.Templates as T
import Pelarvinde

// A scrollable area with the application's scrolling rules: a desktop scroll bar, and a mouse
// wheel that passes to the enclosing scrollable while there is nothing to scroll here.
Flickable {
    id: flick
    readonly property bool hasSomethingToScroll: contentHeight > height + 0.5 || contentWidth > width + 0.5
    interactive: hasSomethingToScroll
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.AutoFlickIfNeeded
    T.ScrollBar.vertical: PelarScrollBar { objectName: "scroll-bar-vertical" }
    T.ScrollBar.horizontal: PelarScrollBar { objectName: "scroll-bar-horizontal" }
}
