import QtQuick
import Pelarvinde

// One dive in the selection panel: number, site and date, depth, duration; the diver's
// own dives open in the editor with a click, Enter or Space.
Rectangle {
    id: row
    required property string diveId
    required property string numberText
    required property string siteText
    required property string subText
    required property string depthText
    required property string durationText
    required property bool tappable
    signal opened(string diveKey)

    objectName: "panel-dive-" + diveId
    height: Math.max(AppTheme.controlHeight, texts.implicitHeight + AppTheme.spaceS)
    radius: AppTheme.mediumRadius
    color: activeFocus || area.containsMouse ? AppTheme.surfaces.chipFill : "transparent"
    border.width: activeFocus ? AppTheme.focusRing : 0
    border.color: AppTheme.surfaces.accent
    activeFocusOnTab: tappable
    Accessible.role: Accessible.Button
    // Everything the row shows, so two dives at one site on one day are told apart.
    Accessible.name: (numberText !== "" ? numberText + ", " : "") + siteText
                     + (subText !== "" ? ", " + subText : "") + (depthText !== "" ? ", " + depthText : "")
                     + (durationText !== "" ? ", " + durationText : "")
    Accessible.onPressAction: if (tappable) opened(diveId)
    Keys.onReturnPressed: if (tappable) opened(diveId)
    Keys.onSpacePressed: if (tappable) opened(diveId)

    Row {
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spaceXs
        anchors.rightMargin: AppTheme.spaceXs
        spacing: AppTheme.spaceS
        PelarText {
            visible: row.numberText !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: row.numberText
            font: AppTheme.labelMedium
            color: AppTheme.surfaces.textMuted
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - depth.width - duration.width - edit.width - (row.numberText !== "" ? AppTheme.spaceXxl : 0) - 4 * AppTheme.spaceS
            PelarText {
                width: parent.width
                text: row.siteText
                font: AppTheme.strongFont
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PelarText {
                width: parent.width
                text: row.subText
                font: AppTheme.labelMedium
                color: AppTheme.surfaces.textMuted
                elide: Text.ElideRight
            }
        }
        PelarText {
            id: depth
            anchors.verticalCenter: parent.verticalCenter
            text: row.depthText
        }
        PelarText {
            id: duration
            anchors.verticalCenter: parent.verticalCenter
            text: row.durationText
            color: AppTheme.surfaces.textMuted
        }
        LineIcon {
            id: edit
            visible: row.tappable
            anchors.verticalCenter: parent.verticalCenter
            name: "edit"
            size: AppTheme.iconSmall
            color: AppTheme.surfaces.textMuted
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: row.tappable
        cursorShape: Qt.PointingHandCursor
        onClicked: row.opened(row.diveId)
    }
}
