pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// One event: its cover, title, time and place, the answers so far, and the viewer's
// answer and actions. Who may manage the event edits it with a tap on the card.
Rectangle {
    id: card
    required property GroupHomePageState homeState
    required property string key
    required property string eventId
    required property string title
    required property string when
    required property string place
    required property string body
    required property string yes
    required property string maybe
    required property string no
    required property string rsvp
    required property bool canRsvp
    required property bool canManage
    required property bool hasSite
    required property bool showActions
    required property var cover
    required property bool hasCover
    // The menu's items: the horizon for an event with a site, deleting for who manages it.
    readonly property var menuEntries: {
        const out = []
        if (card.hasSite)
            out.push({ value: "horizon", key: "group-event-horizon-", label: "groupAddToHorizon", icon: "addPin" })
        if (card.canManage)
            out.push({ value: "delete", key: "group-event-delete-", label: "groupDeleteEvent", icon: "delete" })
        return out
    }

    objectName: key
    implicitHeight: header.height + column.implicitHeight + AppTheme.spaceM
    radius: AppTheme.mediumRadius
    color: AppTheme.colors.surface
    border.width: activeFocus ? AppTheme.focusRing : AppTheme.hairline
    border.color: activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
    clip: true
    activeFocusOnTab: card.canManage
    Accessible.role: card.canManage ? Accessible.Button : Accessible.Grouping
    Accessible.name: title
    Accessible.onPressAction: card.edit()
    Keys.onReturnPressed: card.edit()
    Keys.onSpacePressed: card.edit()

    function edit() {
        if (card.canManage) card.homeState.editEvent(card.eventId)
    }
    function act(value: string) {
        if (value === "horizon") card.homeState.addEventToHorizon(card.eventId)
        else if (value === "delete") card.homeState.deleteEvent(card.eventId)
    }

    MouseArea {
        anchors.fill: parent
        enabled: card.canManage
        cursorShape: Qt.PointingHandCursor
        onClicked: card.edit()
    }

    GroupCardHeader {
        id: header
        width: parent.width
        coverKey: "group-event-cover-" + card.eventId
        cover: card.cover
        hasCover: card.hasCover
        GroupRoundButton {
            objectName: "group-event-edit-" + card.eventId
            visible: card.canManage
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: AppTheme.spaceS
            glyph: "edit"
            tip: Copy.t("groupEditEvent")
            onClicked: card.edit()
        }
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: header.height
        width: card.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceXs
        PelarText { Layout.fillWidth: true; text: card.title; role: "subtitle"; wrapMode: Text.Wrap }
        PelarText { Layout.fillWidth: true; text: card.when; role: "muted" }
        PelarText { Layout.fillWidth: true; visible: card.place !== ""; text: card.place; role: "muted"; elide: Text.ElideRight }
        PelarText {
            Layout.fillWidth: true
            visible: card.body !== ""
            text: card.body
            wrapMode: Text.Wrap
        }
        RowLayout {
            objectName: "group-event-stats-" + card.eventId
            Layout.fillWidth: true
            Layout.topMargin: AppTheme.spaceXs
            Repeater {
                model: [
                    { count: card.yes, label: "groupRsvpYes" },
                    { count: card.maybe, label: "groupRsvpMaybe" },
                    { count: card.no, label: "groupRsvpNo" }
                ]
                delegate: Column {
                    id: figure
                    required property var modelData
                    Layout.fillWidth: true
                    PelarText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: figure.modelData.count
                        role: "title"
                        color: AppTheme.surfaces.accent
                    }
                    PelarText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Copy.t(figure.modelData.label)
                        role: "caption"
                    }
                }
            }
        }
        RowLayout {
            visible: card.showActions
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs
            Flow {
                visible: card.canRsvp
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                Repeater {
                    model: [
                        { status: "yes", label: "groupRsvpYes" },
                        { status: "maybe", label: "groupRsvpMaybe" },
                        { status: "no", label: "groupRsvpNo" }
                    ]
                    delegate: SatelliteChip {
                        id: answer
                        required property var modelData
                        objectName: "group-event-rsvp-" + answer.modelData.status + "-" + card.eventId
                        selected: card.rsvp === answer.modelData.status
                        label: Copy.t(answer.modelData.label)
                        onTapped: card.homeState.rsvp(card.eventId, answer.modelData.status)
                    }
                }
            }
            Item { Layout.fillWidth: !card.canRsvp }
            PelarButton {
                id: menuButton
                objectName: "group-event-menu-" + card.eventId
                visible: card.hasSite || card.canManage
                variant: "text"
                text: ""
                lineIcon: "moreVert"
                implicitWidth: AppTheme.controlHeight
                Accessible.name: Copy.t("groupEventMore")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("groupEventMore")
                onClicked: {
                    eventMenu.fromKeyboard = menuButton.visualFocus
                    eventMenu.popup(menuButton, menuButton.width - eventMenu.width, menuButton.height)
                }
                Menu {
                    id: eventMenu
                    objectName: "group-event-menu-popup-" + card.eventId
                    property bool fromKeyboard: false
                    // Opened from the keyboard, the first item is the one Enter takes.
                    onOpened: if (fromKeyboard) currentIndex = 0
                    background: Rectangle {
                        implicitWidth: AppTheme.dialogContentWidth / 2
                        radius: AppTheme.mediumRadius
                        color: AppTheme.colors.surface
                        border.width: AppTheme.hairline
                        border.color: AppTheme.surfaces.panelBorder
                    }
                    Repeater {
                        model: card.menuEntries
                        delegate: MenuItem {
                            id: entry
                            required property var modelData
                            objectName: entry.modelData.key + card.eventId
                            text: Copy.t(entry.modelData.label)
                            Accessible.name: text
                            onTriggered: card.act(entry.modelData.value)
                            background: Rectangle {
                                color: entry.highlighted ? AppTheme.accentTint : "transparent"
                                radius: AppTheme.smallRadius
                            }
                            contentItem: RowLayout {
                                spacing: AppTheme.spaceM
                                LineIcon {
                                    name: entry.modelData.icon
                                    size: AppTheme.iconMedium
                                    color: AppTheme.surfaces.textStrong
                                }
                                PelarText {
                                    Layout.fillWidth: true
                                    text: entry.text
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
