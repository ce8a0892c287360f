pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The trip's sharing: its public journal link, the buddies who may view it, an
// invitation by e-mail and the buddy QR code.
GlassPanel {
    id: section
    required property TripDossierPageState state
    property bool open: state.shareFoldStartsOpen

    blur: 0
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: parent.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceM

        Rectangle {
            objectName: "trip-share-fold"
            Layout.fillWidth: true
            implicitHeight: AppTheme.rowHeight
            color: "transparent"
            radius: AppTheme.smallRadius
            border.width: activeFocus ? AppTheme.focusRing : 0
            border.color: AppTheme.surfaces.accent
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: Copy.t("tripShareFold")
            Accessible.onPressAction: section.open = !section.open
            Keys.onReturnPressed: section.open = !section.open
            Keys.onEnterPressed: section.open = !section.open
            Keys.onSpacePressed: section.open = !section.open
            RowLayout {
                anchors.fill: parent
                PelarText {
                    Layout.fillWidth: true
                    text: Copy.t("tripShareFold")
                    role: "heading"
                    color: AppTheme.surfaces.textStrong
                }
                LineIcon {
                    name: "chevronRight"
                    size: AppTheme.iconMedium
                    rotation: section.open ? 90 : 0
                    color: AppTheme.surfaces.textMuted
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: section.open = !section.open
            }
        }

        ColumnLayout {
            visible: section.open
            Layout.fillWidth: true
            spacing: AppTheme.spaceM

            PelarText { Layout.fillWidth: true; text: Copy.t("tripShareHint"); role: "caption"; wrapMode: Text.Wrap }

            PelarButton {
                objectName: "trip-dossier-share"
                visible: !section.state.linkActive
                lineIcon: "upload"
                text: section.state.revokedHere ? Copy.t("tripShareReactivate") : Copy.t("tripShare")
                enabled: !section.state.busy
                onClicked: {
                    // Minting changes where the fold starts; the open fold stays open to show the link.
                    section.open = true
                    section.state.mintShare()
                }
            }

            RowLayout {
                objectName: "trip-share-prev-dead"
                visible: section.state.revokedHere && !section.state.linkActive
                Layout.fillWidth: true
                PelarText { Layout.fillWidth: true; text: Copy.t("tripSharePrevDead"); role: "caption"; wrapMode: Text.Wrap }
                PelarButton {
                    objectName: "trip-share-prev-dead-dismiss"
                    variant: "text"
                    lineIcon: "close"
                    Accessible.name: Copy.t("close")
                    ToolTip.visible: hovered
                    ToolTip.text: Copy.t("close")
                    onClicked: section.state.dismissRevoked()
                }
            }

            Rectangle {
                objectName: "trip-share-card"
                visible: section.state.linkActive
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 2 * AppTheme.spaceM
                radius: AppTheme.mediumRadius
                color: Qt.alpha(AppTheme.surfaces.accent, 0.10)
                border.width: AppTheme.hairline
                border.color: AppTheme.surfaces.panelBorder
                ColumnLayout {
                    id: card
                    x: AppTheme.spaceM
                    y: AppTheme.spaceM
                    width: parent.width - 2 * AppTheme.spaceM
                    spacing: AppTheme.spaceS
                    PelarText { Layout.fillWidth: true; text: Copy.t("tripShareReady"); role: "strong"; color: AppTheme.surfaces.textStrong }
                    PelarText { Layout.fillWidth: true; text: Copy.t("tripShareReadyHint"); role: "caption"; wrapMode: Text.Wrap }
                    TextEdit {
                        textFormat: TextEdit.PlainText
                        objectName: "trip-share-url"
                        Layout.fillWidth: true
                        text: section.state.linkUrl
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        color: AppTheme.colors.text
                        font: AppTheme.bodyMedium
                        Accessible.name: text
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceS
                        SatelliteChip { objectName: "trip-share-copy"; label: Copy.t("tripShareCopy"); iconName: "file"; onTapped: section.state.copyShare() }
                        SatelliteChip { objectName: "trip-share-native"; label: Copy.t("tripShareNative"); iconName: "upload"; onTapped: section.state.nativeShare() }
                        SatelliteChip { objectName: "trip-share-revoke"; label: Copy.t("tripShareRevoke"); iconName: "close"; onTapped: section.state.revokeShare() }
                    }
                    PelarText { Layout.fillWidth: true; text: Copy.t("tripSharePrivacy"); role: "caption"; wrapMode: Text.Wrap }
                }
            }

            PelarText { Layout.fillWidth: true; text: Copy.t("tripShareBoatHint"); role: "caption"; wrapMode: Text.Wrap }

            Flow {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                SatelliteChip {
                    objectName: "trip-share-buddy"
                    label: Copy.t("tripShareBuddy")
                    iconName: "groups"
                    enabled: !section.state.busy
                    onTapped: section.state.addBuddyViewer()
                }
                SatelliteChip {
                    objectName: "trip-share-invite"
                    label: Copy.t("moreInviteBuddy")
                    iconName: "mailUnread"
                    enabled: !section.state.busy
                    onTapped: section.state.inviteBuddy()
                }
                SatelliteChip {
                    objectName: "trip-share-qr"
                    label: Copy.t("tripShareShowQr")
                    iconName: "qr"
                    enabled: !section.state.busy
                    onTapped: section.state.showBuddyQr()
                }
            }

            PelarText {
                visible: section.state.viewers.count > 0
                Layout.fillWidth: true
                text: Copy.t("tripSharedWith")
                role: "strong"
                color: AppTheme.surfaces.textStrong
            }
            Repeater {
                model: section.state.viewers
                delegate: RowLayout {
                    id: viewer
                    required property string userId
                    required property string name
                    objectName: "trip-viewer-" + userId
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    PelarText { Layout.fillWidth: true; text: viewer.name; elide: Text.ElideRight }
                    PelarButton {
                        objectName: "trip-viewer-chat-" + viewer.userId
                        variant: "text"
                        lineIcon: "chat"
                        Accessible.name: Copy.t("tripTalk")
                        ToolTip.visible: hovered
                        ToolTip.text: Copy.t("tripTalk")
                        onClicked: section.state.chatWith(viewer.userId)
                    }
                    PelarButton {
                        objectName: "trip-viewer-remove-" + viewer.userId
                        variant: "text"
                        lineIcon: "close"
                        Accessible.name: Copy.t("tripShareRevoke")
                        ToolTip.visible: hovered
                        ToolTip.text: Copy.t("tripShareRevoke")
                        onClicked: {
                            section.open = true
                            section.state.removeViewer(viewer.userId)
                        }
                    }
                }
            }
        }
    }
}
