import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The home view's title and, on windows that are not short, its tagline: the globe's, or
// the logbook's while the logbook is shown.
ColumnLayout {
    id: bezelTitle
    property bool isShort: false
    property bool logMode: false
    spacing: 2

    Text {
        textFormat: Text.PlainText
        objectName: "bezel-title"
        Layout.fillWidth: true
        text: bezelTitle.logMode ? Copy.gen.navLogbook : Copy.t("globeDiveSites")
        color: AppTheme.surfaces.textStrong
        font.family: AppTheme.fontFamily
        font.pixelSize: bezelTitle.isShort ? AppTheme.titleMedium.pixelSize : AppTheme.headlineSmall.pixelSize
        font.weight: Font.Bold
        elide: Text.ElideRight
    }
    Text {
        textFormat: Text.PlainText
        objectName: "bezel-tagline"
        visible: !bezelTitle.isShort
        Layout.fillWidth: true
        text: bezelTitle.logMode ? Copy.t("logbookTagline") : Copy.t("globeTagline")
        color: AppTheme.surfaces.textMuted
        font: AppTheme.bodyMedium
        elide: Text.ElideRight
    }
}
