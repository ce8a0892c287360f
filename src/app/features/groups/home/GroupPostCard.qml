pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One news item or discussion: title, author and time, text, and for discussions the
// last reply, the figures and the reactions; for news its link.
Rectangle {
    id: card
    required property GroupHomePageState homeState
    required property string key
    required property string postId
    required property string title
    required property string meta
    required property string body
    required property string lastText
    required property string lastWhen
    required property string link
    required property string heart
    required property string thumb
    required property string wow
    required property string comments
    required property string reaction
    required property bool canManage
    required property bool canReact
    required property bool discussion
    required property var cover
    required property bool hasCover

    objectName: key
    implicitHeight: header.height + column.implicitHeight + AppTheme.spaceM
    radius: AppTheme.mediumRadius
    color: AppTheme.colors.surface
    border.width: activeFocus ? AppTheme.focusRing : AppTheme.hairline
    border.color: activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
    clip: true
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: card.homeState.openPost(card.postId)
    Keys.onReturnPressed: card.homeState.openPost(card.postId)
    Keys.onSpacePressed: card.homeState.openPost(card.postId)

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.homeState.openPost(card.postId)
    }

    GroupCardHeader {
        id: header
        width: parent.width
        coverKey: "group-post-cover-" + card.postId
        cover: card.cover
        hasCover: card.hasCover
        GroupRoundButton {
            objectName: "group-post-edit-" + card.postId
            visible: card.canManage
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: AppTheme.spaceS
            glyph: "edit"
            tip: Copy.t("edit")
            onClicked: card.homeState.editPost(card.postId)
        }
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: header.height
        width: card.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceXs
        PelarText { Layout.fillWidth: true; text: card.title; role: "subtitle"; wrapMode: Text.Wrap }
        PelarText { Layout.fillWidth: true; text: card.meta; role: "caption"; elide: Text.ElideRight }
        PelarText {
            Layout.fillWidth: true
            visible: card.body !== ""
            text: card.body
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Rectangle {
            objectName: "group-post-last-" + card.postId
            visible: card.discussion && card.lastText !== ""
            Layout.fillWidth: true
            implicitHeight: lastColumn.implicitHeight + 2 * AppTheme.spaceS
            color: AppTheme.accentTint
            radius: AppTheme.smallRadius
            Rectangle { width: AppTheme.focusRing; height: parent.height; color: AppTheme.surfaces.accent }
            Column {
                id: lastColumn
                x: AppTheme.spaceM
                y: AppTheme.spaceS
                width: parent.width - 2 * AppTheme.spaceM
                PelarText { width: parent.width; text: card.lastText; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                PelarText { width: parent.width; visible: card.lastWhen !== ""; text: card.lastWhen; role: "caption" }
            }
        }
        PelarText {
            objectName: "group-post-stats-" + card.postId
            visible: card.discussion
            text: "❤ " + card.heart + "   👍 " + card.thumb + "   😮 " + card.wow + "   💬 " + card.comments
            role: "muted"
        }
        PelarButton {
            objectName: "group-post-open-url-" + card.postId
            visible: !card.discussion && card.link !== ""
            variant: "tonal"
            lineIcon: "view"
            text: Copy.t("groupOpenUrl") + " · " + card.link
            onClicked: card.homeState.openLink(card.postId)
        }
        Flow {
            visible: card.canReact
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs
            Repeater {
                model: [
                    { kind: "heart", symbol: "❤", count: card.heart },
                    { kind: "thumb", symbol: "👍", count: card.thumb },
                    { kind: "wow", symbol: "😮", count: card.wow }
                ]
                delegate: SatelliteChip {
                    id: chip
                    required property var modelData
                    objectName: "group-post-react-" + chip.modelData.kind + "-" + card.postId
                    grouped: true
                    selected: card.reaction === chip.modelData.kind
                    label: chip.modelData.symbol + " " + chip.modelData.count
                    onTapped: card.homeState.react(card.postId, chip.modelData.kind)
                }
            }
        }
    }
}
