import QtQuick
import QtQuick.Controls.Basic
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
    Loader {
        width: parent.width
        active: operators.state.shown === "list"
        visible: active
        sourceComponent: PanelPicker {
            title: operators.state.title
            rows: operators.state.rows
            searchHint: Copy.t("searchSchool")
            emptyText: Copy.t("noSchoolsForQuery")
            searchKey: operators.prefix + "nearby-operators-search"
            listKey: operators.prefix + "nearby-operators-list"
            onTapped: (row, index) => operators.state.tapRow(row.id)
            trailing: Component {
                Item {
                    id: adoptCell
                    readonly property var info: parent && parent.row ? operators.state.rows[parent.row.index] : null
                    implicitWidth: adoptButton.visible ? adoptButton.implicitWidth : done.visible ? done.implicitWidth : AppTheme.iconSmall
                    implicitHeight: AppTheme.compactControlHeight
                    PelarText {
                        id: done
                        anchors.verticalCenter: parent.verticalCenter
                        visible: adoptCell.info && adoptCell.info.adopt === "done"
                        text: Copy.t("inLogbook")
                        font: AppTheme.labelMedium
                        color: AppTheme.surfaces.textMuted
                    }
                    BusyRing {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: adoptCell.info && adoptCell.info.adopt === "busy"
                        size: AppTheme.iconSmall
                        stroke: 2
                    }
                    PelarButton {
                        id: adoptButton
                        objectName: operators.prefix + "operator-adopt-" + (adoptCell.info ? adoptCell.info.id : "")
                        anchors.verticalCenter: parent.verticalCenter
                        visible: adoptCell.info && adoptCell.info.adopt === "offer"
                        variant: "text"
                        text: Copy.t("adopt")
                        onClicked: operators.state.adopt(adoptCell.info.id)
                    }
                }
            }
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
