import QtQuick
import Pelarvinde

// The busy overlay's content: a ring and, when given, what is under way.
Item {
    id: view
    property NavigatorRoute route: null
    property string spinner: ""
    property string label: ""

    objectName: "sheet-busy-view"
    focus: true
    // The barrier holds every key while the work runs.
    Keys.onPressed: event => { event.accepted = true }

    Column {
        anchors.centerIn: parent
        spacing: AppTheme.spaceL
        Accessible.role: Accessible.AlertMessage
        Accessible.name: view.label !== "" ? Copy.t(view.label) : Copy.t("busy")
        BusyRing {
            objectName: view.spinner
            anchors.horizontalCenter: parent.horizontalCenter
            size: 36
            // White over the dark barrier in either theme.
            color: "white"
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.label !== ""
            text: view.label !== "" ? Copy.t(view.label) : ""
            // White over the dark barrier in either theme, as on the filled buttons.
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
