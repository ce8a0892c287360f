import QtQuick
import Pelarvinde

// The profile viewer opened from the dive editor, closed by its own close action.
DiveProfileViewer {
    id: host
    property NavigatorRoute route: null
    onCloseRequested: if (host.route) host.route.close()
}
