pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One dive of the shot picker: its title and line, and a chip per clean photo; a picked
// shot among several gets arrows that move it earlier or later.
GlassPanel {
    id: block
    required property string diveId
    required property string title
    required property string line
    required property var shots
    signal toggled(string mediaId)
    signal moved(string mediaId, int step)

    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: block.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceXs
        PelarText {
            Layout.fillWidth: true
            role: "strong"
            elide: Text.ElideRight
            text: block.title
        }
        PelarText { role: "caption"; text: block.line }
        PelarText {
            visible: block.shots.length === 0
            role: "caption"
            text: Copy.t("slideshowEmpty")
        }
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: AppTheme.spaceXs
            spacing: AppTheme.spaceS
            Repeater {
                model: block.shots
                delegate: Column {
                    id: shot
                    required property var modelData
                    spacing: AppTheme.spaceXs
                    // The photo itself, so that a shot is chosen by what it shows.
                    RoundClip {
                        objectName: "slideshow-shot-thumb-" + block.diveId + "-" + shot.modelData.mediaId
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: SlideshowLook.shotThumb
                        height: SlideshowLook.shotThumb
                        radius: AppTheme.mediumRadius
                        Rectangle {
                            anchors.fill: parent
                            color: Qt.alpha(AppTheme.surfaces.accent, SlideshowLook.thumbTint)
                        }
                        LineIcon {
                            anchors.centerIn: parent
                            visible: thumb.status !== Image.Ready
                            name: "image"
                            color: AppTheme.surfaces.textMuted
                        }
                        Image {
                            id: thumb
                            objectName: "slideshow-shot-picture-" + block.diveId + "-" + shot.modelData.mediaId
                            anchors.fill: parent
                            visible: status === Image.Ready
                            source: shot.modelData.thumb
                            sourceSize.width: SlideshowLook.shotThumb * 2
                            sourceSize.height: SlideshowLook.shotThumb * 2
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: shot.modelData.picked
                            color: "transparent"
                            radius: AppTheme.mediumRadius
                            border.width: AppTheme.focusRing
                            border.color: AppTheme.surfaces.accent
                        }
                        TapHandler { onTapped: block.toggled(shot.modelData.mediaId) }
                    }
                    SatelliteChip {
                        objectName: "slideshow-shot-" + block.diveId + "-" + shot.modelData.mediaId
                        anchors.horizontalCenter: parent.horizontalCenter
                        label: shot.modelData.label
                        selected: shot.modelData.picked
                        iconName: shot.modelData.picked ? "check" : ""
                        onTapped: block.toggled(shot.modelData.mediaId)
                    }
                    Row {
                        visible: shot.modelData.arrows
                        anchors.horizontalCenter: parent.horizontalCenter
                        PelarButton {
                            objectName: "slideshow-shot-up-" + block.diveId + "-" + shot.modelData.mediaId
                            variant: "text"
                            iconName: "up"
                            implicitWidth: AppTheme.compactControlHeight
                            implicitHeight: AppTheme.compactControlHeight
                            enabled: shot.modelData.can_up
                            Accessible.name: Copy.t("slideshowMoveUp")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("slideshowMoveUp")
                            onClicked: block.moved(shot.modelData.mediaId, -1)
                        }
                        PelarButton {
                            objectName: "slideshow-shot-down-" + block.diveId + "-" + shot.modelData.mediaId
                            variant: "text"
                            iconName: "down"
                            implicitWidth: AppTheme.compactControlHeight
                            implicitHeight: AppTheme.compactControlHeight
                            enabled: shot.modelData.can_down
                            Accessible.name: Copy.t("slideshowMoveDown")
                            ToolTip.visible: hovered
                            ToolTip.text: Copy.t("slideshowMoveDown")
                            onClicked: block.moved(shot.modelData.mediaId, 1)
                        }
                    }
                }
            }
        }
    }
}
