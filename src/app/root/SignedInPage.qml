import QtQuick
import Pelarvinde

// The signed-in shell over the session's state.
FocusScope {
    focus: true
    ShellHost {
        id: shellHost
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
        logbookComponent: Component {
            LogbookPage {
                state: shellHost.logbook
                scrollToTopTick: shellHost.state.logScrollTick
            }
        }
    }
}
