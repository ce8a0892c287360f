pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Finds public groups by a text; each row joins the group, asks to join it, or opens a
// group the diver is in. Closes once a join went through.
FocusScope {
    id: sheet
    objectName: "discover-groups-sheet"
    property NavigatorRoute route: null
    required property DiscoverGroupsSheetState state

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: queryField.forceActiveFocus()
    Connections {
        target: sheet.state
        function onJoined() { if (sheet.route) sheet.route.close(true) }
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "discover-groups-panel"
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: AppTheme.spaceXl
            spacing: AppTheme.spaceM
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceXs
                    PelarText { Layout.fillWidth: true; text: Copy.t("groupsDiscover"); role: "display"; wrapMode: Text.Wrap }
                    PelarText { Layout.fillWidth: true; text: Copy.t("groupsDiscoverSub"); role: "muted"; wrapMode: Text.Wrap }
                }
                PelarSheetCloseButton {
                    route: sheet.route
                }
            }
            PelarTextField {
                id: queryField
                objectName: "group-discover-q"
                Layout.fillWidth: true
                dense: true
                label: Copy.t("search")
                placeholderText: label
                Accessible.name: label
                maximumLength: 100
                text: sheet.state.query
                onTextEdited: sheet.state.query = text
                Keys.onReturnPressed: sheet.state.search()
                Keys.onEnterPressed: sheet.state.search()
            }
            PelarButton {
                objectName: "group-discover-search"
                Layout.alignment: Qt.AlignLeft
                enabled: !sheet.state.searching
                text: Copy.t("search")
                onClicked: sheet.state.search()
            }
            PelarText {
                objectName: "group-discover-error"
                visible: sheet.state.error !== ""
                Layout.fillWidth: true
                text: sheet.state.error
                color: AppTheme.colors.error
                wrapMode: Text.Wrap
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                BusyRing {
                    anchors.centerIn: parent
                    visible: sheet.state.searching
                    running: visible
                }
                PelarFlickable {
                    id: results
                    anchors.fill: parent
                    visible: !sheet.state.searching
                    clip: true
                    contentHeight: resultColumn.implicitHeight
                    ColumnLayout {
                        id: resultColumn
                        width: results.width
                        spacing: AppTheme.spaceS
                        Repeater {
                            model: sheet.state.groups
                            delegate: RowLayout {
                                id: groupRow
                                required property string key
                                required property string groupId
                                required property string name
                                required property string initial
                                required property string subtitle
                                required property bool active
                                required property string joinLabel
                                required property bool joining
                                objectName: key
                                Layout.fillWidth: true
                                spacing: AppTheme.spaceM
                                GroupLetterTile { letter: groupRow.initial }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    PelarText { Layout.fillWidth: true; text: groupRow.name; role: "strong"; elide: Text.ElideRight }
                                    PelarText { Layout.fillWidth: true; text: groupRow.subtitle; role: "caption"; elide: Text.ElideRight }
                                }
                                PelarButton {
                                    objectName: "group-discover-open-" + groupRow.groupId
                                    visible: groupRow.active
                                    variant: "text"
                                    lineIcon: "chevronRight"
                                    text: ""
                                    Accessible.name: groupRow.name
                                    onClicked: sheet.state.open(groupRow.groupId)
                                }
                                PelarButton {
                                    objectName: "group-discover-join-" + groupRow.groupId
                                    visible: !groupRow.active
                                    enabled: !groupRow.joining
                                    busy: groupRow.joining
                                    variant: "text"
                                    text: groupRow.joinLabel
                                    onClicked: sheet.state.join(groupRow.groupId)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
