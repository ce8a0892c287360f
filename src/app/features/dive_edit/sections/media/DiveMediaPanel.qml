import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The dive's photos and videos: tiles of attached and pending media, arrows and the
// arrow keys to move the staged item, and the two add actions (at most six media).
FocusScope {
    id: section
    objectName: "dive-media-group"
    required property DiveMediaSection media
    property real tileWidth: 120
    property real tileHeight: 88

    implicitHeight: column.implicitHeight
    implicitWidth: 320
    Accessible.name: Copy.t("diveMedia")

    // Photos and videos dropped from the desktop are added as picked ones are.
    MediaStageDrop {
        id: stage
        objectName: "dive-media-stage"
        width: section.width
        height: column.implicitHeight
        acceptsDrops: section.media.editable
        onFilesDropped: (files) => section.media.addDroppedMedia(files)
        onNoticeShown: (notice) => section.media.showDropNotice(notice)

        ColumnLayout {
            id: column
            width: section.width
            spacing: AppTheme.spaceS

            Label {
                textFormat: Text.PlainText
                text: Copy.t("diveMedia")
                font: AppTheme.titleMedium
                color: AppTheme.surfaces.textStrong
            }

            MediaPickNoticeBanner {
                Layout.fillWidth: true
                visible: section.media.hasNotice
                noticeKey: section.media.noticeKey
                message: section.media.noticeMessage
                isError: section.media.noticeIsError
                onClosed: section.media.dismissNotice()
            }

            FocusScope {
                id: strip
                objectName: "dive-media-strip"
                Layout.fillWidth: true
                implicitHeight: tiles.implicitHeight
                activeFocusOnTab: section.media.total > 0
                Accessible.role: Accessible.List
                Accessible.name: Copy.t("diveMedia")
                Keys.onLeftPressed: section.media.stepStage(-1)
                Keys.onRightPressed: section.media.stepStage(1)
                Keys.onReturnPressed: section.media.openViewer(section.media.stagedIndex)
                Keys.onEnterPressed: section.media.openViewer(section.media.stagedIndex)
                Keys.onDeletePressed: removeStaged()

                function removeStaged() {
                    const i = section.media.stagedIndex
                    const attachedCount = section.media.total - pendingCount()
                    if (i >= attachedCount) section.media.removePending(i - attachedCount)
                    else section.media.deleteAttached(attachedIdAt(i))
                }
                function pendingCount() {
                    let n = 0
                    for (let k = 0; k < repeater.count; ++k)
                        if (repeater.itemAt(k) && repeater.itemAt(k).pending) ++n
                    return n
                }
                function attachedIdAt(i) {
                    const item = repeater.itemAt(i)
                    return item ? item.key.substring("dive-media-".length) : ""
                }

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -2
                    visible: strip.activeFocus
                    color: "transparent"
                    radius: AppTheme.controlRadius
                    border.width: 1
                    border.color: AppTheme.surfaces.accent
                }

                Flow {
                    id: tiles
                    width: parent.width
                    spacing: 8

                    Repeater {
                        id: repeater
                        model: section.media.tiles
                        delegate: Item {
                            id: tile
                            required property int index
                            required property string key
                            required property string reference
                            required property bool video
                            required property var bytes
                            required property string library
                            required property bool pending
                            required property bool selected
                            required property string mime
                            objectName: key
                            width: section.tileWidth
                            height: section.tileHeight

                            Rectangle {
                                anchors.fill: parent
                                radius: AppTheme.controlRadius
                                color: MediaViews.tileFill
                                clip: true
                                MediaThumb {
                                    anchors.fill: parent
                                    visible: tile.video || tile.library === "" || (tile.bytes && tile.bytes.byteLength > 0)
                                    reference: tile.reference
                                    thumbWidth: tile.width
                                    thumbHeight: tile.height
                                }
                                LibraryMediaThumb {
                                    anchors.fill: parent
                                    visible: !tile.video && tile.library !== "" && !(tile.bytes && tile.bytes.byteLength > 0)
                                    mediaId: tile.library
                                    contentType: tile.mime
                                    thumbWidth: tile.width
                                    thumbHeight: tile.height
                                }
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: tile.selected
                                color: "transparent"
                                radius: AppTheme.controlRadius
                                border.width: 2
                                border.color: AppTheme.surfaces.accent
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    section.media.selectStage(tile.index)
                                    section.media.openViewer(tile.index)
                                }
                            }
                            PelarButton {
                                objectName: tile.key + "-delete"
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: 2
                                visible: section.media.editable
                                variant: "tonal"
                                implicitHeight: 24
                                implicitWidth: 24
                                leftPadding: 0
                                rightPadding: 0
                                focusPolicy: Qt.NoFocus
                                text: "\u2715"
                                Accessible.name: Copy.t("delete")
                                ToolTip.visible: hovered
                                ToolTip.text: Copy.t("delete")
                                onClicked: tile.pending ? section.media.removePending(tile.index - (section.media.total - strip.pendingCount()))
                                                        : section.media.deleteAttached(tile.key.substring("dive-media-".length))
                            }
                        }
                    }
                    UploadProgressTile {
                        upload: section.media.upload
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarButton {
                    objectName: "dive-media-prev"
                    visible: section.media.showArrows
                    variant: "outlined"
                    text: "\u2039"
                    Accessible.name: Copy.t("mediaStepPrevTip")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("mediaStepPrevTip")
                    enabled: section.media.stagedIndex > 0
                    onClicked: section.media.stepStage(-1)
                }
                PelarButton {
                    objectName: "dive-media-next"
                    visible: section.media.showArrows
                    variant: "outlined"
                    text: "\u203A"
                    Accessible.name: Copy.t("mediaStepNextTip")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("mediaStepNextTip")
                    enabled: section.media.stagedIndex < section.media.total - 1
                    onClicked: section.media.stepStage(1)
                }
                Item { Layout.fillWidth: true }
                PelarButton {
                    objectName: "dive-add-media"
                    variant: "tonal"
                    iconName: "add"
                    text: section.media.countLabel
                    Accessible.name: Copy.t("diveMedia") + " " + section.media.countLabel
                    enabled: section.media.canAddFiles
                    onClicked: section.media.pickMedia()
                }
                PelarButton {
                    objectName: "dive-add-library-media"
                    variant: "tonal"
                    text: Copy.t("fromLogbook")
                    enabled: section.media.canAddLibrary
                    onClicked: section.media.pickLibraryMedia()
                }
            }
        }
    }

    DiveMediaLibrarySheet {
        library: section.media.library
    }
    DiveMediaQuestion {
        question: section.media.question
    }
}
