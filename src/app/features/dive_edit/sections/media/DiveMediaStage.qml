import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The wide editor's stage above the media strip: the staged video playing, the staged
// picture (a click or Enter opens the viewer there), the banner's early picture, or an
// invitation to add the dive's first photo.
Item {
    id: stage
    objectName: "dive-stage"
    required property DiveMediaSection media
    // The opener's picture, shown until the dive's own media are known.
    property string earlyReference: ""
    readonly property string kind: media.stageKind
    readonly property bool showsStill: kind === "still" || (kind === "none" && earlyReference !== "")

    implicitHeight: AppTheme.qrSize

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.controlRadius
        color: MediaViews.tileFill
    }

    AppVideoPlayer {
        objectName: stage.media.stageVideoKey
        anchors.fill: parent
        visible: stage.kind === "video"
        // Only a stage in view prepares its video.
        player: stage.visible && stage.kind === "video" ? stage.media.stagePlayer : null
    }

    AbstractButton {
        id: still
        // The interface's own press of a Qt Quick button clicks nothing.
        Accessible.onPressAction: if (enabled) clicked()
        objectName: "dive-stage-still"
        anchors.fill: parent
        visible: stage.showsStill
        enabled: stage.kind === "still"
        activeFocusOnTab: enabled
        Accessible.role: Accessible.Button
        Accessible.name: Copy.t("diveMedia")
        onClicked: stage.media.openViewer(stage.media.stagedIndex)
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        contentItem: Item {
            clip: true
            MediaThumb {
                anchors.fill: parent
                visible: stage.media.stageLibraryId === "" || stage.kind !== "still"
                reference: stage.kind === "still" ? stage.media.stageReference : stage.earlyReference
                thumbWidth: width
                thumbHeight: height
            }
            LibraryMediaThumb {
                anchors.fill: parent
                visible: stage.kind === "still" && stage.media.stageLibraryId !== ""
                mediaId: stage.media.stageLibraryId
                variant: "card"
                thumbWidth: width
                thumbHeight: height
            }
        }
        background: Rectangle {
            color: "transparent"
            radius: AppTheme.controlRadius
            border.width: still.visualFocus ? AppTheme.focusRing : 0
            border.color: AppTheme.surfaces.accent
        }
    }

    AbstractButton {
        id: empty
        // The interface's own press of a Qt Quick button clicks nothing.
        Accessible.onPressAction: if (enabled) clicked()
        objectName: "dive-stage-empty"
        anchors.fill: parent
        visible: stage.kind === "none" && stage.earlyReference === ""
        enabled: stage.media.canAddFiles
        activeFocusOnTab: enabled
        Accessible.role: Accessible.Button
        Accessible.name: Copy.t("noPhotoYet")
        onClicked: stage.media.pickMedia()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            color: "transparent"
            radius: AppTheme.controlRadius
            border.width: empty.visualFocus ? AppTheme.focusRing : 0
            border.color: AppTheme.surfaces.accent
        }
        contentItem: Item {
            Column {
                anchors.centerIn: parent
                spacing: AppTheme.spaceS
                LineIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "addphoto"
                    size: AppTheme.touchTarget
                    color: AppTheme.onMediaMuted
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "dive-stage-empty-text"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Copy.t("noPhotoYet")
                    font: AppTheme.bodyMedium
                    color: AppTheme.onMediaMuted
                }
            }
        }
    }
}
