import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A row that opens a picker: an icon, a small label above the value and a chevron. A click,
// Enter or Space opens it. The value's key is the row's followed by "-value".
AbstractButton {
    id: tile
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property string label: ""
    property string value: ""
    property string lineIcon: "calendar"
    property bool upperCaseLabel: false

    implicitHeight: row.implicitHeight + 2 * AppTheme.spaceS
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label + ": " + value
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    background: Rectangle {
        radius: AppTheme.controlRadius
        color: tile.down ? AppTheme.surfaces.chipFill : "transparent"
        border.width: tile.visualFocus ? AppTheme.focusRing : AppTheme.hairline
        border.color: tile.visualFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
        opacity: tile.enabled ? 1 : AppTheme.disabledOpacity
    }
    contentItem: Item {}
    RowLayout {
        id: row
        x: AppTheme.spaceM
        y: AppTheme.spaceS
        width: tile.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceM
        LineIcon {
            name: tile.lineIcon
            size: AppTheme.iconMedium
            color: AppTheme.surfaces.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs / 2
            PelarText {
                Layout.fillWidth: true
                role: "fieldLabel"
                text: tile.upperCaseLabel ? tile.label.toLocaleUpperCase() : tile.label
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            PelarText {
                objectName: tile.objectName + "-value"
                Layout.fillWidth: true
                role: "strong"
                text: tile.value
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
        LineIcon {
            name: "chevronRight"
            size: AppTheme.iconMedium
            color: AppTheme.surfaces.textMuted
        }
    }
}
