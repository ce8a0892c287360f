import QtQuick
import Pelarvinde

// The busy state of a region that is loading: a ring and an optional line of text.
Item {
    id: block
    objectName: "busy-block"
    property bool running: true
    property string text: ""

    visible: running
    implicitWidth: column.implicitWidth
    implicitHeight: visible ? column.implicitHeight + 2 * AppTheme.spaceL : 0

    Column {
        id: column
        anchors.centerIn: parent
        spacing: AppTheme.spaceS
        BusyRing {
            anchors.horizontalCenter: parent.horizontalCenter
            running: block.running
            size: 32
        }
        PelarText {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: block.text !== ""
            text: block.text
            role: "caption"
        }
    }
    Accessible.role: Accessible.Animation
    Accessible.name: text !== "" ? text : Copy.t("busy")
}
