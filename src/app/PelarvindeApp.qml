import QtQuick
import QtQuick.Window
import Pelarvinde

Window {
    id: root
    objectName: "pelarvinde-root"
    title: "Pelarvinde"
    width: 1280
    height: 820
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: AppTheme.colors.background

    AtmosphereBackdrop {
        anchors.fill: parent
    }

    GlassPanel {
        objectName: "brand-panel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * AppTheme.spaceXl, 520)
        height: wordmark.height + 2 * AppTheme.spaceXxl

        Rectangle {
            anchors.fill: wordmark
            anchors.margins: -AppTheme.spaceL
            radius: AppTheme.controlRadius
            color: AppTheme.colors.brandPlate
        }

        Image {
            id: wordmark
            objectName: "brand-wordmark"
            anchors.centerIn: parent
            width: parent.width - 2 * AppTheme.spaceXxl
            height: width / 4
            source: AppTheme.asset("brand/official-wordmark.png")
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            Accessible.role: Accessible.Graphic
            Accessible.name: "Pelarvinde"
        }
    }
}
