pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// How members come into the group: linked buddies invited, or the group's join code
// shown. Closes with "buddy" or "qr", or with nothing on Escape.
FocusScope {
    id: sheet
    objectName: "group-add-sheet"
    property NavigatorRoute route: null
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: buddyChoice.forceActiveFocus()

    // One way in: a symbol, its name in bold and a line saying what it does.
    component Choice: PelarItemDelegate {
        id: choice
        property string glyph: ""
        property string title: ""
        property string hint: ""

        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: title
        Accessible.description: hint
        padding: AppTheme.spaceM
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        background: Rectangle {
            radius: AppTheme.controlRadius
            color: choice.down ? AppTheme.surfaces.panelFill : AppTheme.surfaces.chipFill
            opacity: choice.hovered || choice.visualFocus || choice.down ? 1 : 0
            border.width: choice.visualFocus ? AppTheme.hairline : 0
            border.color: AppTheme.surfaces.accent
        }
        contentItem: RowLayout {
            spacing: AppTheme.spaceM
            LineIcon {
                name: choice.glyph
                size: AppTheme.iconLarge
                color: AppTheme.surfaces.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PelarText {
                    Layout.fillWidth: true
                    text: choice.title
                    role: "strong"
                    bold: true
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
                PelarText {
                    Layout.fillWidth: true
                    text: choice.hint
                    role: "caption"
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }
        }
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "group-add-panel"
        ColumnLayout {
            id: column
            x: AppTheme.spaceXl
            y: AppTheme.spaceXl
            width: sheet.width - 2 * AppTheme.spaceXl
            spacing: AppTheme.spaceM
            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarText {
                    objectName: "group-add-title"
                    Layout.fillWidth: true
                    text: Copy.t("groupAddMembers")
                    role: "display"
                    wrapMode: Text.Wrap
                }
                PelarSheetCloseButton {
                    objectName: "group-add-close"
                    route: sheet.route
                }
            }
            Choice {
                id: buddyChoice
                objectName: "group-add-buddy"
                glyph: "addPerson"
                title: Copy.t("groupAddBuddy")
                hint: Copy.t("groupAddBuddyHint")
                onClicked: if (sheet.route) sheet.route.close("buddy")
            }
            Choice {
                objectName: "group-add-qr"
                glyph: "qr"
                title: Copy.t("groupAddQr")
                hint: Copy.t("groupAddQrHint")
                onClicked: if (sheet.route) sheet.route.close("qr")
            }
        }
    }
}
