import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The request sheet's content: who is asked, the hint, the e-mail and join-code channels
// and the code block (QR code, live code with its countdown, PIN, renewal).
Rectangle {
    id: sheet
    objectName: "validate-dive-sheet"
    required property ValidateDiveSheetState requestState
    signal closeRequested()
    signal joinCodeRequested()
    // A short message for the sheet's snack bar.
    signal message(string text)

    color: AppTheme.colors.background
    Rectangle {
        // The sheet fill is translucent; the base keeps it readable over anything.
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    Component.onCompleted: requestState.start()
    Component.onDestruction: requestState.closeSheet()
    Keys.onEscapePressed: closeRequested()
    Connections {
        target: sheet.requestState
        function onSnack(text) { sheet.message(text) }
    }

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
                Rectangle {
                    id: avatar
                    objectName: "validate-dive-buddy-avatar"
                    width: 40
                    height: 40
                    radius: 20
                    color: AppTheme.surfaces.chipFill
                    Text {
                        anchors.centerIn: parent
                        text: requestState.personName.length > 0 ? requestState.personName.charAt(0).toUpperCase() : "?"
                        font: AppTheme.titleMedium
                        color: AppTheme.colors.text
                    }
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
            Button {
                objectName: "validation-qr-retry"
                visible: requestState.codeFailed
                enabled: !requestState.busy
                text: Copy.t("retry")
                onClicked: requestState.retryCodeLoad()
            }

            Button {
                objectName: "validation-send-email"
                Layout.fillWidth: true
                visible: requestState.emailButtonShown
                enabled: !requestState.busy
                flat: true
                palette.buttonText: AppTheme.colors.textButton
                text: "✉ " + requestState.emailButtonLabel
                onClicked: requestState.requestEmail()
            }

            Label {
                Layout.fillWidth: true
                text: Copy.t("noAccountScan")
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }
            Button {
                objectName: "validate-join-qr"
                enabled: !requestState.busy
                highlighted: true
                text: Copy.t("showScan")
                onClicked: sheet.joinCodeRequested()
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
                    Button {
                        objectName: "validation-copy-token"
                        flat: true
                        palette.buttonText: AppTheme.colors.textButton
                        text: Copy.t("copyLiveCode")
                        onClicked: requestState.copyLiveCode()
                    }
                }
                Button {
                    objectName: "validation-show-pin"
                    Layout.alignment: Qt.AlignHCenter
                    flat: true
                    palette.buttonText: AppTheme.colors.textButton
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
                Button {
                    objectName: "validation-refresh"
                    Layout.alignment: Qt.AlignHCenter
                    highlighted: true
                    enabled: !requestState.busy
                    text: Copy.t("renewCode")
                    onClicked: requestState.renewCode()
                }
            }
        }
    }
}
