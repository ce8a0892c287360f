import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// Suggestions under a field: one button per row (name, second line beneath), reached with
// Tab and chosen with Enter or Space. A choice gives the keyboard focus back to the field
// (`returnFocus`), so the next Tab goes on from there instead of from the page's top.
// A field that forwards its arrows and Enter (`highlights`) also walks a highlight over
// the rows: the first suggestion until the arrows move it, the create row last.
ColumnLayout {
    id: choices
    // A keyed row model (id, name, subtitle) or a list of such maps.
    property var rows: []
    property string keyPrefix: ""
    property string createLabel: ""
    property string createKey: ""
    property Item returnFocus: null
    // Set by a choice, cleared by the owner when the diver types again: the list stays
    // closed while the field holds what was chosen.
    property bool closedByChoice: false
    readonly property bool focusInside: {
        for (let f = choices.Window.activeFocusItem; f; f = f.parent)
            if (f === choices) return true
        return false
    }
    // Whether the rows show the field's highlight, and which row it is on (-1: none
    // moved yet, the first suggestion stands for it).
    property bool highlights: false
    property int highlighted: -1
    readonly property int suggestionCount: suggestions.count
    readonly property int rowCount: suggestionCount + (createLabel.length > 0 ? 1 : 0)
    readonly property int current: !highlights || rowCount === 0 ? -1
                                   : highlighted < 0 ? (suggestionCount > 0 ? 0 : -1)
                                   : Math.min(highlighted, rowCount - 1)
    signal chosen(int index)
    signal createRequested()

    function moveHighlight(delta) {
        if (rowCount === 0) return
        const from = highlighted < 0 ? (delta > 0 ? -1 : 0) : current
        highlighted = Math.max(0, Math.min(rowCount - 1, from + delta))
    }
    // Enter in the field: the highlighted row's action; false when there is none.
    function activateHighlighted() {
        if (!visible || current < 0) return false
        if (current < suggestionCount) {
            closedByChoice = true
            chosen(current)
        } else {
            createRequested()
        }
        highlighted = -1
        return true
    }

    function handBack() {
        if (choices.returnFocus && choices.returnFocus.focusInput) choices.returnFocus.focusInput()
    }

    spacing: 2
    Layout.fillWidth: true
    Repeater {
        id: suggestions
        model: choices.rows
        delegate: PelarButton {
            id: choice
            required property var model
            required property int index
            // A model's row shows its roles, a list's row its map.
            readonly property var row: choice.model.modelData !== undefined ? choice.model.modelData : choice.model
            objectName: choices.keyPrefix + (choice.row.id !== undefined ? choice.row.id : choice.index)
            Layout.fillWidth: true
            variant: choices.current === choice.index ? "tonal" : "text"
            text: choice.row.subtitle ? choice.row.name + " · " + choice.row.subtitle : choice.row.name
            onClicked: {
                // A choice may replace the rows, and this one with them.
                const owner = choices
                owner.closedByChoice = true
                owner.chosen(choice.index)
                owner.handBack()
            }
        }
    }
    PelarButton {
        visible: choices.createLabel.length > 0
        objectName: choices.createKey
        Layout.fillWidth: true
        variant: choices.current >= 0 && choices.current === choices.suggestionCount ? "tonal" : "text"
        iconName: "add"
        text: choices.createLabel
        onClicked: {
            choices.createRequested()
            choices.handBack()
        }
    }
}
