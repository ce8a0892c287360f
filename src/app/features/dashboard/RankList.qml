import QtQuick
import QtQuick.Layouts
import Pelarvinde

// A ranked list of names with their dive counts and a bar scaled to the largest count.
FiguresPanel {
    id: list
    property string title: ""
    property var rows: []
    visible: rows.length > 0
    accessibleName: title

    ColumnLayout {
        width: parent.width
        spacing: AppTheme.spaceS
        PelarText { role: "strong"; text: list.title }
        Repeater {
            model: list.rows.map(row => Object.assign({ accent: list.accent }, row))
            ColumnLayout {
                id: rankRow
                required property var modelData
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                RowLayout {
                    Layout.fillWidth: true
                    PelarText {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: rankRow.modelData.name
                    }
                    PelarText { role: "strong"; text: rankRow.modelData.dives }
                }
                Rectangle {
                    id: track
                    Layout.fillWidth: true
                    implicitHeight: AppTheme.spaceXs
                    radius: height / 2
                    color: Qt.alpha(AppTheme.surfaces.textMuted, 0.2)
                    Rectangle {
                        width: track.width * rankRow.modelData.fraction
                        height: track.height
                        radius: track.radius
                        color: rankRow.modelData.accent
                    }
                }
            }
        }
    }
}
