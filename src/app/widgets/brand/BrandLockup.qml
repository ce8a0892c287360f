import QtQuick
import Pelarvinde

// The product's wordmark: dark letters in the light theme, light ones in the dark theme,
// each straight on the surface beneath (the plate stays clear).
Item {
    id: lockup

    property real wordmarkHeight: 44
    property real padLeft: 8
    property real padRight: 8
    property real padTop: 6
    property real padBottom: 6
    readonly property real plateRadius: 10

    implicitWidth: wordmark.width + padLeft + padRight
    implicitHeight: wordmarkHeight + padTop + padBottom

    Rectangle {
        objectName: "brand-lockup-plate"
        anchors.fill: parent
        radius: lockup.plateRadius
        color: AppTheme.colors.brandPlate
    }

    Image {
        id: wordmark
        objectName: "official-wordmark"
        x: lockup.padLeft
        y: lockup.padTop
        height: lockup.wordmarkHeight
        width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : height * 4
        source: AppTheme.asset(AppTheme.dark ? "brand/official-wordmark-light.png" : "brand/official-wordmark.png")
        fillMode: Image.PreserveAspectFit
        // Decoded at twice the shown height (mipmapped down from there) rather than at the
        // drawing's 1280 x 320, which stayed resident as a picture and as a texture.
        sourceSize.height: Math.ceil(lockup.wordmarkHeight * Screen.devicePixelRatio) * 2
        smooth: true
        mipmap: true
        // Off the UI thread; until decoded, the width assumes the drawing's 4:1 shape.
        asynchronous: true
        Accessible.role: Accessible.Graphic
        Accessible.name: "Pelarvinde"
    }
}
