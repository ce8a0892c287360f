import QtQuick
import Pelarvinde

// One dense row of a suggestion list.
Rectangle {
    id: row
    property string title: ""
    property string subtitle: ""
    property string trailingText: ""
    property string iconName: ""
    property bool selected: false
    property string selectedKey: ""
    property bool highlighted: false
    property bool suggested: false
    signal chosen()

    implicitHeight: Math.max(AppTheme.controlHeight, texts.implicitHeight + AppTheme.spaceS * 2)
    height: visible ? implicitHeight : 0
    color: highlighted || area.containsMouse ? AppTheme.surfaces.chipFill
         : suggested ? AppTheme.accentTint
         : selected ? AppTheme.denserPanel(AppTheme.surfaces.panelFill, 0.3)
         : "transparent"
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.selected: selected
    Accessible.onPressAction: row.chosen()
    // The field's arrows and Enter choose rows while its text keeps the focus; these serve
    // a row that was given the focus itself.
    Keys.onSpacePressed: row.chosen()
    Keys.onReturnPressed: row.chosen()
    Keys.onEnterPressed: row.chosen()

    Row {
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spaceL
        anchors.rightMargin: AppTheme.spaceL
        spacing: AppTheme.spaceM
        PelarIcon {
            objectName: row.selected ? row.selectedKey : ""
            visible: row.selected || row.iconName !== ""
            name: row.selected ? "check" : row.iconName
            size: AppTheme.iconMedium
            color: AppTheme.surfaces.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (trailing.visible ? trailing.width + parent.spacing : 0)
                   - (row.selected || row.iconName !== "" ? AppTheme.iconMedium + parent.spacing : 0)
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: row.title
                color: AppTheme.surfaces.textStrong
                font: AppTheme.bodyMedium
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                visible: row.subtitle !== ""
                text: row.subtitle
                color: AppTheme.surfaces.textMuted
                font: AppTheme.bodySmall
                elide: Text.ElideRight
            }
        }
        Text {
            id: trailing
            textFormat: Text.PlainText
            visible: row.trailingText !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: row.trailingText
            color: AppTheme.surfaces.textMuted
            font.family: AppTheme.fontFamily
            font.pixelSize: 11
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        // Pressing a row must not first take the focus from the text field.
        preventStealing: true
        onClicked: row.chosen()
    }
}
