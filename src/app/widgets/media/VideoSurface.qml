import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import Pelarvinde

// A prepared video with its control bar, which hides 3 s after the last interaction
// while playing. The inline player and its full-screen page each show one, over the same
// playback.
Item {
    id: surface
    required property VideoPlayerState player
    property bool fullscreen: false
    signal fullscreenRequested()

    readonly property var playback: player ? player.playback : null
    readonly property bool playing: playback !== null && playback.playing
    readonly property real duration: playback ? playback.durationMs : 0
    readonly property real position: playback ? Math.max(0, Math.min(playback.positionMs, Math.max(duration, 0))) : 0
    property bool controlsVisible: true
    property bool dragging: false
    readonly property alias videoSink: output.videoSink

    // Takes the player's focus once the picture shows, so that Space and Enter reach it.
    focus: true
    Accessible.role: Accessible.Button
    Accessible.name: Copy.t("video")
    Accessible.onPressAction: toggle()
    Keys.onSpacePressed: event => { surface.showControls(); surface.toggle(); event.accepted = true }
    Keys.onReturnPressed: event => { surface.showControls(); surface.toggle(); event.accepted = true }
    Keys.onEnterPressed: event => { surface.showControls(); surface.toggle(); event.accepted = true }

    // When the controls last appeared from hidden: a click that follows the hover which
    // brought them back only shows them.
    property double shownAt: 0
    function showControls() {
        if (!controlsVisible || !bar.visible) shownAt = Date.now()
        controlsVisible = true
        hideTimer.restart()
    }
    function toggle() {
        if (!player) return
        if (playing) {
            player.toggle()
            controlsVisible = true
            hideTimer.stop()
        } else {
            player.toggle()
            hideTimer.restart()
        }
    }

    Component.onCompleted: hideTimer.restart()
    // Qt 6.4's GStreamer backend relinks its pipeline from inside the sink's destructor,
    // when the sink is half gone, and corrupts the heap: a playback that outlives this view
    // is handed off the sink while the sink is still whole.
    Component.onDestruction: if (player && player.videoSink === output.videoSink) player.videoSink = null

    Timer {
        id: hideTimer
        interval: 3000
        onTriggered: if (surface.playing) surface.controlsVisible = false
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    VideoOutput {
        id: output
        objectName: "app-video-picture"
        anchors.centerIn: parent
        readonly property real ratio: surface.playback && surface.playback.aspectRatio > 0
                                      ? surface.playback.aspectRatio : 16 / 9
        width: Math.min(parent.width, parent.height * ratio)
        height: width / ratio
        fillMode: VideoOutput.PreserveAspectFit
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            if (!surface.controlsVisible || Date.now() - surface.shownAt < 300) surface.showControls()
            else surface.toggle()
        }
        onPositionChanged: surface.showControls()
    }
    VideoSpinner {
        anchors.centerIn: parent
        visible: surface.playback !== null && surface.playback.buffering
    }
    PlayBadge {
        anchors.centerIn: parent
        visible: !surface.playing && !(surface.playback !== null && surface.playback.buffering)
    }

    Rectangle {
        id: bar
        objectName: "app-video-controls"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: AppTheme.touchTarget
        color: MediaViews.controlBar
        opacity: surface.controlsVisible || !surface.playing ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Row {
            anchors.fill: parent
            anchors.leftMargin: AppTheme.spaceXs
            anchors.rightMargin: AppTheme.spaceXs
            spacing: AppTheme.spaceXs

            ViewerButton {
                objectName: "app-video-play-pause"
                anchors.verticalCenter: parent.verticalCenter
                symbol: surface.playing ? "pause" : "play"
                symbolSize: AppTheme.iconMedium
                tip: surface.playing ? Copy.t("videoPause") : Copy.t("videoPlay")
                onActivated: surface.toggle()
            }
            Text {
                textFormat: Text.PlainText
                objectName: "app-video-position"
                anchors.verticalCenter: parent.verticalCenter
                text: surface.playback ? surface.playback.positionText : ""
                color: "white"
                font: AppTheme.bodySmall
            }
            Slider {
                id: seek
                objectName: "app-video-seek"
                anchors.verticalCenter: parent.verticalCenter
                width: bar.width - 2 * AppTheme.spaceXs - x - durationText.width - fullscreenButton.width - 3 * AppTheme.spaceXs
                enabled: surface.duration > 0
                Accessible.name: Copy.t("videoSeek")
                from: 0
                to: 1
                onMoved: {
                    surface.dragging = true
                    surface.showControls()
                }
                Binding on value {
                    when: !surface.dragging
                    value: surface.duration >= 1 ? Math.max(0, Math.min(1, surface.position / surface.duration)) : 0
                    restoreMode: Binding.RestoreNone
                }
                onPressedChanged: {
                    if (!pressed && surface.dragging) {
                        surface.playback.seek(Math.round(value * surface.duration))
                        surface.dragging = false
                    }
                }
            }
            Text {
                id: durationText
                textFormat: Text.PlainText
                objectName: "app-video-duration"
                anchors.verticalCenter: parent.verticalCenter
                text: surface.playback ? surface.playback.durationText : ""
                color: "white"
                font: AppTheme.bodySmall
            }
            ViewerButton {
                id: fullscreenButton
                objectName: "app-video-fullscreen"
                anchors.verticalCenter: parent.verticalCenter
                symbol: surface.fullscreen ? "exitFullscreen" : "fullscreen"
                symbolSize: AppTheme.iconMedium
                tip: surface.fullscreen ? Copy.t("videoExitFullscreen") : Copy.t("videoFullscreen")
                onActivated: surface.fullscreenRequested()
            }
        }
    }
}
