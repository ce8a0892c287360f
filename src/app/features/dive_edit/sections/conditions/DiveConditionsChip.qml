import QtQuick
import QtQuick.Controls
import Pelarvinde

// A choice chip of the editor's sections: filled while chosen, ringed while focused; the
// owner decides what is chosen, so a press never toggles it by itself.
Button {
    id: chip
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    checkable: false
    font: AppTheme.labelLarge
    leftPadding: AppTheme.spaceM
    rightPadding: AppTheme.spaceM
    topPadding: AppTheme.spaceXs
    bottomPadding: AppTheme.spaceXs
    Accessible.name: text
    contentItem: Text {
        textFormat: Text.PlainText
        text: chip.text
        font: chip.font
        color: chip.checked ? AppTheme.colors.onPrimary : AppTheme.surfaces.textStrong
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: AppTheme.compactControlHeight
        radius: height / 2
        color: chip.checked ? AppTheme.colors.primary : AppTheme.surfaces.chipFill
        border.width: chip.activeFocus ? AppTheme.focusRing : AppTheme.hairline
        border.color: chip.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
    }
}
