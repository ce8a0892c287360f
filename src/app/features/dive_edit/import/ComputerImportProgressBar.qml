import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The progress of reading a dive computer: a bar, indeterminate while the total is unknown.
ProgressBar {
    id: bar
    objectName: "computer-import-progress"
    // 0..1, or below 0 for an unknown total.
    property real fraction: -1
    indeterminate: fraction < 0
    from: 0
    to: 1
    value: Math.max(0, fraction)
    implicitHeight: 6
    background: Rectangle {
        radius: 3
        color: AppTheme.colors.scrollTrack
    }
    contentItem: Item {
        Rectangle {
            width: bar.indeterminate ? parent.width * 0.3 : bar.visualPosition * parent.width
            height: parent.height
            radius: 3
            color: AppTheme.surfaces.accent
            x: bar.indeterminate ? slide.value * (parent.width - width) : 0
        }
        NumberAnimation {
            id: slide
            property real value: 0
            target: slide
            property: "value"
            from: 0
            to: 1
            duration: 1200
            loops: Animation.Infinite
            running: bar.indeterminate && bar.visible
        }
    }
}
