import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The request sheet's content: who is asked, the hint, the e-mail channel and the code
// block (QR code, live code with its countdown, PIN, renewal). The join code for a person
// without an account follows once the join-code sheet exists.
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
    Component.onDestruction: requestState.closeSheet()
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
                    name: requestState.personName
                    bytes: requestState.personPhoto
                }
                Label {
                    width: header.width - avatar.width - header.spacing
                    anchors.verticalCenter: avatar.verticalCenter
                    text: requestState.title
                    font: AppTheme.titleLarge
                    color: AppTheme.colors.text
                    wrapMode: Text.WordWrap
                }
            }

            Label {
                Layout.fillWidth: true
                text: requestState.hint
                font: AppTheme.bodyMedium
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }

            Label {
                objectName: "validate-dive-error"
                Layout.fillWidth: true
                visible: requestState.errorText !== ""
                text: requestState.errorText
                font: AppTheme.bodyMedium
                color: AppTheme.colors.error
                wrapMode: Text.WordWrap
            }
            PelarButton {
                objectName: "validation-qr-retry"
                variant: "outlined"
                visible: requestState.codeFailed
                enabled: !requestState.busy
                text: Copy.t("retry")
                onClicked: requestState.retryCodeLoad()
            }

            PelarButton {
                objectName: "validation-send-email"
                Layout.fillWidth: true
                variant: "outlined"
                visible: requestState.emailButtonShown
                enabled: !requestState.busy
                text: "✉ " + requestState.emailButtonLabel
                onClicked: requestState.requestEmail()
            }

            BusyIndicator {
                objectName: "validate-dive-loading"
                Layout.alignment: Qt.AlignHCenter
                visible: requestState.loadingCode
                running: visible
            }

            ColumnLayout {
                objectName: "validation-code"
                Layout.fillWidth: true
                Layout.preferredWidth: column.width
                visible: requestState.codeShown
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
                        source: requestState.qrSource
                        smooth: false
                        Accessible.role: Accessible.Graphic
                        Accessible.name: requestState.qrLink
                    }
                }
                Label {
                    objectName: "validation-live-countdown"
                    Layout.alignment: Qt.AlignHCenter
                    text: requestState.liveCountdownText
                    font: AppTheme.bodyMedium
                    color: AppTheme.colors.text
                }
                Label {
                    objectName: "validation-email-countdown"
                    Layout.alignment: Qt.AlignHCenter
                    visible: requestState.emailCountdownText !== ""
                    text: requestState.emailCountdownText
                    font: AppTheme.bodySmall
                    color: AppTheme.surfaces.textMuted
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    visible: requestState.liveToken !== ""
                    TextEdit {
                        objectName: "validation-live-token"
                        text: requestState.liveToken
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
                        onClicked: requestState.copyLiveCode()
                    }
                }
                PelarButton {
                    objectName: "validation-show-pin"
                    Layout.alignment: Qt.AlignHCenter
                    variant: "text"
                    enabled: requestState.pin !== ""
                    text: requestState.pinShown ? Copy.t("hidePin") : Copy.t("showPin")
                    onClicked: requestState.togglePin()
                }
                TextEdit {
                    objectName: "validation-pin"
                    Layout.alignment: Qt.AlignHCenter
                    visible: requestState.pinShown && requestState.pin !== ""
                    text: requestState.pin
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
                    enabled: !requestState.busy
                    text: Copy.t("renewCode")
                    onClicked: requestState.renewCode()
                }
            }
        }
    }
}
