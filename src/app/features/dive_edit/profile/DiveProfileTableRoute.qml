import QtQuick
import Pelarvinde

// The profile table opened from the dive editor: applying closes it with the edit.
DiveProfileTableSheet {
    id: host
    property NavigatorRoute route: null
    onCloseRequested: if (host.route) host.route.close()
    Connections {
        target: host.tableState
        function onApplied() { if (host.route) host.route.close() }
    }
}
