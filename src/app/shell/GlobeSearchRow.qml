import QtQuick
import Pelarvinde

// One row of the search palette: a group's header, or a hit with its picture, title and
// second line; the active entry of the keyboard is marked.
Rectangle {
    id: row
    required property string rowKey
    required property string header
    required property string key
    required property string title
    required property string subtitle
    required property string photo
    required property string icon
    required property string countryCode
    required property int entry
    required property bool active
    required property string catalogKey
    signal chosen(int entry)

    readonly property bool isHeader: entry < 0
    objectName: isHeader ? "search-header-" + header : key
    height: isHeader ? headerText.implicitHeight + AppTheme.spaceS : AppTheme.rowHeight - AppTheme.spaceS
    radius: AppTheme.mediumRadius
    color: !isHeader && (active || area.containsMouse) ? AppTheme.surfaces.chipFill : "transparent"
    border.width: !isHeader && active ? AppTheme.hairline : 0
    border.color: AppTheme.surfaces.accent
    Accessible.role: isHeader ? Accessible.StaticText : Accessible.ListItem
    Accessible.name: isHeader ? header : title
    Accessible.selected: active

    PelarText {
        id: headerText
        visible: row.isHeader
        anchors.bottom: parent.bottom
        text: row.header.toUpperCase()
        font: AppTheme.captionStrongFont
        color: AppTheme.surfaces.textMuted
    }
    Row {
        visible: !row.isHeader
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spaceS
        anchors.rightMargin: AppTheme.spaceS
        spacing: AppTheme.spaceM
        Item {
            width: AppTheme.iconXLarge + AppTheme.spaceXs
            height: width
            anchors.verticalCenter: parent.verticalCenter
            RemoteCirclePhoto {
                anchors.fill: parent
                visible: row.photo !== ""
                url: row.photo
            }
            LineIcon {
                anchors.centerIn: parent
                visible: row.photo === "" && row.icon !== "flag"
                name: row.icon === "store" ? "store" : row.icon === "city" ? "location" : "globe"
                size: AppTheme.iconMedium
                color: AppTheme.surfaces.accent
            }
            CountryFlag {
                anchors.centerIn: parent
                visible: row.photo === "" && row.icon === "flag"
                // Asked of the flag service only when it shows.
                code: visible ? row.countryCode : ""
                size: AppTheme.iconSmall
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - AppTheme.iconXLarge - AppTheme.spaceXs - parent.spacing - (catalog.visible ? catalog.width + parent.spacing : 0)
            PelarText {
                width: parent.width
                text: row.title
                font: AppTheme.strongFont
                elide: Text.ElideRight
            }
            PelarText {
                width: parent.width
                visible: text !== ""
                text: row.subtitle
                font: AppTheme.labelMedium
                color: AppTheme.surfaces.textMuted
                elide: Text.ElideRight
            }
        }
        LineIcon {
            id: catalog
            objectName: row.catalogKey
            visible: row.catalogKey !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: "book"
            size: AppTheme.iconSmall
            color: AppTheme.surfaces.textMuted
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: !row.isHeader
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.chosen(row.entry)
    }
}
