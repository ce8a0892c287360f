import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The signed-in diver's picture and name; a tap opens the account.
Item {
    id: block
    property string name: ""
    property var photo: undefined
    property bool compact: false
    property bool showName: true
    signal tapped()

    implicitWidth: tap.implicitWidth + (compact ? 0 : 16)
    implicitHeight: tap.implicitHeight + (compact ? 0 : 12)

    AbstractButton {
        id: tap
        objectName: "view-profile"
        x: block.compact ? 0 : 8
        y: block.compact ? 0 : 4
        width: block.compact ? implicitWidth : block.width - 16
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        leftPadding: 8
        rightPadding: 8
        topPadding: block.compact ? 4 : 10
        bottomPadding: block.compact ? 4 : 10
        Accessible.name: Copy.t("account")
        ToolTip.visible: hovered || visualFocus
        ToolTip.text: Copy.t("account")
        ToolTip.delay: 400
        onClicked: block.tapped()
        // The interface's own press of a Qt Quick button clicks nothing.
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: Rectangle {
            radius: 12
            color: tap.hovered || tap.down ? AppTheme.surfaces.chipFill : "transparent"
            border.width: tap.visualFocus ? 2 : 0
            border.color: ShellMetrics.accent
        }
        contentItem: RowLayout {
            spacing: 10
            PersonAvatar {
                objectName: "identity-avatar"
                radius: block.compact ? 16 : 20
                name: block.name
                bytes: block.photo
            }
            ColumnLayout {
                visible: block.showName
                spacing: 0
                Layout.fillWidth: !block.compact
                Layout.maximumWidth: block.compact ? 140 : -1
                Text {
                    textFormat: Text.PlainText
                    objectName: "identity-name"
                    Layout.fillWidth: true
                    text: block.name
                    color: AppTheme.surfaces.textStrong
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "identity-account"
                    visible: !block.compact
                    Layout.fillWidth: true
                    text: Copy.t("account")
                    color: AppTheme.surfaces.textMuted
                    font: AppTheme.bodySmall
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }
}
