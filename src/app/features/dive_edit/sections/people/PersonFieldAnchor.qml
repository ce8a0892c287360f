import QtQuick
import QtQuick.Window

// A new-person panel opens and closes above the person's field: while the keyboard is at
// that person (not in the panel), the form scrolls by as much as the field moved, so the
// field stays where the diver was looking instead of sliding out of sight.
QtObject {
    id: anchor
    // The field's row, placed in the person's block below the panel.
    required property Item field
    required property Item block
    required property Item panel
    readonly property real fieldY: field.y
    property real lastY: 0

    function within(item, outer) {
        for (let p = item; p; p = p.parent)
            if (p === outer) return true
        return false
    }
    function form() {
        for (let p = anchor.block.parent; p; p = p.parent)
            if (p.contentY !== undefined && p.flickableDirection !== undefined) return p
        return null
    }

    onFieldYChanged: {
        const delta = anchor.fieldY - anchor.lastY
        anchor.lastY = anchor.fieldY
        const focused = anchor.block.Window.activeFocusItem
        if (delta === 0 || !focused || !within(focused, anchor.block) || within(focused, anchor.panel)) return
        const flick = form()
        if (flick) flick.contentY = Math.max(0, flick.contentY + delta)
    }
    Component.onCompleted: anchor.lastY = anchor.fieldY
}
