pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The chat's emoji panel: the eight dive picks, then a grid of sixty emoji. A pick puts
// its text into the input; the panel stays open.
Item {
    id: panel
    required property ChatSheetState state
    signal picked(string text)

    implicitHeight: ChatLook.panelHeight

    ColumnLayout {
        anchors.fill: parent
        spacing: AppTheme.spaceXs
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: panel.state.quickPicks
                AbstractButton {
                    id: pick
                    // The interface's own press of a Qt Quick button clicks nothing.
                    Accessible.onPressAction: if (enabled) clicked()
                    required property var modelData
                    objectName: "chat-dive-" + modelData.id
                    Layout.fillWidth: true
                    Layout.preferredHeight: ChatLook.pickHeight
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    Accessible.name: modelData.label
                    ToolTip.visible: hovered
                    ToolTip.text: modelData.label
                    onClicked: panel.picked(modelData.inserted)
                    Keys.onReturnPressed: clicked()
                    background: Rectangle {
                        radius: AppTheme.mediumRadius
                        color: pick.hovered ? AppTheme.surfaces.chipFill : "transparent"
                        border.width: pick.visualFocus ? AppTheme.focusRing : 0
                        border.color: AppTheme.surfaces.accent
                    }
                    contentItem: Item {
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            visible: pick.modelData.emoji !== ""
                            text: pick.modelData.emoji
                            color: AppTheme.colors.text
                            font.pixelSize: ChatLook.emojiFont.pixelSize
                        }
                        DiveGlyph {
                            anchors.centerIn: parent
                            visible: pick.modelData.emoji === ""
                            width: ChatLook.panelGlyphSize
                            height: ChatLook.panelGlyphSize
                            kind: pick.modelData.id
                        }
                    }
                }
            }
        }
        GridView {
            id: grid
            objectName: "chat-emoji-panel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            cellWidth: width / 8
            cellHeight: cellWidth
            model: panel.state.emojis
            keyNavigationEnabled: true
            delegate: AbstractButton {
                id: cell
                // The interface's own press of a Qt Quick button clicks nothing.
                Accessible.onPressAction: if (enabled) clicked()
                required property string modelData
                required property int index
                objectName: "chat-emoji-" + index
                width: grid.cellWidth - AppTheme.hairline * 2
                height: grid.cellHeight - AppTheme.hairline * 2
                focusPolicy: Qt.StrongFocus
                Accessible.name: modelData
                onClicked: panel.picked(modelData)
                Keys.onReturnPressed: clicked()
                background: Rectangle {
                    radius: AppTheme.mediumRadius
                    color: cell.hovered ? AppTheme.surfaces.chipFill : "transparent"
                    border.width: cell.visualFocus ? AppTheme.focusRing : 0
                    border.color: AppTheme.surfaces.accent
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: cell.modelData
                    color: AppTheme.colors.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: ChatLook.emojiFont.pixelSize
                }
            }
        }
    }
}
