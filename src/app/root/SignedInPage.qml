import QtQuick
import QtQuick.Window
import Pelarvinde

// The signed-in shell over the session's state.
FocusScope {
    focus: true
    ShellHost {
        id: shellHost
    }
    // The notice banner floats above the screens of the navigator, but waits while the
    // globe's search palette is open: that is modal, and its field in the header. Sheets and
    // dialogs open below it, so it never covers their heads.
    Item {
        id: bannerLayer
        parent: Window.contentItem
        anchors.fill: parent
        z: 1
        visible: !shellHost.globeSearch || !shellHost.globeSearch.paletteShown
        NoticeBanner {
            id: banner
            host: shellHost.state.notices
        }
    }
    Binding {
        target: shellHost
        property: "noticeInset"
        value: bannerLayer.visible ? banner.reservedHeight : 0
    }
    AppShell {
        anchors.fill: parent
        focus: true
        state: shellHost.state
        globeComponent: Component {
            GlobePage {
                state: shellHost.globe
            }
        }
        searchBarComponent: Component {
            GlobeSearchBar {
                state: shellHost.globeSearch
                opener: shellHost.state.search
            }
        }
        selectionPanelComponent: Component {
            SelectionPanel {
                state: shellHost.panel
            }
        }
        logbookComponent: Component {
            LogbookPage {
                state: shellHost.logbook
                scrollToTopTick: shellHost.state.logScrollTick
            }
        }
    }
}
