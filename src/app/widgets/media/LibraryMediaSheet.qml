pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The photos of the media library to add to a record: tick rows, then add them.
DialogFrame {
    id: sheet
    objectName: "library-media"
    required property LibraryMediaSheetState state
    property NavigatorRoute route: null

    title: Copy.t(sheet.state.titleKey)
    readonly property bool sized: sheet.state.heightShare > 0
    fixedHeight: sheet.sized ? Math.round(Window.height * sheet.state.heightShare) : 0

    // In a sheet of its own height, in its middle.
    PelarText {
        objectName: sheet.state.keyPrefix + "-empty"
        visible: sheet.state.ids.length === 0
        Layout.fillWidth: true
        Layout.preferredHeight: sheet.sized ? sheet.bodyHeight : implicitHeight
        horizontalAlignment: sheet.sized ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        text: Copy.t(sheet.state.emptyKey)
        role: "muted"
    }
    ListView {
        id: list
        visible: sheet.state.ids.length > 0
        Layout.fillWidth: true
        Layout.preferredHeight: sheet.sized ? sheet.bodyHeight
                              : Math.min(contentHeight, (sheet.parent ? sheet.parent.height : contentHeight) / 2)
        clip: true
        model: sheet.state.ids
        keyNavigationEnabled: true
        activeFocusOnTab: true
        focus: true
        delegate: FocusScope {
            id: row
            required property int index
            required property string modelData
            // Already on the record: ticked, and not to be taken off here.
            readonly property bool held: sheet.state.heldRows[row.index]
            width: list.width
            implicitHeight: Math.max(thumbButton.implicitHeight, check.implicitHeight)

            RowLayout {
                anchors.fill: parent
                spacing: AppTheme.spaceS
                // Stays usable on a held row: what the record holds can still be looked at.
                Button {
                    id: thumbButton
                    // The interface's own press of a Qt Quick button clicks nothing.
                    Accessible.onPressAction: if (enabled) clicked()
                    objectName: sheet.state.keyPrefix + "-thumb-" + row.modelData
                    enabled: sheet.state.previews
                    padding: 0
                    implicitWidth: AppTheme.touchTarget
                    implicitHeight: AppTheme.touchTarget
                    focusPolicy: sheet.state.previews ? Qt.StrongFocus : Qt.NoFocus
                    Accessible.name: Copy.t("view")
                    ToolTip.visible: sheet.state.previews && (hovered || visualFocus)
                    ToolTip.text: Copy.t("view")
                    background: Rectangle {
                        color: "transparent"
                        radius: AppTheme.smallRadius
                        border.width: thumbButton.visualFocus ? AppTheme.focusRing : 0
                        border.color: AppTheme.colors.primary
                    }
                    contentItem: LibraryMediaThumb {
                        mediaId: row.modelData
                        contentType: sheet.state.contentTypes[row.index]
                        size: AppTheme.touchTarget
                    }
                    onClicked: sheet.state.preview(row.index)
                }
                CheckDelegate {
                    id: check
                    objectName: sheet.state.keyPrefix + "-" + row.modelData
                    Layout.fillWidth: true
                    focus: true
                    text: sheet.state.titles[row.index]
                    checked: sheet.state.tickedRows[row.index]
                    enabled: !row.held
                    onToggled: sheet.state.toggle(row.modelData)
                    contentItem: ColumnLayout {
                        spacing: 0
                        PelarText {
                            Layout.fillWidth: true
                            text: check.text
                            elide: Text.ElideRight
                        }
                        PelarText {
                            objectName: check.objectName + "-kind"
                            Layout.fillWidth: true
                            visible: sheet.state.kindLines
                            text: Copy.t(sheet.state.videoRows[row.index] ? "video" : "photo")
                            role: "caption"
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
    buttons: [
        PelarButton {
            objectName: sheet.state.keyPrefix + "-add"
            variant: "filled"
            text: Copy.t("add")
            enabled: sheet.state.addsNone || sheet.state.chosen.length > 0
            onClicked: if (sheet.state.add() && sheet.route) sheet.route.close(true)
        }
    ]
}
