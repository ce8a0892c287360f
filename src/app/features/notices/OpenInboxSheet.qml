pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The inbox: signing requests, dive adopts and unread notices, then the last ones read.
Rectangle {
    id: sheet
    objectName: "open-inbox-sheet"
    property NavigatorRoute route: null
    required property OpenInboxState state

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    focus: true
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onDestruction: state.closeSheet()

    Connections {
        target: sheet.state
        function onCloseRequested() { if (sheet.route) sheet.route.close() }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }

    PelarFlickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL
        clip: true

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: sheet.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarText {
                    Layout.fillWidth: true
                    text: Copy.t("openInbox")
                    role: "display"
                    weight: Font.ExtraBold
                    color: AppTheme.surfaces.textStrong
                }
                PelarButton {
                    objectName: "open-inbox-clear-all"
                    visible: sheet.state.clearable
                    enabled: !sheet.state.busy
                    variant: "text"
                    text: Copy.t("inboxClearAll")
                    onClicked: sheet.state.clearAll()
                }
                PelarSheetCloseButton {
                    objectName: "open-inbox-close"
                    route: sheet.route
                }
            }
            PelarText {
                objectName: "open-inbox-message"
                Layout.fillWidth: true
                visible: text !== ""
                text: sheet.state.message
                role: "strong"
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "open-inbox-busy"
                Layout.fillWidth: true
                visible: sheet.state.busy
                implicitHeight: AppTheme.hairline * 2
                color: ChatLook.accent
            }
            PelarText {
                objectName: "open-inbox-empty"
                Layout.fillWidth: true
                visible: sheet.state.empty
                text: Copy.t("openInboxEmpty")
                role: "muted"
                wrapMode: Text.Wrap
            }
            Repeater {
                model: sheet.state.validations
                OpenInboxTile {
                    Layout.fillWidth: true
                    state: sheet.state
                    section: "validation"
                }
            }
            Repeater {
                model: sheet.state.adopts
                OpenInboxTile {
                    Layout.fillWidth: true
                    state: sheet.state
                    section: "adopt"
                }
            }
            Repeater {
                model: sheet.state.notices
                OpenInboxTile {
                    Layout.fillWidth: true
                    state: sheet.state
                    section: "notice"
                }
            }
            PelarText {
                objectName: "open-inbox-earlier"
                Layout.fillWidth: true
                visible: sheet.state.earlier.count > 0
                text: Copy.t("inboxEarlier")
                role: "muted"
                bold: true
            }
            Repeater {
                model: sheet.state.earlier
                OpenInboxTile {
                    Layout.fillWidth: true
                    state: sheet.state
                    section: "earlier"
                }
            }
        }
    }
}
