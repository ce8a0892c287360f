import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The home view's title and, on windows that are not short, its tagline.
ColumnLayout {
    property bool isShort: false
    spacing: 2

    Text {
        textFormat: Text.PlainText
        objectName: "bezel-title"
        Layout.fillWidth: true
        text: Copy.t("globeDiveSites")
        color: AppTheme.surfaces.textStrong
        font.family: AppTheme.fontFamily
        font.pixelSize: isShort ? AppTheme.titleMedium.pixelSize : AppTheme.headlineSmall.pixelSize
        font.weight: Font.Bold
        elide: Text.ElideRight
    }
    Text {
        textFormat: Text.PlainText
        objectName: "bezel-tagline"
        visible: !isShort
        Layout.fillWidth: true
        text: Copy.t("globeTagline")
        color: AppTheme.surfaces.textMuted
        font: AppTheme.bodyMedium
        elide: Text.ElideRight
    }
}
