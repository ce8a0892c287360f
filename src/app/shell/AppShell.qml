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

    readonly property string breakpoint: ShellMetrics.breakpoint(width)
    readonly property bool expanded: breakpoint === "expanded"
    readonly property bool compact: breakpoint === "compact"
    readonly property var pad: ShellMetrics.padding(breakpoint)

    focus: true
    Accessible.name: "app-shell"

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

    // The sequence after sign-in waits for the first frame.
    Component.onCompleted: Qt.callLater(() => shell.state.shown())

    Item {
        id: frame
        objectName: "shell-frame"
        anchors.fill: parent
        anchors.leftMargin: shell.pad.left
        anchors.topMargin: shell.pad.top
        anchors.rightMargin: shell.pad.right
        anchors.bottomMargin: shell.pad.bottom

        // Only the frame of the current width is built.
        Loader {
            id: rail
            active: shell.expanded
            width: active ? 232 : 0
            height: parent.height
            sourceComponent: ShellRail {
                state: shell.state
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
                    compact: shell.compact
                }
            }
        }
    }
}
