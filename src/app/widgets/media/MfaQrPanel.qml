import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The material of a two-factor setup: the QR code on a white plate and, when there is
// one, the key for typing it in by hand.
ColumnLayout {
    id: panel
    property string qrPng: ""
    property string otpauthUrl: ""
    property string secret: ""
    // Off while the panel is hidden, so a hidden code does not hold the brightness.
    property bool active: true
    property bool expanded: false

    spacing: 0

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: Copy.t("mfaQrCaption")
        font: AppTheme.bodySmall
        color: AppTheme.surfaces.textStrong
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Item { implicitHeight: 12 }
    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 196 + 24
        implicitHeight: 196 + 24
        radius: 16
        color: "white"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.08)
        MfaQrImage {
            id: image
            objectName: "mfa-qr"
            anchors.centerIn: parent
            width: 196
            height: 196
            visible: panel.active && panel.visible && mode !== "placeholder"
            qrPng: panel.qrPng
            text: panel.otpauthUrl
            Accessible.role: Accessible.Graphic
            Accessible.name: Copy.t("mfaQrCaption")
        }
        Text {
            objectName: "mfa-qr-placeholder"
            anchors.centerIn: parent
            visible: image.mode === "placeholder"
            text: "\u25A6"
            font.family: "DejaVu Sans"
            font.pixelSize: 72
            color: Qt.rgba(0, 0, 0, 0.54)
        }
    }
    PelarItemDelegate {
        objectName: "mfa-secret-manual"
        visible: panel.secret.length > 0
        Layout.fillWidth: true
        leftPadding: 0
        rightPadding: 0
        focusPolicy: Qt.StrongFocus
        Accessible.name: Copy.t("mfaEnterKeyManually")
        onClicked: panel.expanded = !panel.expanded
        Keys.onReturnPressed: clicked()
        contentItem: RowLayout {
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Copy.t("mfaEnterKeyManually")
                font.family: AppTheme.fontFamily
                font.pixelSize: 13
                color: AppTheme.surfaces.textStrong
            }
            Text {
                textFormat: Text.PlainText
                text: panel.expanded ? "\u25B4" : "\u25BE"
                font.family: "DejaVu Sans"
                color: AppTheme.surfaces.textStrong
            }
        }
        background: Rectangle {
            color: parent.visualFocus ? AppTheme.surfaces.chipFill : "transparent"
            radius: AppTheme.controlRadius
        }
    }
    TextEdit {
        textFormat: TextEdit.PlainText
        objectName: "mfa-secret-value"
        visible: panel.secret.length > 0 && panel.expanded
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        activeFocusOnTab: true
        text: panel.secret
        font.family: "IBM Plex Mono"
        font.pixelSize: 12
        color: AppTheme.surfaces.textStrong
        wrapMode: TextEdit.WrapAnywhere
        Keys.onPressed: (event) => { if (event.matches(StandardKey.Copy)) { copy(); event.accepted = true } }
    }
}
