import QtQuick
import Pelarvinde

// Hosts the application's navigator over the root view's own content: routes stack
// above it, and while any is open the content below takes no input.
FocusScope {
    id: host
    objectName: "navigator-host"

    property AppNavigator navigator: null
    default property alias content: base.data

    focus: true

    Item {
        id: base
        objectName: "navigator-base"
        anchors.fill: parent
        enabled: !host.navigator || host.navigator.depth === 0
        focus: true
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

    onNavigatorChanged: if (navigator) navigator.attach(layer)
    Component.onCompleted: if (navigator) navigator.attach(layer)
    Component.onDestruction: if (navigator) navigator.detach()
}
