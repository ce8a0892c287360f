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
        // Only the picture a row shows is made: rows are made and dropped by the dozen as
        // the answer changes.
        Item {
            width: AppTheme.iconXLarge + AppTheme.spaceXs
            height: width
            anchors.verticalCenter: parent.verticalCenter
            Loader {
                id: photoMark
                anchors.fill: parent
                active: !row.isHeader && row.photo !== ""
                sourceComponent: RemoteCirclePhoto {}
                Binding { target: photoMark.item; property: "url"; value: row.photo }
            }
            Loader {
                id: iconMark
                anchors.centerIn: parent
                active: !row.isHeader && row.photo === "" && row.icon !== "flag"
                sourceComponent: LineIcon {
                    size: AppTheme.iconMedium
                    color: AppTheme.surfaces.accent
                }
                Binding {
                    target: iconMark.item
                    property: "name"
                    value: row.icon === "store" ? "store" : row.icon === "city" ? "location" : "globe"
                }
            }
            Loader {
                id: flagMark
                anchors.centerIn: parent
                active: !row.isHeader && row.photo === "" && row.icon === "flag"
                sourceComponent: CountryFlag {
                    size: AppTheme.iconSmall
                }
                Binding { target: flagMark.item; property: "code"; value: row.countryCode }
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
        Loader {
            id: catalog
            active: row.catalogKey !== ""
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: LineIcon {
                name: "book"
                size: AppTheme.iconSmall
                color: AppTheme.surfaces.textMuted
            }
            Binding { target: catalog.item; property: "objectName"; value: row.catalogKey }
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
