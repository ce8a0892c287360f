import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One of a row of tabs or segments where one is chosen: drawn as the application's button
// ("filled" when chosen, "tonal" otherwise, unless `variant` says), heard as a tab with its
// chosen state. The screen's state decides what is chosen: a click asks, it never toggles.
TabButton {
    id: tab
    property bool selected: false
    property string variant: selected ? "filled" : "tonal"
    property int textPixelSize: AppTheme.strongFont.pixelSize
    property int textWeight: Font.DemiBold

    checkable: false
    checked: selected
    width: implicitWidth
    implicitHeight: AppTheme.controlHeight
    leftPadding: AppTheme.spaceM
    rightPadding: AppTheme.spaceM
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    // A tab role gets no press of its own from the interface.
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    background: Rectangle {
        radius: AppTheme.controlRadius
        color: tab.variant === "filled" ? AppTheme.surfaces.accent : AppTheme.surfaces.chipFill
        border.width: tab.visualFocus ? AppTheme.hairline : 0
        border.color: tab.visualFocus ? AppTheme.colors.text : AppTheme.surfaces.accent
        opacity: tab.down ? 0.8 : 1
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: tab.text
        color: !tab.enabled ? AppTheme.surfaces.textMuted
             : tab.variant === "filled" ? AppTheme.onAccentFill : AppTheme.surfaces.textStrong
        font.family: AppTheme.fontFamily
        font.pixelSize: tab.textPixelSize
        font.weight: tab.textWeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
