import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A text of a few lines in the style of the one-line fields: its label is the placeholder
// and, once it holds text, sits on the frame, so a filled form still says what it is;
// a text labelled beside it sets `floatingLabel` to false. Tab
// leaves it, so the form stays reachable by keyboard alone.
TextArea {
    id: area
    // What is typed stays text, markup and all.
    textFormat: TextEdit.PlainText
    property string label: ""
    property bool error: false
    // At most this many characters, as a one-line field's maximumLength; -1 for no limit.
    property int maximumLength: -1
    signal edited(string text)
    // False where the label stands beside the text already.
    property bool floatingLabel: label !== ""
    readonly property bool labelFloats: floatingLabel && (text !== "" || preeditText !== "")
    readonly property int ring: activeFocus || error ? AppTheme.focusRing : AppTheme.hairline
    readonly property color frameColor: error ? AppTheme.colors.error
                                      : activeFocus ? AppTheme.surfaces.accent
                                      : AppTheme.colors.outline

    Layout.fillWidth: true
    activeFocusOnTab: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    font: AppTheme.bodyLarge
    color: AppTheme.colors.text
    placeholderText: label
    placeholderTextColor: AppTheme.colors.inputHint
    selectionColor: AppTheme.surfaces.accent
    selectedTextColor: AppTheme.colors.onPrimary
    Accessible.name: label
    KeyNavigation.priority: KeyNavigation.BeforeItem
    Keys.onTabPressed: event => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
    Keys.onBacktabPressed: event => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
    onTextChanged: {
        // What goes past the limit is cut at once, typed or pasted; the cut text reports itself.
        if (maximumLength >= 0 && length > maximumLength) {
            remove(maximumLength, length)
            return
        }
        if (activeFocus) area.edited(text)
    }

    background: Rectangle {
        visible: !area.labelFloats
        radius: AppTheme.controlRadius
        color: "transparent"
        border.width: area.ring
        border.color: area.frameColor
    }
    Loader {
        id: notch
        z: -0.5
        active: area.labelFloats
        visible: area.labelFloats
        Component.onCompleted: notch.setSource("PelarFieldNotch.qml", {
            field: area,
            ring: Qt.binding(() => area.ring),
            ink: Qt.binding(() => area.frameColor),
            label: Qt.binding(() => area.label),
            error: Qt.binding(() => area.error)
        })
    }
}
