import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Writes or edits a news item or a discussion with its picture; closes with the draft.
FocusScope {
    id: sheet
    objectName: "group-post-sheet"
    property NavigatorRoute route: null
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    required property GroupPostSheetState state

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: titleField.forceActiveFocus()

    function save() {
        if (sheet.state.canSave && sheet.route) sheet.route.close(sheet.state.draft())
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "group-post-panel"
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
                PelarText { Layout.fillWidth: true; text: sheet.state.heading; role: "display"; wrapMode: Text.Wrap }
                GroupCoverBanner {
                    objectName: "group-post-photo"
                    Layout.fillWidth: true
                    choice: sheet.state.cover
                    caption: Copy.t("groupPostPhoto")
                }
                PelarText { role: "fieldLabel"; text: Copy.t("groupName") }
                PelarTextField {
                    id: titleField
                    objectName: "group-post-title"
                    Layout.fillWidth: true
                    label: Copy.t("groupName")
                    Accessible.name: label
                    maximumLength: 200
                    text: sheet.state.title
                    onTextEdited: sheet.state.title = text
                    Keys.onReturnPressed: bodyField.forceActiveFocus()
                }
                PelarText { role: "fieldLabel"; text: Copy.t("groupAbout") }
                GroupTextArea {
                    id: bodyField
                    objectName: "group-post-body"
                    Layout.fillWidth: true
                    Layout.preferredHeight: AppTheme.fieldHeight * 3
                    label: Copy.t("groupAbout")
                    floatingLabel: false
                    text: sheet.state.body
                    onEdited: text => sheet.state.body = text
                }
                PelarText { visible: sheet.state.news; role: "fieldLabel"; text: Copy.t("groupNewsUrl") }
                PelarTextField {
                    objectName: "group-post-url"
                    visible: sheet.state.news
                    Layout.fillWidth: true
                    label: Copy.t("groupNewsUrl")
                    Accessible.name: label
                    maximumLength: 2000
                    inputMethodHints: Qt.ImhUrlCharactersOnly
                    text: sheet.state.link
                    onTextEdited: sheet.state.link = text
                    Keys.onReturnPressed: sheet.save()
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    PelarButton {
                        objectName: "group-post-cancel"
                        variant: "text"
                        text: Copy.t("cancel")
                        onClicked: if (sheet.route) sheet.route.dismiss()
                    }
                    PelarButton {
                        objectName: "group-post-save"
                        text: Copy.t("save")
                        onClicked: sheet.save()
                    }
                }
            }
        }
    }
}
