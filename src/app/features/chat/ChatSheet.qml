pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The chat with one linked buddy: the messages and the buddy's shares, what is being
// sent, the emoji panel and the input. Enter sends, Shift+Enter breaks the line, Escape
// closes.
FocusScope {
    id: sheet
    objectName: "chat-sheet"
    property NavigatorRoute route: null
    required property ChatSheetState state
    property bool menuOpen: false

    focus: true
    // Once the sheet is on screen, the input takes the keyboard.
    Timer {
        interval: 0
        running: true
        onTriggered: input.forceActiveFocus()
    }
    Keys.onEscapePressed: {
        if (menuOpen) menuOpen = false
        else if (route) route.dismiss()
    }
    Component.onDestruction: {
        state.keepInput(input.text)
        state.closeSheet()
    }

    function insertText(text) {
        const from = input.selectionStart
        const to = input.selectionEnd
        const valid = from >= 0 && to >= from && to <= input.length
        const at = valid ? from : input.length
        if (valid && to > from) input.remove(from, to)
        input.insert(at, text)
        input.cursorPosition = at + text.length
        input.forceActiveFocus()
    }
    function sendNow() {
        if (sheet.state.send(input.text)) input.clear()
        input.forceActiveFocus()
    }

    Connections {
        target: sheet.state
        function onScrollToEndTickChanged() { endTimer.restart() }
        function onCloseRequested() { if (sheet.route) sheet.route.close() }
    }
    // A few frames after a change, so the rows have their heights.
    Timer {
        id: endTimer
        interval: AppTheme.themeAnimationMs / 4
        repeat: false
        property int passes: 0
        onTriggered: {
            list.positionViewAtEnd()
            if (++passes < 4) restart()
            else passes = 0
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: AppTheme.spaceL
        spacing: AppTheme.spaceS

        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceM
            PersonAvatar {
                objectName: "chat-peer-avatar"
                name: sheet.state.peerName
                bytes: sheet.state.avatar
                radius: AppTheme.denseFieldHeight / 2
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PelarText {
                    objectName: "chat-peer-name"
                    Layout.fillWidth: true
                    text: sheet.state.peerName
                    role: "subtitle"
                    bold: true
                    elide: Text.ElideRight
                }
                PelarText {
                    objectName: "chat-subtitle"
                    Layout.fillWidth: true
                    text: Copy.t(sheet.state.hasThread ? "onlyYouTwoSee" : "sharedItemInChat")
                    role: "caption"
                    elide: Text.ElideRight
                }
            }
            PelarButton {
                objectName: "chat-menu"
                visible: sheet.state.hasThread
                variant: "text"
                lineIcon: "moreVert"
                text: ""
                Accessible.name: Copy.gen.navMore
                ToolTip.visible: hovered
                ToolTip.text: Copy.gen.navMore
                onClicked: sheet.menuOpen = !sheet.menuOpen
            }
            PelarSheetCloseButton {
                objectName: "chat-close"
                route: sheet.route
            }
        }

        ColumnLayout {
            objectName: "chat-menu-entries"
            Layout.alignment: Qt.AlignRight
            visible: sheet.menuOpen && sheet.state.hasThread
            spacing: 0
            PelarButton {
                objectName: "chat-revoke"
                visible: sheet.state.canRevoke
                // Pressed while the thread still loads it would do nothing.
                enabled: !sheet.state.busy
                Layout.fillWidth: true
                Layout.preferredHeight: AppTheme.touchTarget
                variant: "text"
                text: Copy.t("revoke")
                onClicked: {
                    sheet.menuOpen = false
                    sheet.state.revokeShares()
                }
            }
            PelarButton {
                objectName: "chat-unlink"
                enabled: !sheet.state.busy
                Layout.fillWidth: true
                Layout.preferredHeight: AppTheme.touchTarget
                variant: "text"
                text: Copy.t("unlink")
                onClicked: {
                    sheet.menuOpen = false
                    sheet.state.unlink()
                }
            }
        }

        PelarText {
            objectName: "chat-error"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.state.errorText
            color: AppTheme.colors.error
            wrapMode: Text.Wrap
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyRing {
                objectName: "chat-busy"
                anchors.centerIn: parent
                visible: sheet.state.showsSpinner
                running: visible
            }
            PelarText {
                objectName: "chat-empty"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: !sheet.state.showsSpinner && list.count === 0
                text: Copy.t(sheet.state.hasThread ? "noMessages" : "noOpenShares")
                role: "muted"
                wrapMode: Text.Wrap
            }
            ListView {
                id: list
                objectName: "chat-messages"
                anchors.fill: parent
                visible: count > 0
                clip: true
                spacing: AppTheme.spaceS
                model: sheet.state.thread
                boundsBehavior: Flickable.StopAtBounds
                onContentYChanged: sheet.state.setDistanceFromEnd(Math.max(0, contentHeight - height - contentY))
                ScrollBar.vertical: ScrollBar {}
                delegate: ChatThreadRow {
                    width: ListView.view.width
                    state: sheet.state
                }
            }
        }

        ChatEmojiPanel {
            objectName: "chat-emoji-panel-box"
            Layout.fillWidth: true
            visible: sheet.state.hasThread && sheet.state.emojiOpen
            state: sheet.state
            onPicked: text => sheet.insertText(text)
        }

        RowLayout {
            Layout.fillWidth: true
            visible: sheet.state.hasThread
            spacing: AppTheme.spaceS
            PelarButton {
                objectName: "chat-emoji"
                variant: "text"
                lineIcon: sheet.state.emojiOpen ? "keyboard" : "smile"
                text: ""
                Accessible.name: Copy.t("emoji")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("emoji")
                onClicked: sheet.state.emojiOpen = !sheet.state.emojiOpen
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.maximumHeight: 4 * AppTheme.denseFieldHeight
                TextArea {
                    id: input
                    textFormat: TextEdit.PlainText
                    objectName: "chat-input"
                    focus: true
                    wrapMode: TextEdit.Wrap
                    placeholderText: Copy.t("messageOrEmoji")
                    placeholderTextColor: AppTheme.colors.inputHint
                    text: sheet.state.initialInput
                    font: AppTheme.bodyLarge
                    color: AppTheme.colors.text
                    selectionColor: AppTheme.surfaces.accent
                    selectedTextColor: AppTheme.colors.onPrimary
                    Accessible.name: Copy.t("messageOrEmoji")
                    background: Rectangle {
                        radius: AppTheme.controlRadius
                        color: AppTheme.colors.background
                        border.width: input.activeFocus ? AppTheme.focusRing : AppTheme.hairline
                        border.color: input.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
                    }
                    Keys.onReturnPressed: event => {
                        if (event.modifiers & Qt.ShiftModifier) {
                            event.accepted = false
                            return
                        }
                        sheet.sendNow()
                        event.accepted = true
                    }
                    Keys.onEnterPressed: event => {
                        if (event.modifiers & Qt.ShiftModifier) {
                            event.accepted = false
                            return
                        }
                        sheet.sendNow()
                        event.accepted = true
                    }
                    Keys.onTabPressed: event => {
                        nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        event.accepted = true
                    }
                    onPressed: endTimer.restart()
                }
            }
            PelarButton {
                objectName: "chat-send"
                variant: "text"
                lineIcon: "send"
                text: ""
                Accessible.name: Copy.t("send")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("send")
                onClicked: sheet.sendNow()
            }
        }
    }
}
