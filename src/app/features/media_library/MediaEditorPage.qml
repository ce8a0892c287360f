pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The media editor: header with close and share, the upload progress, the pick notice and
// the upload failure, the preview with the pick button, title and facts, and the pinned
// footer with save and, in a list, the step buttons.
FocusScope {
    id: root
    objectName: state.frameKey
    property NavigatorRoute route: null
    required property MediaEditorPageState state
    property EditorStepHost stepHost: null
    readonly property real bigIcon: AppTheme.iconXLarge * 2

    focus: true
    implicitHeight: root.Window.window ? root.Window.window.height * 0.92 : 0
    Keys.onEscapePressed: if (root.route && !root.state.saving) root.route.dismiss()
    Component.onCompleted: titleField.forceActiveFocus()
    onStateChanged: titleField.forceActiveFocus()

    Connections {
        target: root.state
        function onCloseRequested(saved) { if (root.route) root.route.close(saved) }
    }
    Binding {
        target: root.route
        when: root.route !== null
        property: "dismissible"
        value: !root.state.dirty
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "media-editor-page"

        ColumnLayout {
            objectName: root.state.viewKey
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceM
                Layout.rightMargin: AppTheme.spaceM
                Layout.topMargin: AppTheme.spaceM
                spacing: AppTheme.spaceS
                PelarSheetCloseButton {
                    objectName: "media-editor-close"
                    route: root.route
                }
                PelarText {
                    objectName: "media-editor-heading"
                    Layout.fillWidth: true
                    text: root.state.headerTitle
                    role: "title"
                    bold: true
                    elide: Text.ElideRight
                }
                PelarButton {
                    objectName: "media-editor-share"
                    visible: root.state.showsShare
                    enabled: root.state.canShare
                    busy: root.state.sharing
                    variant: "text"
                    lineIcon: "send"
                    text: ""
                    implicitWidth: AppTheme.controlHeight
                    Accessible.name: Copy.t("share")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("share")
                    onClicked: root.state.share()
                }
            }

            UploadProgressTile {
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceL
                Layout.rightMargin: AppTheme.spaceL
                upload: root.state.upload
                tileWidth: width - AppTheme.spaceS
                tileHeight: AppTheme.thumbHeight
            }
            MediaPickNoticeBanner {
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceL
                Layout.rightMargin: AppTheme.spaceL
                Layout.topMargin: AppTheme.spaceS
                visible: root.state.hasNotice
                noticeKey: root.state.noticeKey
                message: root.state.noticeMessage
                isError: root.state.noticeIsError
                onClosed: root.state.clearNotice()
            }
            UploadRetryBanner {
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceL
                Layout.rightMargin: AppTheme.spaceL
                Layout.topMargin: AppTheme.spaceS
                visible: root.state.uploadError !== ""
                message: root.state.uploadError
                canRetry: root.state.canRetry
                onRetry: root.state.save()
                onClosed: root.state.clearUploadError()
            }

            PelarFlickable {
                id: body
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: AppTheme.spaceS
                clip: true
                contentHeight: form.implicitHeight + 2 * AppTheme.spaceS
                ColumnLayout {
                    id: form
                    x: AppTheme.spaceL
                    y: AppTheme.spaceS
                    width: body.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceM

                    Rectangle {
                        id: frame
                        objectName: "media-editor-preview"
                        Layout.fillWidth: true
                        // On a low window the title and the facts stay in sight below it.
                        Layout.preferredHeight: Math.min(width / 1.6, body.height * 0.55)
                        radius: AppTheme.largeRadius
                        color: AppTheme.colors.surface
                        readonly property string kind: root.state.previewKind

                        AppVideoPlayer {
                            objectName: "media-editor-video"
                            anchors.fill: parent
                            visible: frame.kind === "video"
                            player: root.state.videoPlayer
                        }
                        MediaIcon {
                            objectName: "media-editor-video-icon"
                            anchors.centerIn: parent
                            visible: frame.kind === "videoIcon"
                            name: "videocam"
                            size: root.bigIcon
                            color: AppTheme.surfaces.textMuted
                        }
                        RoundClip {
                            anchors.fill: parent
                            visible: frame.kind === "picture" || frame.kind === "photoIcon"
                            radius: AppTheme.largeRadius
                            Image {
                                objectName: "media-editor-picture"
                                anchors.fill: parent
                                visible: frame.kind === "picture"
                                source: root.state.previewSource
                                fillMode: Image.PreserveAspectFit
                                smooth: true
                                mipmap: true
                                asynchronous: true
                            }
                            LineIcon {
                                objectName: "media-editor-photo-icon"
                                anchors.centerIn: parent
                                visible: frame.kind === "photoIcon"
                                name: "image"
                                size: root.bigIcon
                                color: AppTheme.surfaces.textMuted
                            }
                        }
                        Item {
                            objectName: "media-editor-preview-open"
                            anchors.fill: parent
                            visible: frame.kind !== "video" && root.state.canOpenViewer
                            activeFocusOnTab: true
                            Accessible.role: Accessible.Button
                            Accessible.name: Copy.t("view")
                            Accessible.onPressAction: root.state.openViewer()
                            Keys.onReturnPressed: root.state.openViewer()
                            Keys.onEnterPressed: root.state.openViewer()
                            Keys.onSpacePressed: root.state.openViewer()
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.state.openViewer()
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: AppTheme.largeRadius
                                color: "transparent"
                                border.width: parent.activeFocus ? AppTheme.focusRing : 0
                                border.color: AppTheme.surfaces.accent
                            }
                        }
                    }

                    PelarButton {
                        objectName: "media-editor-pick"
                        visible: root.state.isNew
                        Layout.fillWidth: true
                        variant: "tonal"
                        lineIcon: "camera"
                        busy: root.state.picking
                        text: root.state.pickLabel
                        enabled: root.state.canPick
                        onClicked: root.state.pick()
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        PelarText {
                            text: Copy.t("nameOrDesc")
                            role: "fieldLabel"
                            Accessible.ignored: true
                        }
                        PelarTextField {
                            id: titleField
                            objectName: "media-editor-title"
                            Layout.fillWidth: true
                            dense: true
                            label: Copy.t("nameOrDesc")
                            maximumLength: 200
                            text: root.state.title
                            onTextEdited: root.state.title = text
                            Keys.onReturnPressed: root.state.save()
                            Keys.onEnterPressed: root.state.save()
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        PelarText {
                            text: Copy.t("exifInfo")
                            role: "fieldLabel"
                            Accessible.ignored: true
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: Math.max(AppTheme.denseFieldHeight, exif.implicitHeight + 2 * AppTheme.spaceS)
                            radius: AppTheme.controlRadius
                            color: "transparent"
                            border.width: AppTheme.hairline
                            border.color: AppTheme.colors.outline
                            PelarText {
                                id: exif
                                objectName: "media-editor-exif"
                                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                                anchors.margins: AppTheme.spaceM
                                text: root.state.exifText
                                wrapMode: Text.Wrap
                                maximumLineCount: 6
                                elide: Text.ElideRight
                                Accessible.name: Copy.t("exifInfo") + ": " + text
                            }
                        }
                    }
                }
            }

            EditorPinnedFooter {
                objectName: "media-editor-footer"
                Layout.fillWidth: true
                saveKey: "media-editor-save"
                busy: root.state.saving
                error: root.state.message
                stepButtons: root.state.steps ? stepRow : null
                onSave: root.state.save()
            }
        }
    }

    EditorStepButtons {
        id: stepRow
        visible: root.state.steps
        objectName: "media-step-row"
        host: root.stepHost
        upKey: "media-step-up"
        downKey: "media-step-down"
        stepsEnabled: !root.state.saving
        nextTipKey: "mediaStepNextTip"
        previousTipKey: "mediaStepPrevTip"
        onStep: (delta) => root.state.stepBy(delta)
    }
}
