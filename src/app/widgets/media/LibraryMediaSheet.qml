pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The photos of the media library to add to a record: tick rows, then add them.
DialogFrame {
    id: sheet
    objectName: "library-media"
    required property LibraryMediaSheetState state
    property NavigatorRoute route: null

    title: Copy.t(sheet.state.titleKey)

    PelarText {
        visible: sheet.state.ids.length === 0
        text: Copy.t(sheet.state.emptyKey)
        role: "muted"
    }
    ListView {
        id: list
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, (sheet.parent ? sheet.parent.height : contentHeight) / 2)
        clip: true
        model: sheet.state.ids
        keyNavigationEnabled: true
        activeFocusOnTab: true
        focus: true
        delegate: CheckDelegate {
            id: row
            required property int index
            required property string modelData
            // Already on the record: ticked, and not to be taken off here.
            readonly property bool held: sheet.state.heldRows[row.index]
            objectName: sheet.state.keyPrefix + "-" + row.modelData
            width: list.width
            text: sheet.state.titles[row.index]
            checked: sheet.state.tickedRows[row.index]
            enabled: !row.held
            onToggled: sheet.state.toggle(row.modelData)
            contentItem: RowLayout {
                spacing: AppTheme.spaceS
                LibraryMediaThumb {
                    mediaId: row.modelData
                    contentType: sheet.state.contentTypes[row.index]
                    size: AppTheme.fieldHeight
                    Layout.preferredWidth: AppTheme.fieldHeight
                    Layout.preferredHeight: AppTheme.fieldHeight
                }
                PelarText {
                    Layout.fillWidth: true
                    text: row.text
                    elide: Text.ElideRight
                }
            }
        }
    }
    buttons: [
        PelarButton {
            objectName: sheet.state.keyPrefix + "-add"
            variant: "filled"
            text: Copy.t("add")
            enabled: sheet.state.chosen.length > 0
            onClicked: if (sheet.state.add() && sheet.route) sheet.route.close(true)
        }
    ]
}
