import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The frame of one section of the account sheet: an icon and a bold title, then the
// section's content at full width.
Rectangle {
    id: section
    property string title: ""
    property string icon: "" // a LineIcon name
    property color accent: "transparent"
    readonly property bool accented: accent.a > 0
    default property alias content: body.data

    Layout.fillWidth: true
    Layout.leftMargin: AppTheme.spaceM
    Layout.rightMargin: AppTheme.spaceM
    Layout.bottomMargin: AppTheme.spaceM
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM
    radius: AppTheme.largeRadius
    color: AppTheme.surfaces.panelFill
    border.width: AppTheme.hairline
    border.color: accented ? Qt.rgba(accent.r, accent.g, accent.b, 0.55) : AppTheme.surfaces.panelBorder
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: AppTheme.spaceM
        spacing: AppTheme.spaceM
        RowLayout {
            spacing: AppTheme.spaceS
            // Beside the title's first line, however the title wraps.
            FontMetrics {
                id: titleLine
                font: heading.font
            }
            LineIcon {
                objectName: "account-section-icon"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: Math.max(0, (titleLine.height - size) / 2)
                name: section.icon
                size: AppTheme.iconMedium
                color: section.accented ? section.accent : AppTheme.surfaces.textStrong
            }
            Text {
                id: heading
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: section.title
                // Heading navigation goes from section to section.
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font.family: AppTheme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
                color: section.accented ? section.accent : AppTheme.surfaces.textStrong
                wrapMode: Text.Wrap
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
        }
    }
}
