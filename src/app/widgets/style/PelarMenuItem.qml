import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// An entry of a `PelarMenu`: the theme's ink on the menu's surface, the accent's tint on the
// entry the pointer or the arrow keys are on, a line icon before the text when `lineIcon`
// names one and a check mark after it when a checkable entry is checked.
MenuItem {
    id: entry
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property string lineIcon: ""

    implicitHeight: AppTheme.touchTarget
    leftPadding: AppTheme.spaceM
    rightPadding: AppTheme.spaceM
    spacing: AppTheme.spaceM
    font: AppTheme.bodyMedium
    Accessible.name: text
    // The check mark sits in the row itself.
    indicator: null
    contentItem: RowLayout {
        spacing: entry.spacing
        opacity: entry.enabled ? 1 : AppTheme.disabledOpacity
        LineIcon {
            visible: entry.lineIcon !== ""
            name: entry.lineIcon
            size: AppTheme.iconMedium
            color: AppTheme.colors.text
        }
        PelarText {
            objectName: entry.objectName !== "" ? entry.objectName + "-text" : ""
            Layout.fillWidth: true
            text: entry.text
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        LineIcon {
            visible: entry.checkable && entry.checked
            name: "check"
            size: AppTheme.iconMedium
            color: AppTheme.surfaces.accent
        }
    }
    background: Rectangle {
        radius: AppTheme.smallRadius
        color: entry.highlighted ? AppTheme.accentTint : "transparent"
    }
}
