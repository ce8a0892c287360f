pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The banner of the notice the host shows, at the top of the window over the screens:
// who it is from, what it says, when, and the buttons that answer, open or close it.
Item {
    id: banner
    required property NoticeHostState host

    // The top of the window the card holds while it shows, with a gap under it.
    readonly property real reservedHeight: visible ? card.y + card.height + AppTheme.spaceS : 0

    anchors.fill: parent
    visible: host.bannerShown

    Rectangle {
        id: card
        objectName: "notice-banner"
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: Math.min(parent.width - 2 * AppTheme.spaceL, AppTheme.dialogWidth)
        anchors.horizontalCenter: parent.horizontalCenter
        height: column.implicitHeight + 2 * AppTheme.spaceL
        radius: AppTheme.largeRadius
        color: AppTheme.colors.surface
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
        Accessible.role: Accessible.AlertMessage
        Accessible.name: banner.host.bannerTitle

        Behavior on height {
            NumberAnimation { duration: AppTheme.shapeAnimationMs }
        }

        // A press or a turn of the wheel on the card is the banner's, not the screen's below.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: card.width - 2 * AppTheme.spaceL
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                Item {
                    objectName: "notice-avatar"
                    implicitWidth: AppTheme.denseFieldHeight
                    implicitHeight: AppTheme.denseFieldHeight
                    Accessible.ignored: true
                    PersonAvatar {
                        visible: banner.host.bannerAvatarMediaId === ""
                        name: banner.host.bannerName
                        bytes: banner.host.bannerAvatar
                        radius: AppTheme.denseFieldHeight / 2
                    }
                    // Made again for each media id, so each loads its own picture.
                    Repeater {
                        model: banner.host.bannerAvatarMediaId !== "" ? [banner.host.bannerAvatarMediaId] : []
                        MediaPersonAvatar {
                            required property string modelData
                            name: banner.host.bannerName
                            mediaId: modelData
                            radius: AppTheme.denseFieldHeight / 2
                        }
                    }
                }
                PelarText {
                    objectName: "notice-title"
                    Layout.fillWidth: true
                    text: banner.host.bannerTitle
                    role: "strong"
                    wrapMode: Text.Wrap
                }
                PelarSheetCloseButton {
                    objectName: "notice-dismiss"
                    handled: true
                    onPressedClose: banner.host.dismissBanner()
                }
            }
            PelarText {
                objectName: "notice-body"
                Layout.fillWidth: true
                visible: text !== "" && banner.host.bannerBodyPieces.length === 0
                text: banner.host.bannerBody
                wrapMode: Text.Wrap
            }
            ChatBodyText {
                objectName: "notice-body-glyphs"
                Layout.fillWidth: true
                visible: banner.host.bannerBodyPieces.length > 0
                maxWidth: column.width
                body: banner.host.bannerBody
                pieces: banner.host.bannerBodyPieces
                hasGlyphs: visible
            }
            PelarText {
                objectName: "notice-time"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                visible: text !== ""
                text: banner.host.bannerTime
                role: "caption"
            }
            PelarText {
                objectName: "notice-code-hint"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                visible: banner.host.bannerCodeHint
                text: Copy.t("noQrEnterCode")
                role: "caption"
                wrapMode: Text.Wrap
            }
            BusyRing {
                objectName: "notice-busy"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: AppTheme.spaceM
                visible: banner.host.busy
                running: visible
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                layoutDirection: Qt.RightToLeft
                spacing: AppTheme.spaceS
                PelarButton {
                    objectName: banner.host.openKey
                    visible: banner.host.bannerOpens
                    variant: "text"
                    text: banner.host.openLabel
                    onClicked: banner.host.openBanner()
                }
                PelarButton {
                    objectName: "notice-reject"
                    visible: banner.host.bannerRejects
                    enabled: !banner.host.busy
                    variant: "outlined"
                    text: banner.host.rejectLabel
                    onClicked: banner.host.rejectBanner()
                }
                PelarButton {
                    objectName: "notice-accept"
                    visible: banner.host.bannerAccepts
                    enabled: !banner.host.busy
                    text: banner.host.acceptLabel
                    onClicked: banner.host.acceptBanner()
                }
            }
        }
    }
}
