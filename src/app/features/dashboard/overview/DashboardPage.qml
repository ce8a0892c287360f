import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The diver's overview at a glance over the current screen.
FocusScope {
    id: page
    objectName: "dashboard-page"
    property NavigatorRoute route: null
    required property DashboardPageState state

    readonly property bool wide: body.width >= DashboardLook.wideFrom

    Component.onDestruction: state.closePage()
    Keys.onEscapePressed: if (route) route.dismiss()
    Connections {
        target: page.state
        function onCloseRequested() { if (page.route) page.route.close() }
    }

    OverlayGlass {
        id: glass
        anchors.fill: parent
        panelKey: "dashboard-glass"
        sigma: 20
        color: AppTheme.dark ? DashboardLook.darkGlass : AppTheme.surfaces.panelFill

        ColumnLayout {
            x: AppTheme.spaceL
            y: AppTheme.spaceM
            width: glass.area.width - 2 * AppTheme.spaceL
            height: glass.area.height - 2 * AppTheme.spaceM
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceXs
                    PelarText {
                        objectName: "dashboard-greeting"
                        Layout.fillWidth: true
                        role: "title"
                        font: DashboardLook.weighted(AppTheme.titleLarge, Font.Bold)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: page.state.greeting
                    }
                    PelarText {
                        objectName: "dashboard-subtitle"
                        Layout.fillWidth: true
                        role: "muted"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: page.state.subtitle
                    }
                }
                PelarSheetCloseButton {
                    objectName: "dashboard-back"
                    Layout.alignment: Qt.AlignTop
                    route: page.route
                }
            }

            Item {
                id: body
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyRing {
                    objectName: "dashboard-loading"
                    anchors.centerIn: parent
                    visible: page.state.body === "loading"
                    running: visible
                }
                PelarText {
                    objectName: "dashboard-error"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: page.state.body === "error"
                    role: "muted"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: page.state.errorText
                }
                PelarFlickable {
                    id: scroll
                    objectName: "dashboard-scroll"
                    anchors.fill: parent
                    visible: page.state.body === "full" || page.state.body === "empty"
                    contentHeight: content.implicitHeight + AppTheme.spaceL
                    DashboardContent {
                        id: content
                        width: scroll.availableWidth
                        minHeight: scroll.height
                        state: page.state
                        wide: page.wide
                        viewport: scroll
                    }
                }
            }
        }
    }
}
