import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The site editor's collapsing header: the header photo (or the early photo while the
// site's own photos load) with its stepping, the close button and the map pin.
CollapsingRecordHeroScroll {
    id: hero
    required property SiteEditorPageState state
    property NavigatorRoute route: null

    title: hero.state.headerTitle
    heroFraction: hero.state.heroFraction
    hasPrevious: hero.state.bannerSteps
    hasNext: hero.state.bannerSteps
    onPrevious: hero.state.stepBanner(-1)
    onNext: hero.state.stepBanner(1)

    heroPictures: [
        Image {
            objectName: "site-hero-early"
            anchors.fill: parent
            visible: hero.state.bannerPhoto === "" && hero.state.heroBytes !== undefined
            source: hero.state.heroBytes !== undefined ? MediaViews.bytesSource(hero.state.heroBytes) : ""
            fillMode: Image.PreserveAspectCrop
            smooth: true
        },
        MediaThumb {
            objectName: "site-hero-photo"
            anchors.fill: parent
            visible: hero.state.bannerPhoto !== ""
            reference: hero.state.bannerPhoto
        }
    ]
    headerItems: [
        PelarSheetCloseButton {
            objectName: "site-editor-close"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: AppTheme.spaceXs
            route: hero.route
        },
        PelarButton {
            objectName: "site-hero-map"
            visible: hero.state.hasPosition
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: AppTheme.spaceS
            anchors.bottomMargin: AppTheme.spaceS
            implicitWidth: AppTheme.controlHeight
            implicitHeight: AppTheme.controlHeight
            variant: "text"
            lineIcon: "location"
            ink: AppTheme.onAccent
            text: ""
            Accessible.name: hero.state.headerTitle
            ToolTip.visible: hovered
            ToolTip.text: hero.state.headerTitle
            onClicked: hero.state.openSiteMap()
        }
    ]
}
