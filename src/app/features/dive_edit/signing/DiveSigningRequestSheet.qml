import QtQuick
import Pelarvinde

// The request sheet opened from a signing row, closed by its own close action.
ValidateDiveSheet {
    id: host
    property NavigatorRoute route: null
    onCloseRequested: host.route.close()
}
