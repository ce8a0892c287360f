import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The application's one-line text field: the theme's ink and selection, a hairline frame
// that turns into the accent's focus ring, the error colour while `error` holds. `label`
// is what a screen reader hears. A field whose placeholder stands for its label keeps the
// label on its frame once it holds text, and a field with a hint of its own shows the
// label there throughout, so a filled form still says what each value is; a field whose
// label sits beside it sets `floatingLabel` to false.
// Surfaces: "clear" (over a sheet), "filled" (a chip's fill), "page" (the page colour).
TextField {
    id: input
    property string label: ""
    property bool error: false
    property bool dense: false
    property string surface: "clear"
    // The frame's least height; 0 lets the text and padding decide.
    property int frameHeight: dense ? AppTheme.denseFieldHeight : AppTheme.fieldHeight
    property bool floatingLabel: label !== "" && placeholderText !== ""
    readonly property bool labelFloats: floatingLabel
                                        && (text !== "" || preeditText !== "" || placeholderText !== label)

    readonly property color frameColor: error ? AppTheme.colors.error
                                      : activeFocus ? AppTheme.surfaces.accent
                                      : surface === "clear" ? AppTheme.colors.outline
                                      : AppTheme.surfaces.panelBorder

    activeFocusOnTab: !readOnly
    selectByMouse: true
    font: AppTheme.bodyLarge
    color: AppTheme.colors.text
    placeholderTextColor: AppTheme.colors.inputHint
    selectionColor: AppTheme.surfaces.accent
    selectedTextColor: AppTheme.colors.onPrimary
    passwordCharacter: "•"
    Accessible.name: label !== "" ? label : placeholderText
    // Qt hides the name of a password field once assistive technology turns on, for fear it
    // holds the typed text; ours is the label, so it stays. The field still reports itself as
    // a password field, and its text stays hidden.
    Accessible.onPasswordEditChanged: if (Accessible.passwordEdit) Accessible.passwordEdit = false

    readonly property int ring: activeFocus || error ? AppTheme.focusRing : AppTheme.hairline

    background: Item {
        implicitHeight: input.frameHeight
        opacity: input.enabled ? 1 : AppTheme.disabledOpacity
        Rectangle {
            anchors.fill: parent
            radius: AppTheme.controlRadius
            color: input.surface === "filled" ? AppTheme.surfaces.chipFill
                 : input.surface === "page" ? AppTheme.colors.background
                 : "transparent"
        }
        Rectangle {
            visible: !input.labelFloats
            anchors.fill: parent
            radius: AppTheme.controlRadius
            color: "transparent"
            border.width: input.ring
            border.color: input.frameColor
        }
    }
    // Made the first time the label floats, most fields of a screen never do; over the
    // background's fill, under the text.
    Loader {
        id: notch
        z: -0.5
        active: input.labelFloats
        visible: input.labelFloats
        Component.onCompleted: notch.setSource("PelarFieldNotch.qml", {
            field: input,
            ring: Qt.binding(() => input.ring),
            ink: Qt.binding(() => input.frameColor),
            label: Qt.binding(() => input.label),
            error: Qt.binding(() => input.error)
        })
    }
}
