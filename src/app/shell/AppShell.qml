import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The frame a signed-in diver sees: the rail on wide windows, the top and bottom bars
// otherwise, the offline banner above the home view.
FocusScope {
    id: shell
    objectName: "app-shell"
    required property AppShellState state
    // What the globe and logbook issues plug in; placeholders stand in until then.
    property Component globeComponent: null
    property Component searchBarComponent: null
    property Component selectionPanelComponent: null
    property Component logbookComponent: null

    readonly property bool expanded: frameLayout.breakpoint === "expanded"
    readonly property bool compact: frameLayout.breakpoint === "compact"

    focus: true
    Accessible.role: Accessible.Pane
    Accessible.name: "Pelarvinde"

    ShellLayout {
        id: frameLayout
        width: shell.width
        height: shell.Window.height
        offered: shell.state.offeredActions
    }

    Keys.onEscapePressed: state.clearSelection()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Back || (event.key === Qt.Key_Left && event.modifiers === Qt.AltModifier)) {
            state.back()
            event.accepted = true
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: shell.state.back()
    }

    Item {
        id: frame
        objectName: "shell-frame"
        anchors.fill: parent
        anchors.leftMargin: frameLayout.padLeft
        anchors.topMargin: frameLayout.padTop
        anchors.rightMargin: frameLayout.padRight
        anchors.bottomMargin: frameLayout.padBottom

        // Only the frame of the current width is built.
        Loader {
            id: rail
            active: shell.expanded
            width: active ? 232 : 0
            height: parent.height
            sourceComponent: ShellRail {
                state: shell.state
                layout: frameLayout
            }
        }

        ColumnLayout {
            x: shell.expanded ? rail.width + 16 : 0
            width: parent.width - x
            height: parent.height
            spacing: 0

            Loader {
                active: !shell.expanded
                visible: active
                Layout.fillWidth: true
                sourceComponent: ShellTopBar {
                    state: shell.state
                    compact: shell.compact
                }
            }
            OfflineBanner {
                Layout.fillWidth: true
                model: shell.state.banner
            }
            HomeView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                state: shell.state
                globeComponent: shell.globeComponent
                searchBarComponent: shell.searchBarComponent
                selectionPanelComponent: shell.selectionPanelComponent
                logbookComponent: shell.logbookComponent
            }
            Loader {
                active: !shell.expanded
                visible: active
                Layout.fillWidth: true
                sourceComponent: ShellBottomNav {
                    state: shell.state
                    layout: frameLayout
                }
            }
        }
    }
}
