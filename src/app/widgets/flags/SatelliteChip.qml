pragma ComponentBehavior: Bound

import QtQuick
import Pelarvinde

// The pill-shaped button of the floating and map controls; inside a SatelliteChipGroup
// (grouped) the group draws the pill.
Item {
    id: chip
    property string label: ""
    property string iconName: ""
    property bool clickable: true // false: a label without an action
    property bool selected: false
    property bool grouped: false
    property bool expand: false
    signal tapped()

    readonly property bool acts: clickable && enabled
    readonly property color foreground: !acts ? AppTheme.surfaces.textMuted
                                      : selected ? AppTheme.surfaces.accent
                                      : AppTheme.surfaces.textStrong
    readonly property real padLeft: grouped ? 8 : 10
    readonly property real padRight: grouped ? 8 : 12
    readonly property real padV: grouped ? 5 : 6

    implicitWidth: content.implicitWidth + padLeft + padRight
    implicitHeight: content.implicitHeight + 2 * padV
    activeFocusOnTab: acts
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checked: selected
    Keys.onSpacePressed: if (acts) tapped()
    Keys.onReturnPressed: if (acts) tapped()

    Rectangle {
        id: pill
        anchors.fill: parent
        visible: !chip.grouped
        radius: height / 2
        color: Qt.rgba(AppTheme.surfaces.panelFill.r, AppTheme.surfaces.panelFill.g,
                       AppTheme.surfaces.panelFill.b, AppTheme.surfaces.panelFill.a * 0.92)
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
    }
    Rectangle {
        objectName: "satellite-chip-press"
        anchors.fill: parent
        radius: height / 2
        color: chip.foreground
        opacity: area.pressed ? 0.16 : area.containsMouse && chip.acts ? 0.06 : 0
        Behavior on opacity { NumberAnimation { duration: AppTheme.shapeAnimationMs } }
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: chip.activeFocus ? AppTheme.focusRing : 0
        border.color: AppTheme.surfaces.accent
    }
    Row {
        id: content
        x: chip.expand ? (chip.width - implicitWidth) / 2 : chip.padLeft
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        // The line icons cover most names; the symbol font the rest. Made only for a chip
        // with an icon: a strip of day chips has none.
        Repeater {
            model: chip.iconName !== "" ? 1 : 0
            delegate: Item {
                visible: implicitWidth > 0
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                implicitWidth: lineIcon.known || glyph.text !== "" ? AppTheme.iconSmall : 0
                implicitHeight: AppTheme.iconSmall
                LineIcon {
                    id: lineIcon
                    objectName: "satellite-chip-line-icon"
                    visible: known
                    name: chip.iconName
                    size: AppTheme.iconSmall
                    color: chip.foreground
                    anchors.centerIn: parent
                }
                PelarIcon {
                    id: glyph
                    objectName: "satellite-chip-glyph"
                    visible: !lineIcon.known && text !== ""
                    name: chip.iconName
                    size: AppTheme.iconSmall
                    color: chip.foreground
                    anchors.centerIn: parent
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: chip.objectName !== "" ? chip.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            color: chip.foreground
            font.family: AppTheme.fontFamily
            font.pixelSize: chip.grouped ? 11 : 12
            font.weight: chip.selected ? Font.Bold : Font.Medium
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: chip.acts
        hoverEnabled: true
        cursorShape: chip.acts ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: chip.tapped()
    }
}
