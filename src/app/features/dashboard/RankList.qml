pragma ComponentBehavior: Bound

import QtQuick
import Pelarvinde

// A ranked list of names with their dive counts and a bar scaled to the largest count.
FiguresPanel {
    id: list
    property string title: ""
    property var rows: []
    visible: rows.length > 0
    accessibleName: title

    Column {
        id: column
        width: parent.width
        spacing: AppTheme.spaceS
        PelarText { role: "strong"; text: list.title }
        Repeater {
            model: list.rows.map(row => Object.assign({ accent: list.accent }, row))
            Item {
                id: rankRow
                required property var modelData
                // Not the parent's: a repeater makes its rows before it places them.
                width: column.width
                height: track.y + track.height
                PelarText {
                    width: rankRow.width - dives.width - DashboardLook.stackGap
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: rankRow.modelData.name
                }
                PelarText {
                    id: dives
                    // Whole pixels, as the row's name leaves them.
                    x: rankRow.width - width
                    width: Math.ceil(implicitWidth)
                    role: "strong"
                    text: rankRow.modelData.dives
                }
                Rectangle {
                    id: track
                    y: dives.height + AppTheme.spaceXs
                    width: rankRow.width
                    height: AppTheme.spaceXs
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
