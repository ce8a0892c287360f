import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The current snack bar of the navigator, at the foot of the window.
Item {
    id: host
    property SnackBars snackBars: null
    readonly property bool shown: snackBars !== null && snackBars.shown

    height: bar.height + 2 * AppTheme.spaceL
    z: 1000

    Rectangle {
        id: bar
        objectName: "snack-bar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: AppTheme.spaceL
        width: Math.min(parent.width - 2 * AppTheme.spaceL, AppTheme.snackBarWidth)
        height: Math.max(AppTheme.barHeight, row.implicitHeight + 2 * AppTheme.spaceM)
        radius: AppTheme.controlRadius
        color: AppTheme.colors.onSurface
        visible: host.shown
        opacity: host.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: AppTheme.shapeAnimationMs } }
        Accessible.role: Accessible.AlertMessage
        Accessible.name: snackText.text

        // The message's own control key, when it has one.
        Item {
            objectName: host.snackBars ? host.snackBars.key : ""
            anchors.fill: parent
            visible: objectName !== ""
        }

        Row {
            id: row
            anchors.fill: parent
            anchors.leftMargin: AppTheme.spaceL
            anchors.rightMargin: AppTheme.spaceS
            spacing: AppTheme.spaceS

            Text {
                id: snackText
                textFormat: Text.PlainText
                objectName: "snack-bar-text"
                width: parent.width - (action.visible ? action.width + parent.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: host.snackBars ? host.snackBars.text : ""
                color: AppTheme.colors.surface
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
            }
            Button {
                id: action
                // The interface's own press of a Qt Quick button clicks nothing.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: host.snackBars && host.snackBars.actionKey !== "" ? host.snackBars.actionKey : "snack-bar-action"
                anchors.verticalCenter: parent.verticalCenter
                visible: host.snackBars !== null && host.snackBars.actionLabel !== ""
                text: host.snackBars ? host.snackBars.actionLabel : ""
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                onClicked: host.snackBars.triggerAction()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle {
                    radius: AppTheme.controlRadius
                    color: action.down || action.hovered
                           ? Qt.rgba(action.ink.r, action.ink.g, action.ink.b, 0.16) : "transparent"
                    border.width: action.visualFocus ? AppTheme.focusRing : 0
                    border.color: action.ink
                }
                // The accent meant for the inverted bar, readable in both appearances.
                readonly property color ink: AppTheme.colors.inversePrimary
                contentItem: Text {
                    textFormat: Text.PlainText
                    objectName: "snack-bar-action-text"
                    text: action.text
                    color: action.ink
                    font: AppTheme.strongFont
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
