import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One photo of the site editor's row: a click or Enter opens it in the viewer; its
// remove action sits at the top right.
Item {
    id: tile
    property string source: ""
    property bool removable: false
    signal remove()
    signal open()

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: Copy.t("photo")
    Accessible.onPressAction: tile.open()
    Keys.onReturnPressed: tile.open()
    Keys.onEnterPressed: tile.open()
    Keys.onSpacePressed: tile.open()

    implicitWidth: AppTheme.spaceXl * 5
    implicitHeight: AppTheme.fieldHeight * 2

    RoundClip {
        anchors.fill: parent
        radius: AppTheme.mediumRadius
        Rectangle {
            anchors.fill: parent
            color: AppTheme.surfaces.chipFill
        }
        Image {
            anchors.fill: parent
            source: tile.source.startsWith("placeholder:") ? "" : tile.source
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: tile.width * 2
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.open()
    }
    Rectangle {
        anchors.fill: parent
        visible: tile.activeFocus
        radius: AppTheme.mediumRadius
        color: "transparent"
        border.width: AppTheme.focusRing
        border.color: AppTheme.surfaces.accent
    }
    PelarButton {
        objectName: tile.objectName + "-delete"
        visible: tile.removable
        anchors.top: parent.top
        anchors.right: parent.right
        variant: "text"
        iconName: "cancel"
        text: ""
        ink: AppTheme.onMedia
        Accessible.name: Copy.t("delete")
        ToolTip.visible: hovered
        ToolTip.text: Copy.t("delete")
        onClicked: tile.remove()
    }
}
