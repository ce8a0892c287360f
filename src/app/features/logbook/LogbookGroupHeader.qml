import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The header above a run of dives of one trip or category: a tap searches for it. The
// list's keys open it as they open its other rows: a trip's dossier, a category's search.
Item {
    id: header
    required property var row
    property bool current: false
    signal tapped()

    objectName: row.row_key
    implicitHeight: 36
    Accessible.role: Accessible.Button
    Accessible.name: row.header_text
    Accessible.onPressAction: header.tapped()

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 4
        radius: 10
        color: Qt.alpha(header.row.accent, 0.14)
        border.width: header.current ? 2 : 0
        border.color: AppTheme.surfaces.accent
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spaceM
        anchors.rightMargin: AppTheme.spaceM
        anchors.bottomMargin: 4
        Rectangle { width: 8; height: 8; radius: 4; color: header.row.accent }
        PelarText {
            Layout.fillWidth: true
            role: "captionStrong"
            text: header.row.header_text
            color: AppTheme.surfaces.textStrong
            elide: Text.ElideRight
        }
        PelarText {
            objectName: header.row.row_key + "-count"
            role: "caption"
            text: header.row.header_count
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: header.tapped()
    }
}
