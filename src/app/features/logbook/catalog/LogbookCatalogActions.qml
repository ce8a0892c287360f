import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The actions at the end of a catalogue row: icon buttons side by side, or on a compact
// window one overflow menu holding them in the same order. A button and its menu item
// bear the same key.
RowLayout {
    id: actions
    // Maps of "value", "key", "text" and "icon" ("" for a menu item only).
    property var entries: []
    property bool compact: false
    property string moreKey: ""
    property color ink: AppTheme.surfaces.textStrong
    signal chosen(string value)

    spacing: 0
    visible: entries.length > 0

    Repeater {
        model: actions.compact ? [] : actions.entries.filter(e => e.icon !== "")
        // The buttons live in the delegate's own scope, so the row is reached from here.
        onItemAdded: (index, added) => {
            added.ink = Qt.binding(() => actions.ink)
            added.clicked.connect(() => actions.chosen(added.modelData.value))
        }
        delegate: PelarButton {
            id: actionButton
            required property var modelData
            objectName: actionButton.modelData.key
            variant: "text"
            lineIcon: actionButton.modelData.icon
            text: ""
            implicitWidth: AppTheme.controlHeight
            implicitHeight: AppTheme.compactControlHeight
            Accessible.name: actionButton.modelData.text
            ToolTip.visible: hovered
            ToolTip.text: actionButton.modelData.text
        }
    }
    PelarButton {
        id: moreButton
        objectName: actions.moreKey
        visible: actions.compact
        variant: "text"
        lineIcon: "moreVert"
        ink: actions.ink
        text: ""
        implicitWidth: AppTheme.controlHeight
        implicitHeight: AppTheme.compactControlHeight
        Accessible.name: Copy.gen.navMore
        ToolTip.visible: hovered
        ToolTip.text: Copy.gen.navMore
        onClicked: moreMenu.popupBelow(moreButton, false)
        PelarMenu {
            id: moreMenu
            Repeater {
                model: actions.compact ? actions.entries : []
                // The entries live in the menu's own scope, so the row is reached from here.
                onItemAdded: (index, added) => added.triggered.connect(() => actions.chosen(actions.entries[index].value))
                PelarMenuItem {
                    required property var modelData
                    objectName: modelData.key
                    text: modelData.text
                    lineIcon: modelData.icon || ""
                }
            }
        }
    }
}
