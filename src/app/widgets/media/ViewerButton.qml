import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// A round icon button over a photo or video, with a tooltip; reachable with Tab.
AbstractButton {
    id: button
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property string symbol: ""
    property real symbolSize: 24
    property string tip: ""
    signal activated()

    implicitWidth: symbolSize + 16
    implicitHeight: symbolSize + 16
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: tip
    ToolTip.visible: tip !== "" && hovered
    ToolTip.text: tip
    onClicked: activated()
    Keys.onReturnPressed: activated()

    background: Rectangle {
        radius: width / 2
        color: button.hovered || button.visualFocus ? AppTheme.scrim : AppTheme.scrimLight
        border.width: button.visualFocus ? AppTheme.focusRing : 0
        border.color: MediaViews.accent
    }
    contentItem: MediaIcon {
        name: button.symbol
        size: button.symbolSize
    }
}
