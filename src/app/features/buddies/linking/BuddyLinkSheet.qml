import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Links one buddy card to the person's account: a join code to show, or an invitation by
// e-mail.
Rectangle {
    id: sheet
    objectName: "buddy-link-sheet"
    property NavigatorRoute route: null
    required property BuddyLinkSheetState state

    color: AppTheme.colors.background
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    Component.onDestruction: state.closeSheet()
    Keys.onEscapePressed: if (route) route.dismiss()
    Connections {
        target: sheet.state
        function onSent() { if (sheet.route) sheet.route.close(true) }
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceM
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceM
            PersonAvatar { name: sheet.state.buddyName; radius: 20 }
            PelarText {
                Layout.fillWidth: true
                text: sheet.state.title
                role: "display"
                color: AppTheme.surfaces.textStrong
                wrapMode: Text.Wrap
            }
            PelarSheetCloseButton {
                objectName: "buddy-link-close"
                handled: true
                onPressedClose: if (sheet.route) sheet.route.close(sheet.state.closeResult())
            }
        }
        PelarText {
            Layout.fillWidth: true
            text: sheet.state.body
            wrapMode: Text.Wrap
        }
        PelarButton {
            objectName: "buddy-link-qr"
            lineIcon: "qr"
            text: Copy.t("buddyLinkShowQr")
            enabled: !sheet.state.busy
            onClicked: sheet.state.showQr()
        }
        PelarTextField {
            objectName: "buddy-link-email"
            Layout.fillWidth: true
            focus: true
            label: Copy.t("accountEmail")
            placeholderText: label
            Accessible.name: Copy.t("accountEmail")
            inputMethodHints: Qt.ImhEmailCharactersOnly
            text: sheet.state.email
            onTextEdited: sheet.state.email = text
            onAccepted: sheet.state.sendInvite()
        }
        PelarButton {
            objectName: "buddy-link-send"
            text: Copy.t("buddyLinkSendEmail")
            enabled: !sheet.state.busy
            onClicked: sheet.state.sendInvite()
        }
        PelarText {
            objectName: "buddy-link-error"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.state.errorText
            color: AppTheme.colors.error
            wrapMode: Text.Wrap
        }
    }
}
