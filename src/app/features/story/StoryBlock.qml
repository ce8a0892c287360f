import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One section of the story card page: a teal bar and the title, an optional hint, then
// the section's content.
GlassPanel {
    id: block
    required property var measures
    property string title: ""
    property string hint: ""
    default property alias blockContent: body.data

    Layout.fillWidth: true
    borderRadius: measures.block_radius
    implicitHeight: column.implicitHeight + 2 * measures.block_pad

    ColumnLayout {
        id: column
        x: block.measures.block_pad
        y: block.measures.block_pad
        width: block.width - 2 * block.measures.block_pad
        spacing: AppTheme.spaceS
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            Rectangle {
                Layout.preferredWidth: block.measures.bar_width
                Layout.preferredHeight: block.measures.bar_height
                radius: width / 2
                color: AppTheme.surfaces.accent
            }
            PelarText {
                Layout.fillWidth: true
                role: "heading"
                text: block.title
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
        }
        PelarText {
            Layout.fillWidth: true
            visible: block.hint !== ""
            role: "caption"
            text: block.hint
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.topMargin: AppTheme.spaceXs
            spacing: AppTheme.spaceS
        }
    }
}
