import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A day of a trip as a labelled box; a click, Enter or Space opens its picker.
AbstractButton {
    id: tile
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property string label: ""
    property string value: ""

    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceS
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label + ": " + value
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: AppTheme.mediumRadius
        color: AppTheme.surfaces.chipFill
        border.width: tile.activeFocus ? AppTheme.focusRing : AppTheme.hairline
        border.color: tile.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
    }
    contentItem: Item {}
    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: AppTheme.spaceS
        width: tile.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceXs
        PelarText {
            Layout.fillWidth: true
            role: "fieldLabel"
            text: tile.label
            elide: Text.ElideRight
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            PelarText {
                objectName: tile.objectName + "-value"
                Layout.fillWidth: true
                role: "strong"
                text: tile.value
                elide: Text.ElideRight
            }
            LineIcon {
                name: "calendar"
                size: AppTheme.iconMedium
                color: AppTheme.surfaces.accent
            }
        }
    }
}
