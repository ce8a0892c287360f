import QtQuick
import Pelarvinde

// A picture card of the search palette's suggestion strip.
Item {
    id: card
    required property string rowKey
    required property string key
    required property string placeKey
    required property string title
    required property string placeLine
    required property string photo
    required property string countryCode
    required property string icon
    required property int entry
    required property bool active
    signal chosen(int entry)

    objectName: key
    width: AppTheme.thumbWidth + AppTheme.spaceXl
    height: 2 * AppTheme.thumbHeight
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.selected: active

    Column {
        width: parent.width
        spacing: AppTheme.spaceXs
        Rectangle {
            width: parent.width
            height: AppTheme.thumbHeight
            radius: AppTheme.mediumRadius
            color: AppTheme.surfaces.chipFill
            border.width: card.active ? AppTheme.focusRing : AppTheme.hairline
            border.color: card.active ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
            clip: true
            LineIcon {
                anchors.centerIn: parent
                name: card.icon === "store" ? "store" : card.icon === "city" ? "location" : "globe"
                size: AppTheme.iconXLarge
                color: AppTheme.surfaces.accent
            }
            // The service's own pictures need the session.
            ServicePhoto {
                objectName: "search-card-photo"
                anchors.fill: parent
                anchors.margins: AppTheme.focusRing
                visible: card.photo !== ""
                url: card.photo
                variant: "thumb"
            }
        }
        PelarText {
            width: parent.width
            text: card.title
            font: AppTheme.labelLarge
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PelarText {
            objectName: card.placeKey
            width: parent.width
            text: card.placeLine
            font: AppTheme.labelSmall
            color: AppTheme.surfaces.accent
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.chosen(card.entry)
    }
}
