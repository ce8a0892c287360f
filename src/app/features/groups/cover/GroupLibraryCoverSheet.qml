pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The library's pictures a cover may be chosen from; a row closes the sheet with its
// picture's id.
FocusScope {
    id: sheet
    objectName: "group-library-cover-sheet"
    property NavigatorRoute route: null
    required property GroupLibraryCoverSheetState state
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: if (list.count > 0) list.forceActiveFocus()

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "group-library-cover-panel"
        ColumnLayout {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceXl
            width: parent.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceM
            RowLayout {
                Layout.fillWidth: true
                PelarText { Layout.fillWidth: true; text: Copy.t("fromLogbook"); role: "strong"; elide: Text.ElideRight }
                PelarSheetCloseButton { route: sheet.route }
            }
            PelarText {
                objectName: "group-library-empty"
                visible: list.count === 0
                text: Copy.t("logbookNoMedia")
                role: "muted"
            }
            ListView {
                id: list
                visible: count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, (sheet.Window.height > 0 ? sheet.Window.height : contentHeight) / 2)
                clip: true
                model: sheet.state.items
                keyNavigationEnabled: true
                activeFocusOnTab: true
                spacing: AppTheme.spaceXs
                delegate: PelarItemDelegate {
                    id: row
                    required property string key
                    required property string mediaId
                    required property string title
                    required property string contentType
                    required property int index
                    objectName: row.key
                    width: list.width
                    text: row.title
                    Accessible.name: text
                    focusPolicy: Qt.StrongFocus
                    highlighted: ListView.isCurrentItem && list.activeFocus
                    Keys.onReturnPressed: row.clicked()
                    onClicked: if (sheet.route) sheet.route.close(row.mediaId)
                    background: Rectangle {
                        radius: AppTheme.mediumRadius
                        color: row.hovered ? AppTheme.accentTint : "transparent"
                        border.width: row.highlighted || row.visualFocus ? AppTheme.focusRing : 0
                        border.color: AppTheme.surfaces.accent
                    }
                    contentItem: RowLayout {
                        spacing: AppTheme.spaceM
                        LibraryMediaThumb {
                            mediaId: row.mediaId
                            contentType: row.contentType
                            variant: "thumb"
                            size: AppTheme.touchTarget
                            Layout.preferredWidth: AppTheme.touchTarget
                            Layout.preferredHeight: AppTheme.touchTarget
                        }
                        PelarText { Layout.fillWidth: true; text: row.text; elide: Text.ElideRight }
                    }
                }
            }
        }
    }
}
