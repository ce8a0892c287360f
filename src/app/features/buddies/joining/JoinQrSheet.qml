import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// A join code as a QR code and a link, with its time left, copy, share and renew.
Rectangle {
    id: sheet
    objectName: "join-qr-sheet"
    property NavigatorRoute route: null
    required property JoinQrSheetState state

    color: AppTheme.colors.background
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    Component.onDestruction: state.closeSheet()
    Keys.onEscapePressed: if (route) route.dismiss()
    focus: true

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceM

        RowLayout {
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                objectName: "join-qr-title"
                Layout.fillWidth: true
                text: sheet.state.title
                font: AppTheme.titleLarge
                color: AppTheme.colors.text
                wrapMode: Text.WordWrap
            }
            PelarSheetCloseButton {
                objectName: "join-qr-close"
                route: sheet.route
            }
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: sheet.state.explanation
            font: AppTheme.bodyMedium
            color: AppTheme.surfaces.textMuted
            wrapMode: Text.WordWrap
        }
        Label {
            textFormat: Text.PlainText
            objectName: "join-qr-error"
            Layout.fillWidth: true
            visible: sheet.state.errorText !== ""
            text: sheet.state.errorText
            font: AppTheme.bodyMedium
            color: AppTheme.colors.error
            wrapMode: Text.WordWrap
        }
        BusyRing {
            objectName: "join-qr-busy"
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.state.busy && !sheet.state.hasCode
        }
        Rectangle {
            objectName: "join-qr-image"
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.state.hasCode
            implicitWidth: AppTheme.qrSize + 2 * AppTheme.spaceM
            implicitHeight: AppTheme.qrSize + 2 * AppTheme.spaceM
            radius: AppTheme.largeRadius
            color: AppTheme.qrPlate
            MfaQrImage {
                anchors.centerIn: parent
                width: AppTheme.qrSize
                height: AppTheme.qrSize
                visible: parent.visible
                text: sheet.state.url
                Accessible.role: Accessible.Graphic
                Accessible.name: sheet.state.title
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "join-qr-countdown"
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.state.hasCode
            text: sheet.state.countdown
            font: AppTheme.bodyMedium
            color: AppTheme.colors.text
        }
        TextEdit {
            textFormat: TextEdit.PlainText
            objectName: "join-qr-url"
            Layout.fillWidth: true
            visible: sheet.state.hasCode
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            activeFocusOnTab: true
            text: sheet.state.url
            font.family: "IBM Plex Mono"
            font.pixelSize: AppTheme.bodyMedium.pixelSize
            color: AppTheme.colors.text
            selectionColor: AppTheme.colors.primary
            selectedTextColor: AppTheme.colors.onPrimary
            wrapMode: TextEdit.WrapAnywhere
            horizontalAlignment: TextEdit.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            onSelectedTextChanged: if (selectedText !== "") sheet.state.linkSelected()
        }
        PelarText {
            objectName: "join-qr-withdraw-note"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.state.withdrawNote
            role: "caption"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            visible: sheet.state.hasCode
            spacing: AppTheme.spaceS
            PelarButton {
                objectName: "join-qr-copy"
                Layout.fillWidth: true
                variant: "tonal"
                text: Copy.t("tripShareCopy")
                enabled: !sheet.state.busy
                onClicked: sheet.state.copyLink()
            }
            PelarButton {
                objectName: "join-qr-share"
                Layout.fillWidth: true
                variant: "tonal"
                text: Copy.t("tripShareNative")
                enabled: !sheet.state.busy
                onClicked: sheet.state.shareLink()
            }
            PelarButton {
                objectName: "join-qr-refresh"
                Layout.fillWidth: true
                variant: "tonal"
                text: Copy.t("renew")
                enabled: !sheet.state.busy
                onClicked: sheet.state.renew()
            }
        }
    }
}
