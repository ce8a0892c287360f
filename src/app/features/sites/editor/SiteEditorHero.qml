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
    photo: hero.state.bannerPhoto !== "" || hero.state.heroBytes !== undefined ? heroPhoto : null
    hasPrevious: hero.state.bannerSteps
    hasNext: hero.state.bannerSteps
    onPrevious: hero.state.stepBanner(-1)
    onNext: hero.state.stepBanner(1)
    leadingAction: Component {
        PelarSheetCloseButton {
            objectName: "site-editor-close"
            route: hero.route
        }
    }
    trailingAction: Component {
        PelarButton {
            objectName: "site-hero-map"
            visible: hero.state.hasPosition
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
    }

    Component {
        id: heroPhoto
        Item {
            Image {
                objectName: "site-hero-early"
                anchors.fill: parent
                visible: hero.state.bannerPhoto === ""
                source: hero.state.heroBytes !== undefined ? MediaViews.bytesSource(hero.state.heroBytes) : ""
                fillMode: Image.PreserveAspectCrop
                smooth: true
            }
            MediaThumb {
                objectName: "site-hero-photo"
                anchors.fill: parent
                visible: hero.state.bannerPhoto !== ""
                reference: hero.state.bannerPhoto
            }
        }
    }
}
