import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One icon action of a buddy row, named by its tooltip. Folded into the row's overflow
// menu on a compact window, which then carries its key.
PelarButton {
    id: action
    property string key: ""
    property bool shown: true
    property bool folded: false
    property string glyph: ""
    property string tip: ""
    signal activated()

    objectName: folded ? "" : key
    visible: shown && !folded
    variant: "text"
    lineIcon: glyph
    text: ""
    implicitWidth: AppTheme.controlHeight
    Accessible.name: tip
    ToolTip.visible: hovered
    ToolTip.text: tip
    onClicked: action.activated()
}
