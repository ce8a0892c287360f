pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Where a cover picture comes from: the logbook's library or this computer; closes with
// "logbook" or "device".
FocusScope {
    id: sheet
    objectName: "group-cover-source-sheet"
    property NavigatorRoute route: null
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: rows.itemAt(0).forceActiveFocus(Qt.TabFocusReason)

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "group-cover-source-panel"
        ColumnLayout {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceXl
            width: parent.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceS
            Repeater {
                id: rows
                model: [
                    { value: "logbook", key: "group-cover-logbook", icon: "photos", title: "fromLogbook", subtitle: "" },
                    { value: "device", key: "group-cover-device", icon: "camera", title: "gallery", subtitle: "takePhotoDevice" }
                ]
                delegate: PelarItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: row.modelData.key
                    Layout.fillWidth: true
                    text: Copy.t(row.modelData.title)
                    Accessible.name: text
                    KeyNavigation.down: row.index === 0 ? rows.itemAt(1) : null
                    KeyNavigation.up: row.index === 1 ? rows.itemAt(0) : null
                    Keys.onReturnPressed: row.clicked()
                    onClicked: if (sheet.route) sheet.route.close(row.modelData.value)
                    background: Rectangle {
                        radius: AppTheme.mediumRadius
                        color: row.hovered ? AppTheme.accentTint : "transparent"
                        border.width: row.visualFocus ? AppTheme.focusRing : 0
                        border.color: AppTheme.surfaces.accent
                    }
                    contentItem: RowLayout {
                        spacing: AppTheme.spaceM
                        LineIcon {
                            name: row.modelData.icon
                            size: AppTheme.iconMedium
                            color: AppTheme.surfaces.accent
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            PelarText { Layout.fillWidth: true; text: row.text; role: "strong"; elide: Text.ElideRight }
                            PelarText {
                                Layout.fillWidth: true
                                visible: row.modelData.subtitle !== ""
                                text: row.modelData.subtitle !== "" ? Copy.t(row.modelData.subtitle) : ""
                                role: "caption"
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
            Item { implicitHeight: AppTheme.spaceS }
        }
    }
}
