import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The 56 px top bar of the full-window trip pages: a back button when the navigator can
// go back from this page, the title, then the page's actions.
Item {
    id: bar
    objectName: "trip-page-top-bar"
    property string title: ""
    property NavigatorRoute route: null
    property bool canGoBack: route !== null && route.active
    property bool phoneHandle: false
    default property alias actions: actionRow.data

    implicitHeight: 56
    height: 56

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spaceS
        anchors.rightMargin: AppTheme.spaceS
        spacing: AppTheme.spaceS
        PelarButton {
            objectName: "trip-page-back"
            visible: bar.canGoBack
            variant: "text"
            iconName: "up"
            rotation: -90
            Accessible.name: Copy.t("back")
            onClicked: bar.route.dismiss()
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: bar.title
            color: AppTheme.surfaces.textStrong
            font: AppTheme.titleLarge
            elide: Text.ElideRight
        }
        Row {
            id: actionRow
            spacing: AppTheme.spaceS
        }
    }
}
