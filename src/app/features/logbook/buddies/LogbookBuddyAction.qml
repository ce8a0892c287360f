import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One icon action of a buddy row, named by its tooltip.
PelarButton {
    id: action
    property string key: ""
    property bool shown: true
    property string glyph: ""
    property string tip: ""
    signal activated()

    objectName: key
    visible: shown
    variant: "text"
    lineIcon: glyph
    text: ""
    implicitWidth: AppTheme.controlHeight
    Accessible.name: tip
    ToolTip.visible: hovered
    ToolTip.text: tip
    onClicked: action.activated()
}
