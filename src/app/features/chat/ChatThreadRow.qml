pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One row of the conversation: a message, a message on its way (red once it failed; a
// tap or Enter sends it again), or a share of the buddy's dossier with its "seen" button.
Item {
    id: row
    required property ChatSheetState state
    required property string key
    required property string kind
    required property string itemId
    required property bool mine
    required property string body
    required property var pieces
    required property bool hasGlyphs
    required property string stamp
    required property bool failed
    required property string title
    required property string line
    required property var medicalLines
    required property var certs
    required property bool isMedical

    readonly property bool isShare: kind === "share"
    readonly property bool isPending: kind === "pending"
    readonly property bool rightSide: mine || isPending

    implicitHeight: Math.max(bubble.implicitHeight, avatar.visible ? avatar.height : 0)

    PersonAvatar {
        id: avatar
        visible: !row.rightSide
        anchors.left: parent.left
        anchors.bottom: bubble.bottom
        name: row.state.peerName
        bytes: row.state.avatar
        radius: ChatLook.rowAvatarRadius
    }

    Rectangle {
        id: bubble
        objectName: row.isPending ? (row.failed ? "chat-retry-" + row.itemId : "chat-pending-" + row.itemId) : row.key
        readonly property real maxWidth: row.isShare ? ChatLook.shareWidth : ChatLook.bubbleWidth
        x: row.rightSide ? row.width - width : avatar.width + AppTheme.spaceS
        width: Math.min(maxWidth, content.implicitWidth + 2 * AppTheme.spaceM, row.width - avatar.width - AppTheme.spaceS)
        implicitHeight: content.implicitHeight + 2 * AppTheme.spaceS
        radius: ChatLook.bubbleRadius
        color: row.isShare ? AppTheme.surfaces.panelFill
             : row.isPending ? (row.failed ? ChatLook.failedFill : ChatLook.sendingFill)
             : row.mine ? ChatLook.mineFill : AppTheme.surfaces.panelFill
        // The peer's messages are outlined, so that they stand out on a pale sheet.
        border.width: row.isShare || (row.isPending && row.failed) || !row.mine ? AppTheme.hairline : 0
        border.color: row.isShare ? ChatLook.shareBorder
                    : row.isPending && row.failed ? ChatLook.failedBorder : AppTheme.surfaces.panelBorder
        activeFocusOnTab: row.isPending && row.failed
        Accessible.role: row.isPending && row.failed ? Accessible.Button : Accessible.StaticText
        // Who wrote it, then the message as it reads (the creatures by name), once.
        Accessible.name: Copy.t("chatMessageBy", {who: row.rightSide ? Copy.t("chatYou") : row.state.peerName,
                                                  message: row.body !== "" ? bodyShown.spoken : row.title})
        Accessible.onPressAction: if (row.isPending && row.failed) row.state.retry(row.itemId)
        Keys.onReturnPressed: if (row.isPending && row.failed) row.state.retry(row.itemId)
        Keys.onSpacePressed: if (row.isPending && row.failed) row.state.retry(row.itemId)

        TapHandler {
            enabled: row.isPending && row.failed
            onTapped: row.state.retry(row.itemId)
        }

        ColumnLayout {
            id: content
            x: AppTheme.spaceM
            y: AppTheme.spaceS
            width: bubble.width - 2 * AppTheme.spaceM
            spacing: AppTheme.spaceXs

            ChatBodyText {
                id: bodyShown
                exposed: false
                visible: !row.isShare
                Layout.maximumWidth: bubble.maxWidth - 2 * AppTheme.spaceM
                body: row.body
                pieces: row.pieces
                hasGlyphs: row.hasGlyphs
                maxWidth: bubble.maxWidth - 2 * AppTheme.spaceM
            }

            PelarText {
                visible: row.isShare
                Layout.fillWidth: true
                text: row.title
                role: "strong"
                wrapMode: Text.Wrap
            }
            PelarText {
                visible: row.isShare
                Layout.fillWidth: true
                Layout.preferredWidth: bubble.maxWidth - 2 * AppTheme.spaceM
                text: row.line
                role: "caption"
                wrapMode: Text.Wrap
            }
            ColumnLayout {
                objectName: row.isShare && row.isMedical ? "chat-share-medical-" + row.itemId : ""
                visible: row.isShare && row.isMedical
                spacing: 0
                Repeater {
                    model: row.isShare ? row.medicalLines : []
                    PelarText {
                        required property string modelData
                        text: modelData
                        role: "body"
                    }
                }
            }
            Repeater {
                model: row.isShare ? row.certs : []
                ColumnLayout {
                    id: cert
                    required property var modelData
                    spacing: 0
                    PelarText {
                        visible: text !== ""
                        text: cert.modelData.title
                        role: "strong"
                    }
                    PelarText {
                        visible: text !== ""
                        text: cert.modelData.number
                        role: "caption"
                    }
                    Row {
                        visible: cert.modelData.images.length > 0
                        spacing: AppTheme.spaceXs
                        Repeater {
                            model: cert.modelData.images
                            BytesThumb {
                                id: thumb
                                required property var modelData
                                objectName: "chat-share-thumb-" + row.itemId + "-" + modelData.id
                                bytes: modelData.bytes
                                size: ChatLook.thumbSize
                                radius: AppTheme.mediumRadius
                                activeFocusOnTab: true
                                Accessible.role: Accessible.Button
                                Accessible.name: Copy.t("certsShared")
                                Accessible.onPressAction: row.state.openShareImage(row.itemId, thumb.modelData.id)
                                Keys.onReturnPressed: row.state.openShareImage(row.itemId, thumb.modelData.id)
                                TapHandler {
                                    onTapped: row.state.openShareImage(row.itemId, thumb.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
            PelarButton {
                objectName: row.isShare ? "chat-share-seen-" + row.itemId : ""
                visible: row.isShare
                Layout.alignment: Qt.AlignRight
                text: Copy.t("seen")
                enabled: !row.state.busy
                onClicked: row.state.markSeen(row.itemId)
            }
            RowLayout {
                spacing: AppTheme.spaceXs
                LineIcon {
                    visible: row.isPending
                    name: row.failed ? "refresh" : "clock"
                    size: ChatLook.statusIconSize
                    color: row.failed ? ChatLook.failedInk : AppTheme.surfaces.textMuted
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: row.isPending ? "chat-pending-status-" + row.itemId : ""
                    text: row.stamp
                    color: row.isPending && row.failed ? ChatLook.failedInk : AppTheme.surfaces.textMuted
                    font.family: AppTheme.fontFamily
                    font.pixelSize: ChatLook.stampFont.pixelSize
                    Accessible.name: text
                }
            }
        }
    }
}
