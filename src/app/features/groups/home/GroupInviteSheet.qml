pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Picks linked buddies to invite; closes with their ids in the order picked, or with
// "qr" when the join code is wanted instead.
FocusScope {
    id: sheet
    objectName: "group-invite-sheet"
    property NavigatorRoute route: null
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    required property GroupInviteSheetState state

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: if (!sheet.state.hasCandidates) qrButton.forceActiveFocus()

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "group-invite-panel"
        PelarFlickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
            ColumnLayout {
                id: column
                x: AppTheme.spaceXl
                y: AppTheme.spaceXl
                width: scroller.width - 2 * AppTheme.spaceXl
                spacing: AppTheme.spaceM
                PelarText { Layout.fillWidth: true; text: Copy.t("groupAddBuddy"); role: "display"; wrapMode: Text.Wrap }
                PelarText { Layout.fillWidth: true; text: Copy.t("groupInviteLinkedOnly"); role: "muted"; wrapMode: Text.Wrap }
                ColumnLayout {
                    id: list
                    visible: sheet.state.hasCandidates
                    Layout.fillWidth: true
                    Repeater {
                        model: sheet.state.candidates
                        delegate: PelarCheckBox {
                            id: peer
                            required property string key
                            required property string userId
                            required property string name
                            required property bool picked
                            objectName: key
                            Layout.fillWidth: true
                            text: peer.name
                            checked: peer.picked
                            onToggled: sheet.state.toggle(peer.userId)
                        }
                    }
                }
                PelarText {
                    visible: !sheet.state.hasCandidates
                    Layout.fillWidth: true
                    text: Copy.t("groupInviteNone")
                    role: "strong"
                    wrapMode: Text.Wrap
                }
                PelarText {
                    visible: !sheet.state.hasCandidates
                    Layout.fillWidth: true
                    text: Copy.t("groupInviteNoneQr")
                    role: "muted"
                    wrapMode: Text.Wrap
                }
                PelarButton {
                    id: qrButton
                    objectName: "group-invite-none-qr"
                    visible: !sheet.state.hasCandidates
                    variant: "outlined"
                    lineIcon: "qr"
                    text: Copy.t("groupAddQr")
                    onClicked: if (sheet.route) sheet.route.close(["qr"])
                }
                PelarButton {
                    objectName: "group-invite-send"
                    Layout.alignment: Qt.AlignRight
                    enabled: sheet.state.canSend
                    text: Copy.t("groupInviteSend")
                    onClicked: if (sheet.route) sheet.route.close(sheet.state.picked())
                }
            }
        }
    }
}
