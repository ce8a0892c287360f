import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The fields of a record the save will create (a new school, buddy or party member): framed
// in amber and badged, so the diver sees that saving adds it.
Rectangle {
    id: panel
    property string title: ""
    property string explanation: ""
    default property alias content: fields.data

    radius: AppTheme.panelRadius
    color: AppTheme.surfaces.chipFill
    border.width: AppTheme.hairline
    border.color: AppTheme.extraFrame
    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: panel.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            LineIcon {
                name: "addCircle"
                size: AppTheme.iconSmall
                color: AppTheme.extraFrame
            }
            Rectangle {
                implicitWidth: badge.implicitWidth + 2 * AppTheme.spaceS
                implicitHeight: badge.implicitHeight + AppTheme.spaceXs
                radius: height / 2
                color: Qt.alpha(AppTheme.extraFrame, 0.18)
                PelarText {
                    id: badge
                    objectName: panel.objectName + "-badge"
                    anchors.centerIn: parent
                    text: Copy.t("extraBadge")
                    role: "caption"
                    bold: true
                    color: AppTheme.extraFrame
                }
            }
            PelarText {
                objectName: panel.objectName + "-title"
                Layout.fillWidth: true
                text: panel.title
                role: "strong"
                // Elided, not wrapped: a title laid out first at no width, a word a line,
                // would leave the row as tall as that and the icon and badge centred in it.
                elide: Text.ElideRight
            }
        }
        PelarText {
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.explanation
            role: "caption"
            wrapMode: Text.WordWrap
        }
        ColumnLayout {
            id: fields
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
        }
    }
}
