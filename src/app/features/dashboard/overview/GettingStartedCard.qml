import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The checklist of a new diver's first steps: how many are done, one row per step, and
// the button that hides the card for good.
Rectangle {
    id: card
    objectName: "dashboard-getting-started"
    property string title: ""
    property var steps: []
    signal opened(string step)
    signal hidden()

    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceM
    radius: AppTheme.panelRadius
    color: Qt.alpha(DashboardLook.teal, 0.08)
    border.width: AppTheme.hairline
    border.color: Qt.alpha(DashboardLook.teal, 0.28)

    ColumnLayout {
        id: column
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        width: card.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceXs
        RowLayout {
            Layout.fillWidth: true
            PelarText {
                objectName: "getting-started-title"
                Layout.fillWidth: true
                role: "strong"
                elide: Text.ElideRight
                text: card.title
            }
            PelarButton {
                objectName: "getting-started-hide"
                variant: "text"
                text: Copy.t("gettingStartedHide")
                Accessible.name: text
                onClicked: card.hidden()
            }
        }
        Repeater {
            model: card.steps
            onItemAdded: (index, item) => item.picked.connect(step => card.opened(step))
            FocusScope {
                id: row
                required property var modelData
                signal picked(string step)
                objectName: modelData.key
                Layout.fillWidth: true
                implicitHeight: rowLayout.implicitHeight + 2 * AppTheme.spaceXs
                activeFocusOnTab: modelData.opens
                Accessible.role: modelData.opens ? Accessible.Button : Accessible.StaticText
                Accessible.name: Copy.t(modelData.title_key)
                Accessible.onPressAction: if (modelData.opens) row.picked(modelData.step)
                Keys.onReturnPressed: if (modelData.opens) row.picked(modelData.step)
                Keys.onEnterPressed: if (modelData.opens) row.picked(modelData.step)
                Keys.onSpacePressed: if (modelData.opens) row.picked(modelData.step)
                Rectangle {
                    anchors.fill: parent
                    radius: AppTheme.smallRadius
                    color: "transparent"
                    border.width: row.activeFocus ? AppTheme.focusRing : 0
                    border.color: AppTheme.colors.text
                }
                RowLayout {
                    id: rowLayout
                    y: AppTheme.spaceXs
                    width: row.width
                    spacing: AppTheme.spaceS
                    LineIcon {
                        name: row.modelData.done ? "check" : row.modelData.icon
                        color: row.modelData.done ? DashboardLook.teal : AppTheme.surfaces.textMuted
                    }
                    PelarText {
                        objectName: row.modelData.key + "-title"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        font: DashboardLook.struck(AppTheme.bodyMedium, row.modelData.done)
                        color: row.modelData.done ? AppTheme.surfaces.textMuted : AppTheme.surfaces.textStrong
                        text: Copy.t(row.modelData.title_key)
                    }
                    LineIcon {
                        visible: row.modelData.opens
                        name: "chevronRight"
                        color: AppTheme.surfaces.textMuted
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: row.modelData.opens
                    cursorShape: row.modelData.opens ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: row.picked(row.modelData.step)
                }
            }
        }
    }
}
