import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// Hosts the application's navigator over the root view's own content: routes stack
// above it, and while any is open the content below takes no input.
FocusScope {
    id: host
    objectName: "navigator-host"

    property AppNavigator navigator: null
    default property alias content: base.data

    focus: true

    // A screen reader reads the top route alone: what lies below it leaves the tree.
    AccessibleCover {
        objectName: "navigator-base"
        anchors.fill: parent
        enabled: !host.navigator || host.navigator.depth === 0
        covered: !enabled
        focus: true
        Accessible.role: Accessible.Pane

        Item {
            id: base
            anchors.fill: parent
            Accessible.role: Accessible.Pane
        }
    }

    Item {
        id: layer
        objectName: "navigator-layer"
        anchors.fill: parent
    }

    SnackBarHost {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        snackBars: host.navigator ? host.navigator.snackBars : null
    }

    // The control a click or a key pressed stays under the pointer while the route it
    // opened or closed comes or goes, and would keep its tip over what it opened: the tip
    // goes with the change. Pointing at a control anew shows its tip again.
    Connections {
        target: host.navigator
        function onStackChanged() { host.ToolTip.toolTip.close() }
    }

    onNavigatorChanged: if (navigator) navigator.attach(layer)
    Component.onCompleted: if (navigator) navigator.attach(layer)
    Component.onDestruction: if (navigator) navigator.detach()
}
