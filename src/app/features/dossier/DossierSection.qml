import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One section of the personal page: a glass panel with an icon, a bold title, a line
// that says what it is for, and the section's content below.
GlassPanel {
    id: section
    property string icon: ""
    property string title: ""
    property string blurb: ""
    default property alias body: bodyColumn.data

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM
    borderRadius: AppTheme.largeRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: section.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            LineIcon {
                name: section.icon
                color: AppTheme.surfaces.accent
            }
            PelarText {
                Layout.fillWidth: true
                role: "strong"
                text: section.title
                wrapMode: Text.Wrap
            }
        }
        PelarText {
            Layout.fillWidth: true
            role: "caption"
            text: section.blurb
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: bodyColumn
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
        }
    }
}
