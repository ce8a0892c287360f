pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One moment of a trip: its story and photos, the dive's preview, and what the trip's
// viewers said and felt about it.
FocusScope {
    id: page
    objectName: "trip-moment-page"
    property NavigatorRoute route: null
    required property TripMomentPageState state

    Component.onDestruction: state.closePage()
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: if (route) route.dismiss()

    OverlayGlass {
        id: glass
        anchors.fill: parent
        panelKey: "trip-moment-column"
        color: SheetLayout.overlayPageFill(AppTheme.dark)

        ColumnLayout {
            width: glass.area.width
            height: glass.area.height
            spacing: 0

            TripPageTopBar {
                Layout.fillWidth: true
                title: page.state.title
                route: page.route
                phoneHandle: true
                PelarButton {
                    objectName: "trip-moment-edit"
                    visible: page.state.canEditSurface
                    variant: "text"
                    lineIcon: "edit"
                    Accessible.name: Copy.t("edit")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("edit")
                    onClicked: page.state.editSurface()
                }
                PelarButton {
                    objectName: "trip-moment-delete"
                    visible: page.state.canEditSurface
                    variant: "text"
                    lineIcon: "delete"
                    Accessible.name: Copy.t("delete")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("delete")
                    onClicked: page.state.deleteSurface()
                }
            }

            PelarFlickable {
                id: scroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: body.implicitHeight + 2 * AppTheme.spaceL
                clip: true

                ColumnLayout {
                    id: body
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: scroll.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceL

                    GlassPanel {
                        objectName: "trip-moment-info"
                        Layout.fillWidth: true
                        blur: 0
                        implicitHeight: info.implicitHeight + 2 * AppTheme.spaceL
                        ColumnLayout {
                            id: info
                            x: AppTheme.spaceL
                            y: AppTheme.spaceL
                            width: parent.width - 2 * AppTheme.spaceL
                            spacing: AppTheme.spaceM
                            PelarText {
                                Layout.fillWidth: true
                                text: page.state.title
                                role: "display"
                                bold: true
                                color: AppTheme.surfaces.textStrong
                                wrapMode: Text.Wrap
                            }
                            PelarText { Layout.fillWidth: true; text: page.state.infoLine; role: "caption"; wrapMode: Text.Wrap }
                            DiveStoryPeek {
                                visible: page.state.hasPeek
                                Layout.fillWidth: true
                                profiles: page.state.profiles
                                hasChart: page.state.hasChart
                                rating: page.state.rating
                                hasPosition: page.state.hasPosition
                                latitude: page.state.latitude
                                longitude: page.state.longitude
                            }
                            PelarText {
                                objectName: "trip-moment-body"
                                visible: text !== ""
                                Layout.fillWidth: true
                                text: page.state.body
                                wrapMode: Text.Wrap
                            }
                            BusyRing { visible: page.state.mediaLoading }
                            ListView {
                                objectName: "trip-moment-thumbs"
                                visible: !page.state.mediaLoading && page.state.media.count > 0
                                Layout.fillWidth: true
                                Layout.preferredHeight: TripLook.thumb
                                orientation: ListView.Horizontal
                                spacing: AppTheme.spaceS
                                clip: true
                                model: page.state.media
                                delegate: Item {
                                    id: tile
                                    required property int index
                                    required property string mediaId
                                    required property string contentType
                                    required property bool isVideo
                                    required property var bytes
                                    objectName: "trip-moment-thumb-" + index
                                    width: TripLook.thumb
                                    height: TripLook.thumb
                                    activeFocusOnTab: true
                                    Accessible.role: Accessible.Button
                                    Accessible.name: Copy.t("media")
                                    Accessible.onPressAction: page.state.openViewer(index)
                                    Keys.onReturnPressed: page.state.openViewer(index)
                                    Keys.onSpacePressed: page.state.openViewer(index)
                                    LibraryMediaThumb {
                                        anchors.fill: parent
                                        mediaId: tile.mediaId === "cover" ? "" : tile.mediaId
                                        contentType: tile.contentType
                                        carriedBytes: tile.bytes
                                        variant: "thumb"
                                        size: TripLook.thumb
                                    }
                                    PlayBadge { visible: tile.isVideo; anchors.centerIn: parent }
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: AppTheme.mediumRadius
                                        color: "transparent"
                                        border.width: tile.activeFocus ? AppTheme.focusRing : 0
                                        border.color: AppTheme.surfaces.accent
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: page.state.openViewer(tile.index)
                                    }
                                }
                            }
                            RowLayout {
                                visible: page.state.mediaError !== ""
                                Layout.fillWidth: true
                                PelarText {
                                    objectName: "trip-moment-media-error"
                                    Layout.fillWidth: true
                                    text: page.state.mediaError
                                    color: AppTheme.colors.error
                                    wrapMode: Text.Wrap
                                }
                                SatelliteChip {
                                    objectName: "trip-moment-media-retry"
                                    label: Copy.t("retry")
                                    onTapped: page.state.retryMedia()
                                }
                            }
                            PelarButton {
                                objectName: "trip-moment-open-dive"
                                visible: page.state.isDive
                                lineIcon: "diver"
                                text: Copy.t("tripOpenDive")
                                onClicked: page.state.openDive()
                            }
                        }
                    }

                    GlassPanel {
                        objectName: "trip-moment-social"
                        Layout.fillWidth: true
                        blur: 0
                        implicitHeight: social.implicitHeight + 2 * AppTheme.spaceL
                        ColumnLayout {
                            id: social
                            x: AppTheme.spaceL
                            y: AppTheme.spaceL
                            width: parent.width - 2 * AppTheme.spaceL
                            spacing: AppTheme.spaceM
                            Row {
                                spacing: AppTheme.spaceS
                                SatelliteChip {
                                    objectName: "trip-moment-react-heart"
                                    label: page.state.heartChip
                                    selected: page.state.viewerReaction === "heart"
                                    enabled: !page.state.reacting
                                    onTapped: page.state.toggleReaction("heart")
                                }
                                SatelliteChip {
                                    objectName: "trip-moment-react-thumb"
                                    label: page.state.thumbChip
                                    selected: page.state.viewerReaction === "thumb"
                                    enabled: !page.state.reacting
                                    onTapped: page.state.toggleReaction("thumb")
                                }
                            }
                            PelarText {
                                Layout.fillWidth: true
                                text: Copy.t("tripMomentComments")
                                role: "heading"
                                color: AppTheme.surfaces.textStrong
                            }
                            BusyRing { visible: page.state.socialLoading }
                            PelarText {
                                objectName: "trip-moment-social-error"
                                visible: !page.state.socialLoading && page.state.socialError !== ""
                                Layout.fillWidth: true
                                text: page.state.socialError
                                color: AppTheme.colors.error
                                wrapMode: Text.Wrap
                            }
                            PelarText {
                                objectName: "trip-moment-no-comments"
                                visible: !page.state.socialLoading && page.state.socialError === ""
                                         && !page.state.hasComments
                                Layout.fillWidth: true
                                text: Copy.t("tripMomentNoComments")
                                role: "muted"
                            }
                            Repeater {
                                model: page.state.socialLoading || page.state.socialError !== "" ? null : page.state.comments
                                delegate: RowLayout {
                                    id: comment
                                    required property string commentId
                                    required property string author
                                    required property string body
                                    required property bool canDelete
                                    objectName: "trip-moment-comment-" + commentId
                                    Layout.fillWidth: true
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 0
                                        PelarText { Layout.fillWidth: true; text: comment.author; role: "captionStrong" }
                                        PelarText { Layout.fillWidth: true; text: comment.body; wrapMode: Text.Wrap }
                                    }
                                    PelarButton {
                                        objectName: "trip-moment-comment-delete-" + comment.commentId
                                        visible: comment.canDelete
                                        variant: "text"
                                        lineIcon: "delete"
                                        Accessible.name: Copy.t("delete")
                                        onClicked: page.state.deleteComment(comment.commentId)
                                    }
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceS
                                TextArea {
                                    id: field
                                    textFormat: TextEdit.PlainText
                                    objectName: "trip-moment-comment-field"
                                    Layout.fillWidth: true
                                    font: AppTheme.bodyMedium
                                    color: AppTheme.colors.text
                                    placeholderTextColor: AppTheme.surfaces.textMuted
                                    background: Rectangle {
                                        radius: AppTheme.smallRadius
                                        color: AppTheme.surfaces.chipFill
                                        border.width: field.activeFocus ? AppTheme.focusRing : AppTheme.hairline
                                        border.color: field.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
                                    }
                                    placeholderText: Copy.t("tripMomentCommentHint")
                                    Accessible.name: Copy.t("tripMomentCommentHint")
                                    text: page.state.draft
                                    wrapMode: TextEdit.Wrap
                                    onTextChanged: if (text !== page.state.draft) page.state.draft = text
                                    Keys.onReturnPressed: (event) => {
                                        if (event.modifiers & Qt.ShiftModifier) event.accepted = false
                                        else page.state.sendComment()
                                    }
                                }
                                PelarButton {
                                    objectName: "trip-moment-comment-send"
                                    text: Copy.t("tripMomentCommentSend")
                                    enabled: !page.state.sending
                                    onClicked: page.state.sendComment()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
