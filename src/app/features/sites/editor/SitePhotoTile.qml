import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One photo of the site editor's row, with its remove action at the top right.
Item {
    id: tile
    property string source: ""
    property bool removable: false
    signal remove()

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
