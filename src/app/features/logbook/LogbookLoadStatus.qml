import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The one status line of the last load: progress, or what fell short with a retry.
Item {
    id: status
    required property LogbookPageState state
    readonly property bool shown: state.loadStatusKey !== ""
    readonly property bool problem: state.loadStatusProblem

    implicitHeight: shown ? strip.height + AppTheme.spaceS : 0
    visible: shown

    Rectangle {
        id: strip
        objectName: "logbook-load-status"
        width: parent.width
        height: 44
        radius: 12
        color: status.problem ? Qt.alpha(AppTheme.colors.error, 0.14) : Qt.alpha(AppTheme.surfaces.accent, 0.12)
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: AppTheme.spaceM
            anchors.rightMargin: AppTheme.spaceS
            spacing: 10
            Text {
                visible: status.problem
                text: "\u2601"
                font.family: "DejaVu Sans"
                font.pixelSize: 18
                color: AppTheme.colors.error
            }
            ProgressBar {
                visible: !status.problem
                Layout.preferredWidth: 40
                from: 0
                to: Math.max(1, status.state.loadTotal)
                value: status.state.loadedCount
                indeterminate: status.state.loadTotal < 1
            }
            Text {
                textFormat: Text.PlainText
                objectName: status.state.loadStatusKey
                Layout.fillWidth: true
                text: status.state.loadStatusText
                font.pixelSize: 13
                color: AppTheme.surfaces.textStrong
                elide: Text.ElideRight
            }
            PelarButton {
                objectName: "logbook-load-retry"
                visible: status.problem
                enabled: !status.state.loading
                variant: "text"
                text: Copy.t("retry")
                implicitHeight: 32
                onClicked: status.state.reload()
            }
        }
    }
}
