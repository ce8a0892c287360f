import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The rail of wide windows: the brand, the help, the six navigation tiles and the
// signed-in diver at its foot.
GlassPanel {
    id: rail
    objectName: "shell-rail"
    required property AppShellState state
    // The frame's proportions, shared with the shell.
    required property ShellLayout layout
    readonly property var labels: layout.navLabels

    implicitWidth: 232
    borderRadius: 28
    blur: 10

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.preferredHeight: 124
            Layout.leftMargin: 16
            Layout.topMargin: 16
            Layout.rightMargin: 8
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                BrandLockup {
                    wordmarkHeight: 44
                    padLeft: 0
                    scale: Math.min(1, parent.width / implicitWidth)
                    transformOrigin: Item.TopLeft
                }
            }
            InboxBell {
                Layout.alignment: Qt.AlignTop
                host: rail.state.notices
            }
            ShellHelpButton {
                Layout.alignment: Qt.AlignTop
                onClicked: rail.state.openHelp()
            }
        }

        ListView {
            id: tiles
            objectName: "shell-rail-tiles"
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            Layout.maximumHeight: parent.height - 124 - identity.height
            clip: true
            interactive: true
            boundsBehavior: Flickable.DragOverBounds
            keyNavigationEnabled: false
            model: rail.layout.railNavItems
            delegate: PelarItemDelegate {
                id: tile
                required property var modelData
                readonly property bool selected: modelData.destination !== ""
                                                 && modelData.destination === rail.state.destination
                objectName: "nav-" + modelData.id
                x: 8
                width: ListView.view.width - 16
                topInset: 2
                bottomInset: 2
                topPadding: 14
                bottomPadding: 14
                leftPadding: 12
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                readonly property string railLabel: rail.labels[modelData.id].railLabel
                Accessible.name: railLabel
                Accessible.selected: selected
                onClicked: {
                    if (modelData.destination !== "") rail.state.select(modelData.destination)
                    else rail.state.runAction(modelData.action)
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                readonly property color ink: selected ? ShellMetrics.accent
                                           : modelData.isCreate ? AppTheme.surfaces.textStrong
                                           : AppTheme.surfaces.textMuted
                background: Rectangle {
                    radius: 12
                    color: tile.selected ? ShellMetrics.selectedFill
                         : tile.hovered ? AppTheme.surfaces.chipFill : "transparent"
                    border.width: tile.visualFocus ? 2 : 0
                    border.color: ShellMetrics.accent
                }
                contentItem: RowLayout {
                    spacing: 14
                    ShellIcon {
                        name: tile.modelData.icon
                        size: 22
                        color: tile.ink
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: tile.railLabel
                        color: tile.ink
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 15
                        font.weight: tile.selected ? Font.Bold : Font.Medium
                        elide: Text.ElideRight
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        IdentityBlock {
            id: identity
            objectName: "identity-block"
            Layout.fillWidth: true
            name: rail.state.identityName
            photo: rail.state.identityPhoto
            compact: false
            showName: true
            onTapped: rail.state.openAccount()
        }
    }
}
