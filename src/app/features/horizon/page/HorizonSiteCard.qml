import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One wished-for site as a polaroid: the photo with its status pill, star and menu, then
// the name and note. A tap opens the site, a long press or the menu its actions.
Rectangle {
    id: card
    required property var site
    signal opened()
    signal actions()

    objectName: "horizon-site-" + site.id
    radius: HorizonLook.cardRadius
    color: AppTheme.surfaces.panelFill
    border.width: activeFocus ? AppTheme.focusRing : AppTheme.hairline
    border.color: activeFocus ? HorizonLook.gold : AppTheme.surfaces.panelBorder
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: site.name
    Accessible.onPressAction: card.opened()
    Keys.onReturnPressed: card.opened()
    Keys.onEnterPressed: card.opened()
    Keys.onSpacePressed: card.opened()
    Keys.onMenuPressed: card.actions()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.opened()
        onPressAndHold: card.actions()
    }

    Rectangle {
        id: photo
        x: AppTheme.hairline
        y: AppTheme.hairline
        width: parent.width - 2 * AppTheme.hairline
        // The note's line is kept on every card, so that the photos of a row line up.
        height: parent.height - siteName.implicitHeight - siteNote.implicitHeight - 2 * AppTheme.spaceS
        radius: HorizonLook.cardRadius
        color: HorizonLook.darkBase
        clip: true
        RoundClip {
            anchors.fill: parent
            radius: HorizonLook.cardRadius
            ServicePhoto {
                id: cardPhoto
                objectName: "horizon-site-photo-" + card.site.id
                anchors.fill: parent
                url: card.site.photo
                variant: "card"
            }
        }
        LineIcon {
            anchors.centerIn: parent
            visible: !cardPhoto.hasPhoto
            name: "explore"
            size: AppTheme.iconLarge
            color: HorizonLook.gold
        }
        Rectangle {
            objectName: "horizon-site-status-" + card.site.id
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: AppTheme.spaceS
            radius: height / 2
            color: card.site.dived ? HorizonLook.tealPill : HorizonLook.goldPill
            width: pill.implicitWidth + 2 * AppTheme.spaceS
            height: pill.implicitHeight + AppTheme.spaceXs
            Text {
                id: pill
                textFormat: Text.PlainText
                objectName: "horizon-site-pill-" + card.site.id
                anchors.centerIn: parent
                text: card.site.dived ? Copy.t("dived") : Copy.t("moreHorizon")
                color: HorizonLook.white
                font.family: AppTheme.fontFamily
                font.pixelSize: HorizonLook.pillText
                font.bold: true
            }
        }
        Text {
            objectName: "horizon-site-star-" + card.site.id
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: AppTheme.spaceS
            visible: card.site.priority
            text: "\u2605"
            color: HorizonLook.gold
            font.pixelSize: AppTheme.iconMedium
        }
        PelarButton {
            objectName: "horizon-site-menu-" + card.site.id
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            variant: "text"
            lineIcon: "moreVert"
            ink: HorizonLook.white
            text: ""
            Accessible.name: Copy.t("siteOptions")
            ToolTip.text: Copy.t("siteOptions")
            ToolTip.visible: hovered
            onClicked: card.actions()
        }
    }
    Column {
        id: caption
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: photo.bottom
        anchors.margins: AppTheme.spaceS
        PelarText {
            id: siteName
            objectName: "horizon-site-name-" + card.site.id
            width: parent.width
            role: "strong"
            bold: true
            text: card.site.name
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PelarText {
            id: siteNote
            objectName: "horizon-site-note-" + card.site.id
            width: parent.width
            visible: card.site.note !== ""
            role: "caption"
            color: AppTheme.surfaces.textMuted
            text: card.site.note
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
