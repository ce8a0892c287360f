pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The picked selection of the print wizard: a filter, the dives and the sites, each with
// buttons for all or none.
ColumnLayout {
    id: lists
    required property PrintWizardState state
    spacing: AppTheme.spaceS

    PelarTextField {
        objectName: "print-selection-query"
        Layout.fillWidth: true
        dense: true
        label: Copy.t("filterSelection")
        placeholderText: Copy.t("filterSelection")
        text: lists.state.filterText
        onTextEdited: lists.state.filterText = text
    }

    RowLayout {
        visible: lists.state.includeDives
        spacing: AppTheme.spaceS
        PelarButton {
            objectName: "print-select-all-dives"
            variant: "text"
            text: Copy.t("allDives")
            onClicked: lists.state.pickAllDives()
        }
        PelarButton {
            objectName: "print-select-none-dives"
            variant: "text"
            text: Copy.t("noDives")
            onClicked: lists.state.pickNoDives()
        }
    }
    ListView {
        objectName: "print-select-dives"
        visible: lists.state.includeDives
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, AppTheme.controlHeight * 6)
        clip: true
        model: lists.state.diveRows
        activeFocusOnTab: false
        Accessible.role: Accessible.List
        Accessible.name: Copy.t("dives")
        delegate: PrintPickRow {
            id: diveRow
            required property string rowId
            width: ListView.view.width
            objectName: "print-select-dive-" + rowId
            onToggled: lists.state.togglePickDive(diveRow.rowId)
        }
    }

    RowLayout {
        visible: lists.state.includeSites
        spacing: AppTheme.spaceS
        PelarButton {
            objectName: "print-select-all-sites"
            variant: "text"
            text: Copy.t("allSites")
            onClicked: lists.state.pickAllSites()
        }
        PelarButton {
            objectName: "print-select-none-sites"
            variant: "text"
            text: Copy.t("noSites")
            onClicked: lists.state.pickNoSites()
        }
    }
    ListView {
        objectName: "print-select-sites"
        visible: lists.state.includeSites
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, AppTheme.controlHeight * 5)
        clip: true
        model: lists.state.siteRows
        activeFocusOnTab: false
        Accessible.role: Accessible.List
        Accessible.name: Copy.t("logbookTabSites")
        delegate: PrintPickRow {
            id: siteRow
            required property string rowId
            width: ListView.view.width
            objectName: "print-select-site-" + rowId
            onToggled: lists.state.togglePickSite(siteRow.rowId)
        }
    }
}
