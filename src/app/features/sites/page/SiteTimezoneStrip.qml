pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The site's clock beside the user's: a world map in 24 solar bands with the site's band
// and marker and, when the user is far enough away, the user's band and line.
ColumnLayout {
    id: strip
    required property var zone
    spacing: AppTheme.spaceS

    Rectangle {
        objectName: "site-detail-timezone-map"
        Layout.fillWidth: true
        implicitHeight: SitePageLook.timezoneMapHeight
        radius: AppTheme.mediumRadius
        color: AppTheme.colors.surface
        clip: true
        Image {
            objectName: "site-detail-timezone-world"
            anchors.fill: parent
            source: strip.zone.world || ""
            fillMode: Image.Stretch
            visible: status === Image.Ready
        }
        Rectangle { anchors.fill: parent; color: SitePageLook.worldShade }
        Row {
            anchors.fill: parent
            Repeater {
                model: 24
                Rectangle {
                    required property int index
                    readonly property bool site: index === strip.zone.siteBand
                    readonly property bool user: strip.zone.marked === true && index === strip.zone.userBand
                    width: parent.width / 24
                    height: parent.height
                    color: site && user ? Qt.tint(SitePageLook.teal, Qt.alpha(SitePageLook.amber, 0.35))
                         : site ? SitePageLook.teal : user ? SitePageLook.amber
                         : index % 2 === 1 ? SitePageLook.oddBand : "transparent"
                    opacity: site && user ? 0.48 : site ? SitePageLook.bandOpacity : user ? 0.32 : 1
                }
            }
        }
        Rectangle {
            width: parent.width
            height: AppTheme.hairline
            y: parent.height * (strip.zone.equatorY || 0)
            color: AppTheme.surfaces.textMuted
            opacity: 0.35
        }
        Rectangle {
            objectName: "site-detail-timezone-you"
            visible: strip.zone.marked === true
            x: parent.width * (strip.zone.userX || 0) - width / 2
            y: AppTheme.spaceS
            width: AppTheme.hairline * 2
            height: parent.height - AppTheme.spaceS - AppTheme.spaceL
            radius: width / 2
            color: SitePageLook.amber
        }
        Rectangle {
            objectName: "site-detail-timezone-site"
            x: parent.width * (strip.zone.siteX || 0) - width / 2
            y: parent.height * (strip.zone.siteY || 0) - height / 2
            width: SitePageLook.siteDot
            height: width
            radius: width / 2
            color: SitePageLook.teal
            border.width: AppTheme.hairline
            border.color: SitePageLook.white
        }
        PelarText {
            x: AppTheme.spaceXs
            y: parent.height - AppTheme.spaceL
            text: "−12"
            role: "badge"
            color: AppTheme.surfaces.textMuted
        }
        PelarText {
            x: parent.width * (strip.zone.utcX || 0) - width / 2
            y: parent.height - AppTheme.spaceL
            text: "UTC"
            role: "badge"
            color: AppTheme.surfaces.textMuted
        }
        PelarText {
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.spaceXs
            y: parent.height - AppTheme.spaceL
            text: "+12"
            role: "badge"
            color: AppTheme.surfaces.textMuted
        }
    }
    Row {
        spacing: AppTheme.spaceM
        Row {
            spacing: AppTheme.spaceXs
            Rectangle {
                width: AppTheme.spaceS
                height: width
                radius: width / 2
                color: SitePageLook.teal
                anchors.verticalCenter: parent.verticalCenter
            }
            PelarText { text: Copy.t("siteTzHere"); role: "caption" }
        }
        Row {
            visible: strip.zone.marked === true
            spacing: AppTheme.spaceXs
            Rectangle {
                width: AppTheme.spaceM
                height: AppTheme.hairline * 3
                radius: height / 2
                color: SitePageLook.amber
                anchors.verticalCenter: parent.verticalCenter
            }
            PelarText { text: Copy.t("siteTzYou"); role: "caption" }
        }
    }
    PelarText {
        objectName: "site-detail-timezone-label"
        Layout.fillWidth: true
        text: strip.zone.label || ""
        role: "strong"
        wrapMode: Text.Wrap
    }
    PelarText {
        Layout.fillWidth: true
        text: strip.zone.small || ""
        role: "caption"
        wrapMode: Text.Wrap
    }
}
