pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Creates a group or changes its name, tagline and visibility; in edit mode it also
// deletes the group.
FocusScope {
    id: sheet
    objectName: state.creating ? "create-group-sheet" : "edit-group-sheet"
    property NavigatorRoute route: null
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    required property GroupEditSheetState state

    Keys.onEscapePressed: if (route && !state.busy) route.dismiss()
    Component.onCompleted: nameField.forceActiveFocus()
    Connections {
        target: sheet.state
        function onFinished(outcome) {
            if (sheet.route) sheet.route.close(outcome === "deleted" ? "group-deleted" : "")
        }
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "group-edit-sheet"
        PelarFlickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
            ColumnLayout {
                id: column
                x: AppTheme.spaceXl
                y: AppTheme.spaceXl
                width: scroller.width - 2 * AppTheme.spaceXl
                spacing: AppTheme.spaceM
                RowLayout {
                    Layout.fillWidth: true
                    PelarSheetCloseButton {
                        objectName: "group-edit-close"
                        onClicked: if (sheet.route) sheet.route.dismiss()
                    }
                    PelarText {
                        Layout.fillWidth: true
                        text: Copy.t(sheet.state.creating ? "groupCreate" : "save")
                        role: "display"
                    }
                }
                PelarText { role: "fieldLabel"; text: Copy.t("groupName") }
                PelarTextField {
                    id: nameField
                    objectName: "group-name"
                    Layout.fillWidth: true
                    label: Copy.t("groupName")
                    Accessible.name: label
                    maximumLength: 80
                    text: sheet.state.name
                    onTextEdited: sheet.state.name = text
                    Keys.onReturnPressed: sheet.state.save()
                }
                PelarText { role: "fieldLabel"; text: Copy.t("groupsSub") }
                PelarTextField {
                    objectName: "group-tagline"
                    Layout.fillWidth: true
                    label: Copy.t("groupsSub")
                    Accessible.name: label
                    maximumLength: 200
                    text: sheet.state.tagline
                    onTextEdited: sheet.state.tagline = text
                    Keys.onReturnPressed: sheet.state.save()
                }
                Row {
                    spacing: AppTheme.spaceXs
                    Repeater {
                        model: [
                            { value: "private", label: "groupPrivate", icon: "lock" },
                            { value: "public", label: "groupPublic", icon: "globe" }
                        ]
                        delegate: SatelliteChip {
                            id: choice
                            required property var modelData
                            objectName: "group-visibility-" + choice.modelData.value
                            grouped: true
                            iconName: choice.modelData.icon
                            selected: sheet.state.visibility === choice.modelData.value
                            label: Copy.t(choice.modelData.label)
                            onTapped: sheet.state.visibility = choice.modelData.value
                        }
                    }
                }
                PelarText {
                    visible: sheet.state.creating && sheet.state.buddies.count > 0
                    Layout.fillWidth: true
                    text: Copy.t("groupInviteLinkedOnly")
                    role: "caption"
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: sheet.state.buddies
                    delegate: PelarCheckBox {
                        id: buddy
                        required property string key
                        required property string userId
                        required property string name
                        required property bool picked
                        objectName: key
                        Layout.fillWidth: true
                        text: buddy.name
                        checked: buddy.picked
                        onToggled: sheet.state.toggleBuddy(buddy.userId)
                    }
                }
                InlineError {
                    Layout.fillWidth: true
                    objectName: "group-edit-error"
                    text: sheet.state.errorText
                }
                RowLayout {
                    Layout.fillWidth: true
                    PelarButton {
                        objectName: "group-delete"
                        visible: !sheet.state.creating && sheet.state.canDelete
                        enabled: !sheet.state.busy
                        variant: "text"
                        lineIcon: "delete"
                        ink: AppTheme.colors.error
                        text: Copy.t("groupDelete")
                        onClicked: sheet.state.deleteGroup()
                    }
                    Item { Layout.fillWidth: true }
                    PelarButton {
                        objectName: "group-save"
                        enabled: !sheet.state.busy
                        text: Copy.t(sheet.state.creating ? "groupCreate" : "save")
                        onClicked: sheet.state.save()
                    }
                }
            }
        }
    }
}
