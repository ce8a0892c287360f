pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One entry of the inbox: a signing request, a dive adopt or a notice, with its avatar,
// its lines and its buttons.
Rectangle {
    id: tile
    required property OpenInboxState state
    required property string section // "validation", "adopt", "notice" or "earlier"
    required property string key
    required property string itemId
    required property string title
    required property var lines
    required property var pieces // the body's glyph pieces; empty when it shows as plain text
    required property string avatarName
    required property string avatarMediaId
    required property var avatarBytes
    required property bool hasAvatar
    required property string time
    required property bool canAnswer
    required property string acceptLabel
    required property string rejectLabel
    required property bool canOpen
    required property string openLabel

    readonly property string avatarKey: section === "validation" ? "open-inbox-validation-avatar-" + itemId
                                      : section === "adopt" ? "open-inbox-adopt-avatar-" + itemId
                                      : "open-inbox-notice-avatar-" + itemId

    objectName: key
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM
    radius: AppTheme.largeRadius
    color: AppTheme.surfaces.panelFill
    border.width: AppTheme.hairline
    border.color: AppTheme.surfaces.panelBorder
    opacity: section === "earlier" ? 0.72 : 1

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: tile.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Item {
                objectName: tile.avatarKey
                visible: tile.hasAvatar
                Layout.alignment: Qt.AlignTop
                implicitWidth: AppTheme.denseFieldHeight
                implicitHeight: AppTheme.denseFieldHeight
                Accessible.ignored: true
                PersonAvatar {
                    visible: tile.avatarMediaId === ""
                    name: tile.avatarName
                    bytes: tile.avatarBytes && tile.avatarBytes.length > 0 ? tile.avatarBytes : undefined
                    radius: AppTheme.denseFieldHeight / 2
                }
                Repeater {
                    model: tile.avatarMediaId !== "" ? [tile.avatarMediaId] : []
                    MediaPersonAvatar {
                        required property string modelData
                        name: tile.avatarName
                        mediaId: modelData
                        radius: AppTheme.denseFieldHeight / 2
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: AppTheme.hairline * 2
                PelarText {
                    Layout.fillWidth: true
                    text: tile.title
                    role: "strong"
                    color: AppTheme.surfaces.textStrong
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: tile.pieces.length > 0 ? [] : tile.lines
                    PelarText {
                        required property string modelData
                        Layout.fillWidth: true
                        text: modelData
                        role: "muted"
                        wrapMode: Text.Wrap
                    }
                }
                ChatBodyText {
                    objectName: "open-inbox-body-glyphs-" + tile.itemId
                    Layout.fillWidth: true
                    visible: tile.pieces.length > 0
                    // The tile's own measure, not the layout's: a first pass of the layout at no
                    // width would stack the words, and the layout keeps that height.
                    maxWidth: column.width - (tile.hasAvatar ? AppTheme.denseFieldHeight + AppTheme.spaceS : 0)
                    body: tile.lines.length > 0 ? tile.lines[0] : ""
                    pieces: tile.pieces
                    hasGlyphs: visible
                    color: AppTheme.surfaces.textMuted
                }
                PelarText {
                    objectName: "open-inbox-validation-ask-" + tile.itemId
                    visible: tile.section === "validation"
                    Layout.fillWidth: true
                    text: Copy.t("validationOpenAsk")
                    wrapMode: Text.Wrap
                }
                PelarText {
                    objectName: "open-inbox-notice-time-" + tile.itemId
                    visible: (tile.section === "notice" || tile.section === "earlier") && tile.time !== ""
                    text: tile.time
                    role: "caption"
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            layoutDirection: Qt.RightToLeft
            spacing: AppTheme.spaceS

            // Signing requests.
            PelarButton {
                objectName: "open-inbox-code-" + tile.itemId
                visible: tile.section === "validation"
                variant: "text"
                text: Copy.t("openInboxCode")
                onClicked: tile.state.enterCode()
            }
            PelarButton {
                objectName: "open-inbox-decline-" + tile.itemId
                visible: tile.section === "validation"
                enabled: !tile.state.busy
                variant: "outlined"
                text: Copy.t("reject")
                onClicked: tile.state.declineValidation(tile.itemId)
            }
            PelarButton {
                objectName: "open-inbox-confirm-" + tile.itemId
                visible: tile.section === "validation"
                text: Copy.t("validationConfirmDive")
                onClicked: tile.state.confirmValidation(tile.itemId)
            }

            // Dive adopts.
            PelarButton {
                objectName: "open-inbox-adopt-no-" + tile.itemId
                visible: tile.section === "adopt"
                enabled: !tile.state.busy
                variant: "outlined"
                text: Copy.t("no")
                onClicked: tile.state.declineAdopt(tile.itemId)
            }
            PelarButton {
                objectName: "open-inbox-adopt-yes-" + tile.itemId
                visible: tile.section === "adopt"
                enabled: !tile.state.busy
                text: Copy.t("adopt")
                onClicked: tile.state.adopt(tile.itemId)
            }

            // Notices.
            PelarButton {
                objectName: "open-inbox-open-" + tile.itemId
                visible: (tile.section === "notice" || tile.section === "earlier") && tile.canOpen
                enabled: !tile.state.busy
                variant: "text"
                text: tile.openLabel
                onClicked: tile.state.openNotice(tile.itemId)
            }
            PelarButton {
                objectName: "open-inbox-reject-" + tile.itemId
                visible: tile.section === "notice" && tile.canAnswer
                enabled: !tile.state.busy
                variant: "outlined"
                text: tile.rejectLabel
                onClicked: tile.state.reject(tile.itemId)
            }
            PelarButton {
                objectName: "open-inbox-accept-" + tile.itemId
                visible: tile.section === "notice" && tile.canAnswer
                enabled: !tile.state.busy
                text: tile.acceptLabel
                onClicked: tile.state.accept(tile.itemId)
            }
        }
    }
}
