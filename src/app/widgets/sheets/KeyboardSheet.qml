import QtQuick
import QtQuick.Window
import Pelarvinde

// The body of every bottom sheet: a fixed or a capped share of the window's height,
// never less than 120 px of what the on-screen keyboard leaves, padded above it.
FocusScope {
    id: sheet
    objectName: "keyboard-sheet"

    property real heightFactor: 0    // 0: none
    property real maxHeightFactor: 0 // used only without heightFactor; 0: none
    // Desktop windows have no on-screen keyboard; the platform reports 0 then.
    property real keyboardInset: Qt.inputMethod.visible
                                 ? Qt.inputMethod.keyboardRectangle.height / Math.max(1, Screen.devicePixelRatio) : 0
    property real windowHeight: Window.height
    // The top of the window that something floating over the sheet holds (the navigator's
    // top inset): the body stays below it.
    property real topInset: 0
    default property alias content: body.data

    readonly property Item contentItem: body.children.length > 0 ? body.children[0] : null
    readonly property real bodyHeight: SheetLayout.sheetContentHeight(
        windowHeight, keyboardInset, heightFactor, maxHeightFactor,
        contentItem ? contentItem.implicitHeight : 0, topInset)

    implicitHeight: bodyHeight + keyboardInset
    height: implicitHeight

    // Page keys stay inside the sheet instead of reaching the screen below.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) event.accepted = true
    }

    FocusScope {
        id: body
        objectName: "keyboard-sheet-body"
        width: parent.width
        height: sheet.bodyHeight
        focus: true
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i) {
                children[i].width = Qt.binding(() => body.width)
                children[i].height = Qt.binding(() => body.height)
            }
        }
    }
}
