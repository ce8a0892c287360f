import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The dive's depth profile: which one, its samples, a choice between several, the chart,
// and the viewer, table (professional level) and delete actions.
FocusScope {
    id: section
    objectName: "dive-profile-group"
    required property DiveProfileSection profile
    property real chartHeight: 180

    visible: profile.hasProfile
    implicitHeight: visible ? column.implicitHeight : 0
    implicitWidth: 320

    ColumnLayout {
        id: column
        width: section.width
        spacing: AppTheme.spaceS

        Label {
            textFormat: Text.PlainText
            text: Copy.t("diveProfile")
            font: AppTheme.titleMedium
            color: AppTheme.surfaces.textStrong
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: AppTheme.spaceS
            PelarItemDelegate {
                id: row
                objectName: "dive-profile-row"
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: section.profile.title
                onClicked: section.profile.openProfileViewer()
                Keys.onReturnPressed: section.profile.openProfileViewer()
                Keys.onEnterPressed: section.profile.openProfileViewer()
                background: Rectangle {
                    radius: AppTheme.controlRadius
                    color: row.hovered || row.visualFocus ? AppTheme.surfaces.chipFill : "transparent"
                }
                contentItem: ColumnLayout {
                    spacing: 0
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: section.profile.title
                        color: AppTheme.surfaces.textStrong
                        font: AppTheme.bodyMedium
                        elide: Text.ElideRight
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: section.profile.subtitle
                        color: AppTheme.surfaces.textMuted
                        font: AppTheme.bodySmall
                    }
                }
            }
            PelarButton {
                objectName: "dive-profile-table"
                visible: section.profile.professional
                variant: "text"
                text: "\u2637"
                Accessible.name: Copy.t("profileTable")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("profileTable")
                enabled: section.profile.tableEnabled
                onClicked: section.profile.openProfileTable()
            }
            PelarButton {
                objectName: "dive-profile-open"
                variant: "text"
                text: "\u2197"
                Accessible.name: Copy.t("profileViewer")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("profileViewer")
                enabled: section.profile.openEnabled
                onClicked: section.profile.openProfileViewer()
            }
            PelarButton {
                objectName: "dive-profile-delete"
                variant: "text"
                text: "\u2715"
                Accessible.name: Copy.t("deleteProfile")
                ToolTip.visible: hovered
                ToolTip.text: Copy.t("deleteProfile")
                enabled: section.profile.deleteEnabled
                onClicked: section.profile.deleteProfile()
            }
        }
        RowLayout {
            objectName: "dive-profile-choice"
            visible: section.profile.profileCount > 1
            spacing: AppTheme.spaceXs
            Repeater {
                model: section.profile.profileCount
                delegate: PelarButton {
                    required property int index
                    objectName: "dive-profile-choice-" + index
                    variant: index === section.profile.profileIndex ? "filled" : "outlined"
                    text: String(index + 1)
                    onClicked: section.profile.profileIndex = index
                }
            }
        }
        DiveProfileChart {
            objectName: "dive-profile-chart"
            visible: section.profile.profileCount > 0
            Layout.fillWidth: true
            Layout.preferredHeight: section.chartHeight
            profiles: section.profile.profiles
            selectedIndex: section.profile.profileIndex
            fahrenheit: section.profile.fahrenheit
            textColor: AppTheme.surfaces.textStrong
            mutedTextColor: AppTheme.surfaces.textMuted
        }
    }

    DiveMediaQuestion {
        question: section.profile.question
    }
}
