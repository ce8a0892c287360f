import QtQuick
import QtQuick.Window
import Pelarvinde

// The signed-in shell over the session's state.
FocusScope {
    focus: true
    ShellHost {
        id: shellHost
    }
    // The notice banner floats above the screens and sheets of the navigator, but waits
    // while the globe's search palette is open: that is modal, and its field in the header.
    Item {
        parent: Window.contentItem
        anchors.fill: parent
        z: 1
        visible: !shellHost.globeSearch || !shellHost.globeSearch.paletteShown
        NoticeBanner {
            host: shellHost.state.notices
        }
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
