import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// A modal question of the root state: shown while `shown` holds, answered with Enter on
// the focused button or Escape (the secondary action, where the dialog may be left). The
// focus starts on the button that commits to nothing, where there is one.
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

    background: null
    padding: 0

    contentItem: DialogFrame {
        id: frame
        title: dialog.title
        contentWidth: dialog.width - 2 * AppTheme.spaceXl
        focus: true
        Keys.onReturnPressed: dialog.primary()
        Keys.onEnterPressed: dialog.primary()

        PelarText {
            objectName: dialog.objectName + "-body"
            Layout.fillWidth: true
            role: "muted"
            text: dialog.body
            visible: text.length > 0
            wrapMode: Text.WordWrap
        }

        buttons: [
            PelarButton {
                objectName: dialog.secondaryKey
                visible: dialog.secondaryText.length > 0
                variant: "text"
                text: dialog.secondaryText
                focus: dialog.secondaryText.length > 0
                // The focused button answers Enter itself, so Enter on Cancel cancels.
                onClicked: dialog.secondary()
            },
            PelarButton {
                objectName: dialog.primaryKey
                visible: dialog.primaryText.length > 0
                variant: "filled"
                text: dialog.primaryText
                focus: dialog.secondaryText.length === 0
                onClicked: dialog.primary()
            }
        ]
    }
}
