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
            model: list.rows
            ColumnLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: AppTheme.spaceXs
                RowLayout {
                    Layout.fillWidth: true
                    PelarText {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: modelData.name
                    }
                    PelarText { role: "strong"; text: modelData.dives }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: AppTheme.spaceXs
                    radius: height / 2
                    color: Qt.alpha(AppTheme.surfaces.textMuted, 0.2)
                    Rectangle {
                        width: parent.width * modelData.fraction
                        height: parent.height
                        radius: height / 2
                        color: list.accent
                    }
                }
            }
        }
    }
}
