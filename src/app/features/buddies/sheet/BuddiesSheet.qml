import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The buddies sheet: link requests, linked buddies and the join-code actions on its
// first tab, the shares with linked buddies on its second, the diver's groups on a third
// when the account has groups.
Rectangle {
    id: sheet
    objectName: "buddies-sheet"
    property NavigatorRoute route: null
    required property BuddiesSheetState state

    color: AppTheme.colors.background
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    implicitHeight: header.implicitHeight + list.contentHeight + 3 * AppTheme.spaceL
    Component.onDestruction: state.closeSheet()
    Keys.onEscapePressed: if (route) route.dismiss()
    focus: true

    ColumnLayout {
        id: header
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceS

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs / 2
                PelarText {
                    Layout.fillWidth: true
                    text: Copy.t("buddies")
                    role: "display"
                    color: AppTheme.surfaces.textStrong
                }
                PelarText {
                    Layout.fillWidth: true
                    text: Copy.t("inviteChatShare")
                    role: "muted"
                    wrapMode: Text.Wrap
                }
            }
            PelarSheetCloseButton {
                objectName: "buddies-close"
                route: sheet.route
            }
        }
        RowLayout {
            objectName: "buddies-tabs"
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            SatelliteChip {
                objectName: "buddies-tab-chat"
                label: Copy.t("chat")
                selected: sheet.state.tab === 1
                onTapped: sheet.state.tab = 1
            }
            SatelliteChip {
                objectName: "buddies-tab-share"
                label: Copy.t("share")
                selected: sheet.state.tab === 2
                onTapped: sheet.state.tab = 2
            }
            SatelliteChip {
                objectName: "buddies-tab-groups"
                visible: sheet.state.showsGroups
                label: Copy.t("groupsTab")
                iconName: "groups"
                selected: sheet.state.tab === 3
                onTapped: sheet.state.tab = 3
            }
        }
        PelarText {
            objectName: "buddies-error"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.state.errorText
            color: AppTheme.colors.error
            wrapMode: Text.Wrap
        }
        PelarText {
            objectName: "buddies-notice"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.state.notice
            color: AppTheme.surfaces.accent
            wrapMode: Text.Wrap
        }
    }

    BusyRing {
        objectName: "buddies-busy"
        anchors.horizontalCenter: parent.horizontalCenter
        y: header.y + header.height + AppTheme.spaceL
        visible: sheet.state.busy && !sheet.state.hasContent
    }

    PelarFlickable {
        id: list
        objectName: "buddies-list"
        x: AppTheme.spaceL
        y: header.y + header.height + AppTheme.spaceM
        width: sheet.width - 2 * AppTheme.spaceL
        height: sheet.height - y - AppTheme.spaceL
        visible: sheet.state.hasContent || !sheet.state.busy
        contentWidth: width
        contentHeight: chatTab.visible ? chatTab.implicitHeight
                     : groupsTab.visible ? groupsTab.implicitHeight : shareTab.implicitHeight

        BuddiesChatTab {
            id: chatTab
            width: list.width - AppTheme.scrollBarThickness - AppTheme.spaceXs
            visible: sheet.state.tab === 1
            state: sheet.state
        }
        BuddiesShareTab {
            id: shareTab
            width: list.width - AppTheme.scrollBarThickness - AppTheme.spaceXs
            visible: sheet.state.tab === 2
            state: sheet.state
        }
        GroupsTab {
            id: groupsTab
            objectName: "buddies-groups-tab"
            width: list.width - AppTheme.scrollBarThickness - AppTheme.spaceXs
            visible: sheet.state.tab === 3
            tab: sheet.state.groups
        }
    }
}
