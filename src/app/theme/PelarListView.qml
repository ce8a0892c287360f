import QtQuick
import QtQuick.Templates as T
import Pelarvinde

// A list with the application's scrolling rules: a desktop scroll bar, and a mouse wheel that
// passes to the enclosing scrollable while the rows fit.
ListView {
    id: list
    readonly property bool hasSomethingToScroll: orientation === ListView.Vertical
                                                 ? contentHeight > height + 0.5
                                                 : contentWidth > width + 0.5
    // The width rows may take and leave the vertical bar a gutter of its own, shown or not:
    // a width that followed the bar would change the height that shows or hides it.
    readonly property real availableWidth: width - AppTheme.scrollBarThickness - AppTheme.spaceXs
    interactive: hasSomethingToScroll
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    T.ScrollBar.vertical: PelarScrollBar { objectName: "scroll-bar-vertical" }
    T.ScrollBar.horizontal: PelarScrollBar { objectName: "scroll-bar-horizontal" }
}
