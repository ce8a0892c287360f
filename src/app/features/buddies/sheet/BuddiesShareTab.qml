import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The buddies sheet's share tab: whom to share with, what to share, and what is shared
// now, each share with its stop button.
ColumnLayout {
    id: tab
    required property BuddiesSheetState state
    spacing: AppTheme.spaceM

    PelarText {
        objectName: "share-link-first"
        Layout.fillWidth: true
        visible: !tab.state.hasAccepted
        text: Copy.t("linkFirstThenShare")
        role: "muted"
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: tab.state.hasAccepted
        spacing: AppTheme.spaceM

        PelarText {
            text: Copy.t("whoWith")
            font: AppTheme.headingFont
            color: AppTheme.surfaces.textStrong
        }
        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Repeater {
                model: tab.state.grantees
                SatelliteChip {
                    id: granteeChip
                    required property string key
                    required property string itemId
                    required property string title
                    required property bool ticked
                    objectName: key
                    label: title
                    selected: ticked
                    onTapped: () => tab.state.toggleGrantee(granteeChip.itemId)
                }
            }
        }
        PelarText {
            text: Copy.t("whatShare")
            font: AppTheme.headingFont
            color: AppTheme.surfaces.textStrong
        }
        PelarButton {
            objectName: "share-all-dives"
            variant: "tonal"
            text: Copy.t("shareAllDivesWithSel")
            enabled: !tab.state.busy
            onClicked: tab.state.shareAll()
        }
        PelarText {
            text: Copy.t("specificDives")
            role: "caption"
        }
        Repeater {
            model: tab.state.shareDives
            PelarCheckBox {
                id: diveBox
                required property string key
                required property string itemId
                required property string title
                required property string subtitle
                required property bool ticked
                objectName: key
                Layout.fillWidth: true
                checked: ticked
                text: subtitle === "" ? title : title + " · " + subtitle
                onToggled: () => tab.state.toggleDive(diveBox.itemId)
            }
        }
        PelarText {
            visible: tab.state.offersSites
            text: Copy.t("sitesAllYourDives")
            role: "caption"
        }
        Repeater {
            model: tab.state.shareSites
            PelarCheckBox {
                id: siteBox
                required property string key
                required property string itemId
                required property string title
                required property string subtitle
                required property bool ticked
                objectName: key
                Layout.fillWidth: true
                checked: ticked
                text: title + " · " + subtitle
                onToggled: () => tab.state.toggleSite(siteBox.itemId)
            }
        }
        PelarButton {
            objectName: "share-selected"
            text: Copy.t("shareSelection")
            enabled: !tab.state.busy
            onClicked: tab.state.shareSelected()
        }
        PelarText {
            text: Copy.t("nowShared")
            font: AppTheme.headingFont
            color: AppTheme.surfaces.textStrong
        }
        PelarText {
            objectName: "share-nothing-yet"
            visible: tab.state.shared.count === 0
            text: Copy.t("nothingSharedYet")
            role: "muted"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceM
            visible: tab.state.shared.count > 0
            enabled: !tab.state.busy
            Repeater {
                model: tab.state.shared
                BuddyRow {
                    id: shareRow
                    required property string key
                    required property string kind
                    required property string itemId
                    required property string peerId
                    objectName: key
                    Layout.fillWidth: true
                    Layout.leftMargin: kind === "grantee" ? 0 : AppTheme.spaceXl
                    PelarButton {
                        objectName: (shareRow.kind === "dive" ? "unshare-dive-" : "unshare-site-")
                                    + shareRow.itemId + "-" + shareRow.peerId
                        visible: shareRow.kind !== "grantee"
                        variant: "text"
                        text: Copy.t("stop")
                        onClicked: () => shareRow.kind === "dive" ? tab.state.stopDive(shareRow.itemId, shareRow.peerId)
                                                                  : tab.state.stopSite(shareRow.itemId, shareRow.peerId)
                    }
                }
            }
        }
    }
}
