import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelarvinde

// The one video control: the poster and a spinner while the video prepares, the retry
// button when it failed, the poster with a play badge when there is nothing to play,
// and the picture with its controls once ready. Space plays and pauses.
FocusScope {
    id: root
    property VideoPlayerState player: null
    property string posterUrl: player !== null ? player.posterUrl : ""
    readonly property bool showsPicture: player !== null && player.ready && player.playback !== null
    property bool fullscreen: false

    activeFocusOnTab: true
    Accessible.role: Accessible.Grouping
    Accessible.name: Copy.t("video")
    implicitWidth: 320
    implicitHeight: 180

    // Comes on screen, or gets another player: opens.
    property bool completed: false
    Component.onCompleted: {
        completed = true
        if (player) player.open()
    }
    onPlayerChanged: if (completed && player) player.open()

    Keys.onSpacePressed: event => {
        if (showsPicture) player.toggle()
        event.accepted = true
    }

    Binding {
        target: root.player
        property: "videoSink"
        value: root.fullscreen && fullscreenPage.surface ? fullscreenPage.surface.videoSink : inline.videoSink
        when: root.player !== null
        restoreMode: Binding.RestoreNone
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        border.width: root.activeFocus ? AppTheme.focusRing : 0
        border.color: MediaViews.accent
    }

    VideoSurface {
        id: inline
        anchors.fill: parent
        anchors.margins: root.activeFocus ? AppTheme.focusRing : 0
        player: root.player
        visible: root.showsPicture
        onFullscreenRequested: root.fullscreen = true
    }

    Item {
        anchors.fill: parent
        visible: !root.showsPicture

        Rectangle {
            anchors.fill: parent
            color: MediaViews.posterFill
            MediaIcon {
                anchors.centerIn: parent
                // The badge, spinner or retry button takes the middle when shown.
                visible: root.player !== null && !root.player.loading && !root.player.failed && !root.player.noSource
                name: "videocam"
                size: 72
                color: AppTheme.onMediaMuted
            }
        }
        Image {
            id: poster
            objectName: "app-video-poster"
            anchors.fill: parent
            visible: root.posterUrl.trim() !== "" && status !== Image.Error
            source: root.posterUrl.trim() !== "" ? MediaViews.resolvedUrl(root.posterUrl.trim()) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        // A failed video leaves its still in view, dimmed under what happened.
        Rectangle {
            anchors.fill: parent
            visible: root.player !== null && root.player.failed && poster.visible
            color: MediaViews.posterFill
            opacity: 0.6
        }
        Column {
            objectName: "app-video-error"
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * AppTheme.spaceL, AppTheme.dialogContentWidth)
            spacing: AppTheme.spaceM
            visible: root.player !== null && root.player.failed
            MediaIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error"
                size: 40
                color: AppTheme.onMediaMuted
            }
            Text {
                textFormat: Text.PlainText
                objectName: "app-video-error-text"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Copy.t("videoCannotPlay")
                font: AppTheme.bodyMedium
                color: AppTheme.onMedia
            }
            PelarButton {
                objectName: "app-video-retry"
                anchors.horizontalCenter: parent.horizontalCenter
                lineIcon: "refresh"
                text: Copy.t("retry")
                onClicked: root.player.open()
            }
        }
        PlayBadge {
            objectName: "site-photo-viewer-play"
            anchors.centerIn: parent
            visible: root.player === null || (!root.player.failed && root.player.noSource)
        }
        VideoSpinner {
            objectName: "app-video-loading"
            anchors.centerIn: parent
            visible: root.player !== null && root.player.loading
        }
    }

    Popup {
        id: fullscreenPage
        objectName: "app-video-fullscreen-page"
        property alias surface: fullSurface
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        visible: root.fullscreen && root.showsPicture
        closePolicy: Popup.CloseOnEscape
        onClosed: root.fullscreen = false
        background: Rectangle { color: "black" }

        contentItem: FocusScope {
            focus: true
            Keys.onSpacePressed: event => {
                root.player.toggle()
                event.accepted = true
            }
            VideoSurface {
                id: fullSurface
                anchors.fill: parent
                player: root.player
                fullscreen: true
                onFullscreenRequested: fullscreenPage.close()
            }
            ViewerButton {
                objectName: "app-video-fullscreen-close"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: AppTheme.spaceS
                symbol: "close"
                tip: Copy.t("close")
                onActivated: fullscreenPage.close()
            }
        }
    }
}
