import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The entry units of this dive: a head that shows them and opens two switches.
ColumnLayout {
    id: fold
    objectName: "dive-entry-units-fold"
    required property NewDivePageState state
    spacing: AppTheme.spaceXs

    AbstractButton {
        id: head
        // The interface's own press of a Qt Quick button clicks nothing.
        Accessible.onPressAction: if (enabled) clicked()
        objectName: "dive-entry-units-toggle"
        Layout.fillWidth: true
        implicitHeight: 36
        Accessible.role: Accessible.Button
        Accessible.name: headText.text
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: fold.state.unitsExpanded = !fold.state.unitsExpanded
        background: Rectangle {
            radius: AppTheme.controlRadius
            color: "transparent"
            border.width: head.activeFocus ? 2 : 0
            border.color: AppTheme.surfaces.accent
        }
        contentItem: RowLayout {
            Text {
                id: headText
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Copy.t("entryUnitsPanel")
                font: AppTheme.labelLarge
                color: AppTheme.colors.text
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "dive-entry-units-summary"
                text: fold.state.unitsSummary
                font: AppTheme.labelLarge
                color: AppTheme.surfaces.textMuted
            }
            PelarIcon {
                name: fold.state.unitsExpanded ? "up" : "down"
                size: 18
                color: AppTheme.surfaces.textMuted
            }
        }
    }
    Switch {
        objectName: "dive-entry-units"
        visible: fold.state.unitsExpanded
        text: Copy.t("entryUnits") + " — " + Copy.t(checked ? "imperialOnSave" : "metricOnSave")
        checked: fold.state.imperial
        enabled: !fold.state.readOnly && !fold.state.saving
        font: AppTheme.bodyMedium
        palette.windowText: AppTheme.colors.text
        onToggled: fold.state.imperial = checked
    }
    Switch {
        objectName: "dive-entry-temp"
        visible: fold.state.unitsExpanded
        text: Copy.t("entryTemp") + " — " + Copy.t(checked ? "fOnSave" : "cOnSave")
        checked: fold.state.fahrenheit
        enabled: !fold.state.readOnly && !fold.state.saving
        font: AppTheme.bodyMedium
        palette.windowText: AppTheme.colors.text
        onToggled: fold.state.fahrenheit = checked
    }
}
