pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One discussion: its text, the reactions, the lock for an admin, the comments and the
// field for a new one. Closes once an action went through, so the page reloads.
FocusScope {
    id: sheet
    objectName: "group-thread-sheet"
    property NavigatorRoute route: null
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    required property GroupThreadSheetState state

    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: {
        if (sheet.state.canComment) commentField.forceActiveFocus()
        else closeButton.forceActiveFocus()
    }
    Connections {
        target: sheet.state
        function onChanged() { if (sheet.route) sheet.route.close(true) }
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "group-thread-panel"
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
                // Anchored rather than laid out in a row: in a row beside the wrapping
                // title the button was placed at another row's height, out of sight.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: Math.max(threadTitle.implicitHeight, closeButton.implicitHeight)
                    PelarText {
                        id: threadTitle
                        objectName: "group-thread-title"
                        anchors { left: parent.left; right: closeButton.left; rightMargin: AppTheme.spaceS
                                  verticalCenter: parent.verticalCenter }
                        text: sheet.state.title
                        role: "display"
                        wrapMode: Text.Wrap
                    }
                    PelarSheetCloseButton {
                        id: closeButton
                        anchors { right: parent.right; top: parent.top }
                        route: sheet.route
                    }
                }
                PelarText {
                    objectName: "group-thread-locked"
                    visible: sheet.state.locked
                    text: Copy.t("errGroupPostLocked")
                    role: "muted"
                }
                PelarText { Layout.fillWidth: true; text: sheet.state.body; wrapMode: Text.Wrap }
                Flow {
                    visible: sheet.state.canReact || sheet.state.locked
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceXs
                    Repeater {
                        model: [
                            { kind: "heart", symbol: "❤", count: sheet.state.heartCount },
                            { kind: "thumb", symbol: "👍", count: sheet.state.thumbCount },
                            { kind: "wow", symbol: "😮", count: sheet.state.wowCount }
                        ]
                        delegate: SatelliteChip {
                            id: chip
                            required property var modelData
                            objectName: "group-thread-react-" + chip.modelData.kind
                            grouped: true
                            enabled: sheet.state.canReact && !sheet.state.busy
                            selected: sheet.state.reaction === chip.modelData.kind
                            label: chip.modelData.symbol + " " + chip.modelData.count
                            onTapped: sheet.state.react(chip.modelData.kind)
                        }
                    }
                }
                PelarButton {
                    objectName: "group-thread-lock"
                    visible: sheet.state.canLock
                    enabled: !sheet.state.busy
                    variant: "text"
                    lineIcon: "lock"
                    text: Copy.t(sheet.state.locked ? "groupUnlockDiscussion" : "groupLockDiscussion")
                    onClicked: sheet.state.toggleLock()
                }
                Repeater {
                    model: sheet.state.comments
                    delegate: RowLayout {
                        id: comment
                        required property string key
                        required property string commentId
                        required property string author
                        required property string body
                        required property bool canDelete
                        objectName: key
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            PelarText { text: comment.author; role: "captionStrong" }
                            PelarText { Layout.fillWidth: true; text: comment.body; wrapMode: Text.Wrap }
                        }
                        PelarButton {
                            objectName: "group-comment-delete-" + comment.commentId
                            visible: comment.canDelete
                            enabled: !sheet.state.busy
                            variant: "text"
                            lineIcon: "delete"
                            text: ""
                            Accessible.name: Copy.t("delete")
                            onClicked: sheet.state.deleteComment(comment.commentId)
                        }
                    }
                }
                RowLayout {
                    visible: sheet.state.canComment
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    PelarTextField {
                        id: commentField
                        objectName: "group-comment-field"
                        Layout.fillWidth: true
                        label: Copy.t("chat")
                        placeholderText: label
                        Accessible.name: label
                        maximumLength: 4000
                        text: sheet.state.draft
                        onTextEdited: sheet.state.draft = text
                        Keys.onReturnPressed: sheet.state.send()
                    }
                    PelarButton {
                        objectName: "group-comment-send"
                        enabled: !sheet.state.busy
                        text: Copy.t("save")
                        onClicked: sheet.state.send()
                    }
                }
            }
        }
    }
}
