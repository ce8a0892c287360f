import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The request sheet's content: who is asked, the hint, the e-mail channel, the join code
// for a person without an account and the code block (QR code, live code with its
// countdown, PIN, renewal).
Rectangle {
    id: sheet
    objectName: "validate-dive-sheet"
    required property ValidateDiveSheetState requestState
    signal closeRequested()

    color: AppTheme.colors.background
    Rectangle {
        // The sheet fill is translucent; the base keeps it readable over anything.
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    Component.onDestruction: sheet.requestState.closeSheet()
    Keys.onEscapePressed: closeRequested()

    PelarFlickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: scroller.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM

            Row {
                id: header
                Layout.fillWidth: true
                spacing: AppTheme.spaceM
                PersonAvatar {
                    id: avatar
                    objectName: "validate-dive-buddy-avatar"
                    radius: 20
                    name: sheet.requestState.personName
                    bytes: sheet.requestState.personPhoto
                }
                Label {
                    textFormat: Text.PlainText
                    width: header.width - avatar.width - header.spacing
                    anchors.verticalCenter: avatar.verticalCenter
                    text: sheet.requestState.title
                    font: AppTheme.titleLarge
                    color: AppTheme.colors.text
                    wrapMode: Text.WordWrap
                }
            }

            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: sheet.requestState.hint
                font: AppTheme.bodyMedium
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }

            Label {
                textFormat: Text.PlainText
                objectName: "validate-dive-error"
                Layout.fillWidth: true
                visible: sheet.requestState.errorText !== ""
                text: sheet.requestState.errorText
                font: AppTheme.bodyMedium
                color: AppTheme.colors.error
                wrapMode: Text.WordWrap
            }
            PelarButton {
                objectName: "validation-qr-retry"
                variant: "outlined"
                visible: sheet.requestState.codeFailed
                enabled: !sheet.requestState.busy
                text: Copy.t("retry")
                onClicked: sheet.requestState.retryCodeLoad()
            }

            PelarButton {
                objectName: "validation-send-email"
                Layout.fillWidth: true
                variant: "outlined"
                visible: sheet.requestState.emailButtonShown
                enabled: !sheet.requestState.busy
                text: "✉ " + sheet.requestState.emailButtonLabel
                onClicked: sheet.requestState.requestEmail()
            }

            Label {
                textFormat: Text.PlainText
                objectName: "validate-join-qr-hint"
                Layout.fillWidth: true
                visible: sheet.requestState.joinCodeOffered
                text: Copy.t("noAccountScan")
                font: AppTheme.bodyMedium
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }
            PelarButton {
                objectName: "validate-join-qr"
                Layout.fillWidth: true
                visible: sheet.requestState.joinCodeOffered
                enabled: !sheet.requestState.busy
                lineIcon: "qr"
                text: Copy.t("showScan")
                onClicked: sheet.requestState.showJoinCode()
            }

            BusyIndicator {
                objectName: "validate-dive-loading"
                Layout.alignment: Qt.AlignHCenter
                visible: sheet.requestState.loadingCode
                running: visible
            }

            ColumnLayout {
                objectName: "validation-code"
                Layout.fillWidth: true
                Layout.preferredWidth: column.width
                visible: sheet.requestState.codeShown
                spacing: AppTheme.spaceS

                Rectangle {
                    objectName: "validation-qr"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 248 + 2 * AppTheme.spaceM
                    implicitHeight: implicitWidth
                    radius: AppTheme.controlRadius
                    // A QR code is read dark on white, in either appearance.
                    color: "white"
                    Image {
                        anchors.centerIn: parent
                        width: 248
                        height: 248
                        source: sheet.requestState.qrSource
                        smooth: false
                        Accessible.role: Accessible.Graphic
                        Accessible.name: sheet.requestState.qrLink
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "validation-live-countdown"
                    Layout.alignment: Qt.AlignHCenter
                    text: sheet.requestState.liveCountdownText
                    font: AppTheme.bodyMedium
                    color: AppTheme.colors.text
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "validation-email-countdown"
                    Layout.alignment: Qt.AlignHCenter
                    visible: sheet.requestState.emailCountdownText !== ""
                    text: sheet.requestState.emailCountdownText
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    visible: sheet.requestState.liveToken !== ""
                    TextEdit {
                        textFormat: TextEdit.PlainText
                        objectName: "validation-live-token"
                        text: sheet.requestState.liveToken
                        readOnly: true
                        selectByMouse: true
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.titleMedium.pixelSize
                        color: AppTheme.colors.text
                    }
                    PelarButton {
                        objectName: "validation-copy-token"
                        variant: "text"
                        text: Copy.t("copyLiveCode")
                        onClicked: sheet.requestState.copyLiveCode()
                    }
                }
                PelarButton {
                    objectName: "validation-show-pin"
                    Layout.alignment: Qt.AlignHCenter
                    variant: "text"
                    enabled: sheet.requestState.pin !== ""
                    text: sheet.requestState.pinShown ? Copy.t("hidePin") : Copy.t("showPin")
                    onClicked: sheet.requestState.togglePin()
                }
                TextEdit {
                    textFormat: TextEdit.PlainText
                    objectName: "validation-pin"
                    Layout.alignment: Qt.AlignHCenter
                    visible: sheet.requestState.pinShown && sheet.requestState.pin !== ""
                    text: sheet.requestState.pin
                    readOnly: true
                    selectByMouse: true
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.headlineMedium.pixelSize
                    font.letterSpacing: 8
                    color: AppTheme.colors.text
                }
                PelarButton {
                    objectName: "validation-refresh"
                    Layout.alignment: Qt.AlignHCenter
                    variant: "filled"
                    enabled: !sheet.requestState.busy
                    text: Copy.t("renewCode")
                    onClicked: sheet.requestState.renewCode()
                }
            }
        }
    }
}
