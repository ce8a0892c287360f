import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The spinner of a video that is loading or buffering.
BusyIndicator {
    implicitWidth: 28
    implicitHeight: 28
    running: visible
    contentItem: Item {
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(1, 1, 1, 0.7)
            Rectangle {
                width: 6
                height: 6
                radius: 3
                color: "white"
                x: parent.width / 2 - 3
                y: -2
            }
            RotationAnimation on rotation {
                running: parent.visible
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
            }
        }
    }
}
