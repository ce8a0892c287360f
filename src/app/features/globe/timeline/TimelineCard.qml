import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One event of the timeline: a picture card for news and events with a picture, a plain
// card otherwise.
Rectangle {
    id: card
    required property string eventId
    required property string kind
    required property string title
    required property string line
    required property bool picture
    required property string imageUrl
    required property bool usesAvatar
    required property string personName
    required property string icon
    required property var avatar
    required property bool heartShown
    required property bool heartEnabled
    required property bool heartFilled
    required property string heartTip
    required property int heartCount
    required property bool profile
    required property bool tappable
    property bool current: false
    signal selected(string eventKey)
    signal hearted(string eventKey)
    signal profileOpened(string eventKey)

    objectName: "timeline-item-" + eventId
    width: picture ? 2 * AppTheme.thumbWidth + AppTheme.spaceXl : 2 * AppTheme.thumbWidth
    radius: AppTheme.mediumRadius
    color: picture ? AppTheme.scrim : AppTheme.surfaces.chipFill
    border.width: current ? AppTheme.focusRing : AppTheme.hairline
    border.color: current ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
    clip: true
    readonly property color ink: picture ? AppTheme.onMedia : AppTheme.surfaces.textStrong
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: if (tappable) selected(eventId)

    // The service's own pictures need the session; others load as they stand.
    ServicePhoto {
        objectName: "timeline-photo"
        anchors.fill: parent
        visible: card.imageUrl !== ""
        url: card.imageUrl
        variant: "card"
        cacheWidth: AppTheme.dialogWidth + AppTheme.controlHeight
    }
    Rectangle {
        anchors.fill: parent
        visible: card.picture
        color: AppTheme.scrimLight
    }
    MouseArea {
        anchors.fill: parent
        enabled: card.tappable
        cursorShape: Qt.PointingHandCursor
        onClicked: card.selected(card.eventId)
    }
    Column {
        anchors.fill: parent
        anchors.margins: AppTheme.spaceS
        spacing: AppTheme.spaceXs
        Row {
            width: parent.width
            spacing: AppTheme.spaceXs
            PersonAvatar {
                objectName: "timeline-avatar-" + card.eventId
                visible: card.usesAvatar
                name: card.personName
                bytes: card.avatar
                radius: AppTheme.spaceM
            }
            LineIcon {
                visible: !card.usesAvatar
                name: card.icon === "scuba" ? "diver" : card.icon === "person" ? "profile" : card.icon === "group" ? "groups"
                    : card.icon === "add-location" ? "addPin" : card.icon === "news" ? "label" : card.icon === "error" ? "errorOutline"
                    : card.icon === "paw" ? "explore" : card.icon
                size: AppTheme.iconMedium
                color: card.picture ? AppTheme.onMedia : AppTheme.surfaces.accent
            }
            Item {
                width: parent.width - AppTheme.iconXLarge - (chart.visible ? chart.width : 0) - (heart.visible ? heart.width : 0) - 3 * parent.spacing
                height: AppTheme.hairline
            }
            GlobeIconButton {
                id: chart
                objectName: "timeline-profile-" + card.eventId
                visible: card.profile
                width: AppTheme.compactControlHeight
                height: AppTheme.compactControlHeight
                iconName: "insights"
                label: Copy.t("diveProfile")
                tint: card.ink
                onPressed: card.profileOpened(card.eventId)
            }
            GlobeIconButton {
                id: heart
                objectName: "timeline-heart-" + card.eventId
                visible: card.heartShown
                enabled: card.heartEnabled
                width: AppTheme.compactControlHeight
                height: AppTheme.compactControlHeight
                iconName: card.heartFilled ? "heartFilled" : "heart"
                label: card.heartTip
                tint: card.heartFilled ? AppTheme.colors.error : card.ink
                onPressed: card.hearted(card.eventId)
            }
        }
        PelarText {
            objectName: "timeline-title-" + card.eventId
            width: parent.width
            text: card.title
            color: card.ink
            font: AppTheme.strongFont
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        PelarText {
            objectName: "timeline-line-" + card.eventId
            width: parent.width
            text: card.line
            color: card.picture ? AppTheme.onMediaMuted : AppTheme.surfaces.textMuted
            font: AppTheme.labelMedium
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PelarText {
            objectName: "timeline-hearts-" + card.eventId
            visible: card.heartShown && card.heartCount > 0
            text: card.heartCount
            color: card.ink
            font: AppTheme.labelSmall
        }
    }
}
