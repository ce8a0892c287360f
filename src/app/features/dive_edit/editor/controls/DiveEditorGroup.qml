import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A framed group of the dive editor's form, with an optional bold title.
Rectangle {
    id: group
    property string title: ""
    default property alias content: inner.data

    Layout.fillWidth: true
    implicitHeight: inner.implicitHeight + 2 * AppTheme.spaceM
    radius: AppTheme.panelRadius
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.surfaces.panelBorder

    ColumnLayout {
        id: inner
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        // A group the form shows again has no width until its column lays it out: measured
        // meanwhile at its column's width, its wrapped fields are not first a letter wide.
        width: (group.width > 0 || !group.parent ? group.width : group.parent.width) - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS
        Text {
            textFormat: Text.PlainText
            visible: group.title !== ""
            Layout.fillWidth: true
            text: group.title
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.titleSmall.pixelSize
            font.bold: true
            color: AppTheme.colors.text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
