import QtQuick
import Pelarvinde

// The dive schools within 40 km: a row turns the globe to the school, "adopt" takes it
// into the logbook.
Column {
    id: operators
    required property NearbyOperatorsState state
    readonly property string prefix: state.keyPrefix
    objectName: prefix + "nearby-operators"
    spacing: AppTheme.spaceXs

    BusyRing {
        objectName: operators.prefix + "nearby-operators-loading"
        visible: operators.state.shown === "loading"
        size: AppTheme.iconMedium
        stroke: 2
    }
    PelarText {
        objectName: operators.prefix + "nearby-operators-" + operators.state.shown
        visible: text !== ""
        width: parent.width
        text: operators.state.note
        color: AppTheme.surfaces.textMuted
        wrapMode: Text.Wrap
    }
    PanelPicker {
        visible: operators.state.shown === "list"
        width: parent.width
        title: operators.state.title
        rows: operators.state.rows
        searchHint: Copy.t("searchSchool")
        emptyText: Copy.t("noSchoolsForQuery")
        searchKey: operators.prefix + "nearby-operators-search"
        listKey: operators.prefix + "nearby-operators-list"
        onTapped: (row, index) => operators.state.tapRow(row.id)
        trailing: adoptCellComponent
        readonly property NearbyOperatorsState opsState: operators.state
        readonly property string keyPrefix: operators.prefix
    }
    Component {
        id: adoptCellComponent
        AdoptCell {}
    }

    // Behind a school's row: "inLogbook", a spinner while adopting, else the adopt button.
    component AdoptCell: Item {
        id: adoptCell
        readonly property var host: parent
        // The picker that holds the row, with the list's state and keys.
        readonly property var owner: {
            let p = adoptCell.parent
            while (p && p.opsState === undefined) p = p.parent
            return p
        }
        readonly property var info: host && host.row && owner ? owner.opsState.rows[host.row.index] : null
        readonly property string adopt: info ? info.adopt : ""
        implicitWidth: adoptButton.visible ? adoptButton.implicitWidth : done.visible ? done.implicitWidth : AppTheme.iconSmall
        implicitHeight: AppTheme.compactControlHeight
        PelarText {
            id: done
            anchors.verticalCenter: parent.verticalCenter
            visible: adoptCell.adopt === "done"
            text: Copy.t("inLogbook")
            font: AppTheme.labelMedium
            color: AppTheme.surfaces.textMuted
        }
        BusyRing {
            anchors.verticalCenter: parent.verticalCenter
            visible: adoptCell.adopt === "busy"
            size: AppTheme.iconSmall
            stroke: 2
        }
        PelarButton {
            id: adoptButton
            objectName: (adoptCell.owner ? adoptCell.owner.keyPrefix : "") + "operator-adopt-" + (adoptCell.info ? adoptCell.info.id : "")
            anchors.verticalCenter: parent.verticalCenter
            visible: adoptCell.adopt === "offer"
            variant: "text"
            text: Copy.t("adopt")
            onClicked: adoptCell.owner.opsState.adopt(adoptCell.info.id)
        }
    }
    PelarText {
        visible: operators.state.shown === "list" && operators.state.attribution !== ""
        width: parent.width
        topPadding: AppTheme.spaceXs
        text: operators.state.attribution
        font: AppTheme.labelSmall
        color: AppTheme.surfaces.textMuted
        wrapMode: Text.Wrap
    }
}
