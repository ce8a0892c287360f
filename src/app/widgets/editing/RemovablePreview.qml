import QtQuick
import Pelarvinde

// A removable thumbnail of a picked photo or video with its label.
Column {
    id: preview
    property url source: ""
    property bool isVideo: false
    property string label: ""
    signal remove()
    signal tapped()

    width: 88
    spacing: AppTheme.spaceXs

    Item {
        width: 88
        height: 72
        Rectangle {
            anchors.fill: parent
            radius: AppTheme.controlRadius
            color: AppTheme.surfaces.chipFill
            clip: true
            Image {
                anchors.fill: parent
                visible: !preview.isVideo && preview.source != ""
                source: preview.source
                fillMode: Image.PreserveAspectCrop
            }
            PelarIcon {
                anchors.centerIn: parent
                visible: preview.isVideo
                name: "video"
                size: 24
            }
            MouseArea {
                anchors.fill: parent
                onClicked: preview.tapped()
            }
        }
        PelarButton {
            objectName: preview.objectName !== "" ? preview.objectName + "-remove" : "preview-remove"
            anchors.top: parent.top
            anchors.right: parent.right
            implicitWidth: 28
            implicitHeight: 28
            variant: "text"
            iconName: "cancel"
            text: ""
            Accessible.name: Copy.t("delete")
            onClicked: preview.remove()
        }
    }
    Text {
        visible: preview.label !== ""
        width: parent.width
        text: preview.label
        color: AppTheme.surfaces.textMuted
        font.family: AppTheme.fontFamily
        font.pixelSize: 11
        elide: Text.ElideRight
    }
}
