pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The diver's groups outside the logbook: a heading with the ways to start a group, find
// one and enter a join code, then the invitations, requests and groups.
ColumnLayout {
    id: view
    required property GroupsTabState tab
    spacing: AppTheme.spaceS

    ColumnLayout {
        Layout.fillWidth: true
        spacing: AppTheme.spaceXs / 2
        PelarText {
            Layout.fillWidth: true
            text: Copy.t("groups")
            font: AppTheme.headingFont
            color: AppTheme.surfaces.textStrong
        }
        PelarText {
            Layout.fillWidth: true
            text: Copy.t("groupsSub")
            role: "muted"
            wrapMode: Text.Wrap
        }
    }
    Flow {
        Layout.fillWidth: true
        Layout.bottomMargin: AppTheme.spaceS
        spacing: AppTheme.spaceS
        PelarButton {
            objectName: "group-new"
            visible: view.tab.offersCreate
            enabled: !view.tab.held
            iconName: "add"
            text: Copy.t("groupNew")
            onClicked: view.tab.create()
        }
        PelarButton {
            objectName: "group-discover"
            visible: view.tab.offersDiscover
            enabled: !view.tab.held
            variant: "outlined"
            lineIcon: "explore"
            text: Copy.t("groupsDiscover")
            onClicked: view.tab.discover()
        }
        PelarButton {
            objectName: "group-scan-qr"
            visible: view.tab.offersScan
            enabled: !view.tab.held
            variant: "outlined"
            lineIcon: "keyboard"
            text: Copy.t("groupScanQr")
            onClicked: view.tab.scanCode()
        }
    }
    Repeater {
        model: view.tab.rows
        GroupsTabRow {
            required property var model
            required property int index
            Layout.fillWidth: true
            row: model
            tab: view.tab
            gap: AppTheme.spaceS
            onTapped: view.tab.activate(index)
        }
    }
}
