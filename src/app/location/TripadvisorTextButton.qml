import QtQuick
import QtQuick.Controls
import Pelarvinde

// Opens the travel-review service's search for a site or school in the browser.
Button {
    id: button
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()

    property string name
    property string country
    property string city

    enabled: name.trim().length > 0
    flat: false
    text: "↗  " + Copy.t("tripadvisorOpen")
    font: AppTheme.labelLarge
    Accessible.name: Copy.t("tripadvisorOpen")
    palette.buttonText: AppTheme.colors.textButton
    background: Rectangle {
        radius: AppTheme.controlRadius
        color: "transparent"
        border.width: AppTheme.hairline
        border.color: button.enabled ? AppTheme.colors.outline : AppTheme.colors.outlineVariant
        opacity: button.enabled ? 1 : 0.6
    }
    onClicked: PelarvindeAppState.openTripadvisor(country, name, city)
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
