pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One event: title, time and place, the answers so far and the viewer's own.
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

    objectName: key
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM
    radius: AppTheme.mediumRadius
    color: AppTheme.colors.surface
    border.width: AppTheme.hairline
    border.color: AppTheme.surfaces.panelBorder

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: card.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceXs
        RowLayout {
            Layout.fillWidth: true
            PelarText { Layout.fillWidth: true; text: card.title; role: "subtitle"; wrapMode: Text.Wrap }
            PelarButton {
                objectName: "group-event-edit-" + card.eventId
                visible: card.canManage
                variant: "text"
                lineIcon: "edit"
                text: ""
                Accessible.name: Copy.t("groupEditEvent")
                onClicked: card.homeState.editEvent(card.eventId)
            }
            PelarButton {
                objectName: "group-event-delete-" + card.eventId
                visible: card.canManage
                variant: "text"
                lineIcon: "delete"
                text: ""
                Accessible.name: Copy.t("groupDeleteEvent")
                onClicked: card.homeState.deleteEvent(card.eventId)
            }
        }
        PelarText { Layout.fillWidth: true; text: card.when; role: "muted" }
        PelarText { Layout.fillWidth: true; visible: card.place !== ""; text: card.place; role: "muted"; elide: Text.ElideRight }
        PelarText {
            Layout.fillWidth: true
            visible: card.body !== ""
            text: card.body
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Flow {
            Layout.fillWidth: true
            spacing: AppTheme.spaceXs
            Repeater {
                model: [
                    { status: "yes", label: "groupRsvpYes", count: card.yes },
                    { status: "maybe", label: "groupRsvpMaybe", count: card.maybe },
                    { status: "no", label: "groupRsvpNo", count: card.no }
                ]
                delegate: SatelliteChip {
                    id: answer
                    required property var modelData
                    objectName: "group-event-rsvp-" + answer.modelData.status + "-" + card.eventId
                    grouped: true
                    clickable: card.canRsvp
                    selected: card.rsvp === answer.modelData.status
                    label: Copy.t(answer.modelData.label) + " " + answer.modelData.count
                    onTapped: card.homeState.rsvp(card.eventId, answer.modelData.status)
                }
            }
            SatelliteChip {
                objectName: "group-event-horizon-" + card.eventId
                visible: card.hasSite
                grouped: true
                iconName: "add"
                label: Copy.t("groupAddToHorizon")
                onTapped: card.homeState.addEventToHorizon(card.eventId)
            }
        }
    }
}
