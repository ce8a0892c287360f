import QtQuick
import Pelarvinde

// A photo of the dive as a 64-pixel tile, framed in teal while it is chosen.
Item {
    id: tile
    required property var measures
    property string source: ""
    property bool chosen: false
    property string label: ""
    property string iconName: ""
    signal tapped()

    implicitWidth: measures.thumb
    implicitHeight: measures.thumb
    activeFocusOnTab: enabled
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checked: chosen
    Accessible.onPressAction: if (enabled) tapped()
    Keys.onSpacePressed: if (enabled) tapped()
    Keys.onReturnPressed: if (enabled) tapped()

    RoundClip {
        anchors.fill: parent
        radius: tile.measures.thumb_radius
        Rectangle {
            anchors.fill: parent
            color: Qt.alpha(AppTheme.surfaces.accent, 0.16)
        }
        Image {
            anchors.fill: parent
            visible: tile.source !== ""
            source: tile.source
            sourceSize.width: tile.measures.thumb
            sourceSize.height: tile.measures.thumb
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
    }
    LineIcon {
        anchors.centerIn: parent
        visible: tile.source === ""
        name: tile.iconName !== "" ? tile.iconName : "image"
        color: AppTheme.surfaces.accent
    }
    Rectangle {
        anchors.fill: parent
        radius: tile.measures.thumb_radius
        color: "transparent"
        border.width: tile.chosen || tile.activeFocus ? tile.measures.picked : tile.measures.unpicked
        border.color: tile.chosen || tile.activeFocus ? AppTheme.surfaces.accent
                                                      : Qt.alpha(AppTheme.surfaces.textMuted, 0.35)
    }
    MouseArea {
        anchors.fill: parent
        enabled: tile.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}
