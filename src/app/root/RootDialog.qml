import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// A modal question of the root state: shown while `shown` holds, answered with Enter
// (the primary action) or Escape (the secondary one, where the dialog may be left).
Popup {
    id: dialog

    property bool shown: false
    property string title
    property string body
    property string primaryText
    property string primaryKey
    property string secondaryText
    property string secondaryKey
    property bool closesOutside: false
    // Without a way out the dialog closes only by its primary action.
    readonly property bool leavable: secondaryText.length > 0 || closesOutside

    signal primary
    signal secondary

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 2 * AppTheme.spaceL : 440, 440)
    padding: AppTheme.spaceXl
    modal: true
    focus: true
    closePolicy: leavable ? (closesOutside ? Popup.CloseOnEscape | Popup.CloseOnPressOutside
                                           : Popup.CloseOnEscape)
                          : Popup.NoAutoClose

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    // Left by Escape or a press outside while the state still asks.
    onClosed: if (shown) secondary()

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    background: Rectangle {
        radius: AppTheme.panelRadius
        color: AppTheme.colors.surface
        border.color: AppTheme.surfaces.panelBorder
    }

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        focus: true
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title
        Keys.onReturnPressed: dialog.primary()
        Keys.onEnterPressed: dialog.primary()

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: AppTheme.spaceM

            Label {
                objectName: dialog.objectName + "-title"
                Layout.fillWidth: true
                text: dialog.title
                font: AppTheme.titleLarge
                color: AppTheme.surfaces.textStrong
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: dialog.objectName + "-body"
                Layout.fillWidth: true
                text: dialog.body
                visible: text.length > 0
                font: AppTheme.bodyMedium
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceS
                spacing: AppTheme.spaceS
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: dialog.secondaryKey
                    visible: dialog.secondaryText.length > 0
                    text: dialog.secondaryText
                    flat: true
                    font: AppTheme.labelLarge
                    palette.buttonText: AppTheme.colors.textButton
                    Accessible.name: text
                    onClicked: dialog.secondary()
                    // The focused button answers Enter itself, so Enter on Cancel cancels.
                    Keys.onReturnPressed: dialog.secondary()
                    Keys.onEnterPressed: dialog.secondary()
                }
                Button {
                    objectName: dialog.primaryKey
                    visible: dialog.primaryText.length > 0
                    text: dialog.primaryText
                    highlighted: true
                    focus: true
                    font: AppTheme.labelLarge
                    Accessible.name: text
                    palette.button: AppTheme.colors.filledButton
                    palette.buttonText: AppTheme.colors.onFilledButton
                    onClicked: dialog.primary()
                    Keys.onReturnPressed: dialog.primary()
                    Keys.onEnterPressed: dialog.primary()
                }
            }
        }
    }
}
