import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Pelarvinde

// The media controls, as a developer looks at them.
Window {
    id: gallery
    title: "Pelarvinde media controls"
    visible: true
    color: AppTheme.colors.background

    property AppNavigator navigator: null
    property var suggestState: null
    property var operatorState: null
    property var stepHost: null
    property real scroll: 0
    property string samplePhoto: ""
    property var sampleBytes: undefined
    property VideoPlayerState clipPlayer: null
    // When given, the full-window viewer over the controls.
    property MediaViewerState viewerState: null

    component Section: Column {
        property string heading: ""
        spacing: AppTheme.spaceS
        width: parent ? Math.min(460, parent.width > 900 ? (parent.width - AppTheme.spaceXl) / 2 : parent.width) : 0
        Text {
            text: parent.heading
            color: AppTheme.surfaces.textMuted
            font: AppTheme.labelMedium
        }
    }

    AtmosphereBackdrop { anchors.fill: parent }

    NavigatorHost {
        anchors.fill: parent
        navigator: gallery.navigator

        PelarFlickable {
            anchors.fill: parent
            contentHeight: sections.height + 2 * AppTheme.spaceL
            contentY: gallery.scroll

            Flow {
                id: sections
                x: AppTheme.spaceL
                y: AppTheme.spaceL
                width: parent.width - 2 * AppTheme.spaceL
                spacing: AppTheme.spaceXl

                Section {
                    heading: "Record hero (open and collapsed)"
                    Row {
                        spacing: AppTheme.spaceS
                        Repeater {
                            model: [0, 140]
                            CollapsingRecordHeroScroll {
                                required property int modelData
                                width: 160
                                height: 360
                                heroFraction: 0.6
                                contentY: modelData
                                title: "Blue Hole, the arch and the long drift"
                                topLabel: "Dahab, Egypt"
                                kindIcon: "photo"
                                hasPrevious: true
                                hasNext: true
                                photo: Component {
                                    Image { source: gallery.samplePhoto; fillMode: Image.PreserveAspectCrop }
                                }
                                leadingAction: Component { ViewerButton { symbol: "close"; symbolSize: 18 } }
                                Rectangle { width: 160; height: 600; color: AppTheme.surfaces.panelFill }
                            }
                        }
                        RecordPhotoBanner { width: 120; height: 216 }
                    }
                }
                Section {
                    heading: "Avatars"
                    Row {
                        spacing: AppTheme.spaceM
                        PersonAvatar { name: "ana"; radius: 24 }
                        PersonAvatar { name: "Bo"; radius: 24; bytes: gallery.sampleBytes }
                        TappablePersonAvatar { name: "Cy"; radius: 18; bytes: gallery.sampleBytes }
                        PersonAvatarStack {
                            anchors.verticalCenter: parent.verticalCenter
                            people: [{ name: "Ana" }, { name: "Bo", bytes: gallery.sampleBytes }, { name: "Cy" }]
                        }
                        RemoteCirclePhoto { color: MediaViews.accent; url: "" }
                    }
                }
                Section {
                    heading: "Thumbnails"
                    Row {
                        spacing: AppTheme.spaceS
                        BytesThumb { size: 72; bytes: gallery.sampleBytes; radius: 12 }
                        BytesThumb { size: 72; radius: 12 }
                        BytesThumb { size: 72; radius: 12; bytes: "not a picture" }
                        BytesThumb { size: 72; radius: 12; isVideo: true }
                        LibraryMediaThumb { size: 72; mediaId: "m1"; contentType: "image/jpeg" }
                    }
                    MediaStrip {
                        width: parent.width
                        keyPrefix: "gallery-strip"
                        items: [gallery.samplePhoto, "placeholder:m2", "clip.mp4", "data:image/png"]
                    }
                }
                Section {
                    heading: "Logbook cards"
                    LogbookPhotoFrame {
                        width: parent.width
                        height: 72
                        selected: true
                        Text {
                            x: 16; y: 12
                            text: "Salt Pier · 18 m"
                            color: parent.parent.primaryText
                            font: AppTheme.titleMedium
                        }
                    }
                    LogbookPhotoFrame {
                        width: parent.width
                        height: 72
                        accent: "orange"
                        photoUrl: "https://pictures.example.org/missing.jpg"
                        Text {
                            x: 16; y: 12
                            text: "Blue Hole · 32 m"
                            color: parent.parent.primaryText
                            font: AppTheme.titleMedium
                        }
                    }
                }
                Section {
                    heading: "Video player and notices"
                    AppVideoPlayer { width: parent.width; height: 200; player: gallery.clipPlayer }
                    MediaPickNoticeBanner {
                        width: parent.width
                        noticeKey: "video-too-large-note"
                        isError: true
                        message: "This video is 100.0 MB; videos may be at most 100 MB."
                    }
                    MediaPickNoticeBanner {
                        width: parent.width
                        noticeKey: "media-large-warning"
                        message: "Large upload: 13 MB of your 5 GB (1 GB used)."
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: gallery.viewerState !== null
        color: Qt.rgba(0, 0, 0, 0.86)
        MediaViewer {
            anchors.fill: parent
            viewer: gallery.viewerState
        }
    }
}
