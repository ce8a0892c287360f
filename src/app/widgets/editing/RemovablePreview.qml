import QtQuick
import Pelarvinde

// A removable thumbnail of a picked photo or video with its label. The thumbnail opens
// by click, Space or Enter, and names itself by its label for screen readers.
Column {
    id: preview
    property url source: ""
    property bool isVideo: false
    property string label: ""
    signal remove()
    signal tapped()

    width: AppTheme.thumbWidth
    spacing: AppTheme.spaceXs

    Item {
        width: AppTheme.thumbWidth
        height: AppTheme.thumbHeight
        Rectangle {
            id: tile
            objectName: preview.objectName !== "" ? preview.objectName + "-open" : "preview-open"
            anchors.fill: parent
            radius: AppTheme.controlRadius
            color: AppTheme.surfaces.chipFill
            border.width: activeFocus ? AppTheme.focusRing : 0
            border.color: AppTheme.surfaces.accent
            clip: true
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: preview.label !== "" ? preview.label : Copy.t(preview.isVideo ? "video" : "photo")
            Accessible.onPressAction: preview.tapped()
            Keys.onSpacePressed: preview.tapped()
            Keys.onReturnPressed: preview.tapped()
            Keys.onEnterPressed: preview.tapped()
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
                size: AppTheme.iconXLarge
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
            implicitWidth: AppTheme.chipHeight
            implicitHeight: AppTheme.chipHeight
            variant: "text"
            iconName: "cancel"
            text: ""
            Accessible.name: Copy.t("delete")
            onClicked: preview.remove()
        }
    }
    PelarText {
        visible: preview.label !== ""
        width: parent.width
        text: preview.label
        role: "caption"
        pixelSize: AppTheme.labelSmall.pixelSize
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
