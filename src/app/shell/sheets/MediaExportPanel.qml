import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The latest media export of the account, its parts to download and the start of a new one.
Rectangle {
    id: sheet
    objectName: "media-export-sheet"
    property NavigatorRoute route: null
    property MediaExportPanelState panel: null

    color: AppTheme.colors.background
    implicitHeight: column.implicitHeight + AppTheme.spaceS + AppTheme.spaceXl
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }

    PelarSheetCloseButton {
        id: closeButton
        objectName: "media-export-close"
        z: 1
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: AppTheme.spaceS
        anchors.rightMargin: AppTheme.spaceM
        route: sheet.route
    }

    PelarFlickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + AppTheme.spaceS + AppTheme.spaceXl
        clip: true

        ColumnLayout {
            id: column
            objectName: "media-export-panel"
            x: AppTheme.spaceXl
            y: AppTheme.spaceS
            width: sheet.width - 2 * AppTheme.spaceXl
            spacing: 0

            Label {
                Layout.fillWidth: true
                Layout.rightMargin: closeButton.width
                Layout.topMargin: AppTheme.spaceS
                text: Copy.t("mediaExportTitle")
                font: AppTheme.titleLarge
                color: AppTheme.colors.text
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                Layout.bottomMargin: AppTheme.spaceM
                text: Copy.t("mediaExportInfo")
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.Wrap
            }

            BusyBlock {
                objectName: "media-export-loading"
                Layout.fillWidth: true
                running: sheet.panel !== null && sheet.panel.loading
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: sheet.panel !== null && !sheet.panel.loading
                spacing: 0

                Label {
                    objectName: "media-export-none"
                    Layout.fillWidth: true
                    visible: sheet.panel !== null && !sheet.panel.hasJob
                    text: Copy.t("mediaExportNone")
                    font: AppTheme.bodyMedium
                    color: AppTheme.colors.text
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: sheet.panel !== null && sheet.panel.hasJob
                    spacing: AppTheme.spaceS
                    BusyRing {
                        objectName: "media-export-spinner"
                        running: sheet.panel !== null && sheet.panel.active
                        size: 16
                    }
                    Label {
                        objectName: sheet.panel ? "media-export-status-" + sheet.panel.status : ""
                        Layout.fillWidth: true
                        text: sheet.panel ? Copy.t(sheet.panel.statusKey) : ""
                        font: AppTheme.bodyMedium
                        color: AppTheme.colors.text
                        wrapMode: Text.Wrap
                    }
                }

                Repeater {
                    model: sheet.panel ? sheet.panel.parts : []
                    ItemDelegate {
                        id: partRow
                        required property var modelData
                        objectName: "media-export-part-" + modelData.name
                        Layout.fillWidth: true
                        Accessible.name: modelData.name
                        onClicked: sheet.panel.openPart(modelData.name)
                        Keys.onReturnPressed: clicked()
                        background: Rectangle {
                            color: partRow.hovered || partRow.visualFocus ? AppTheme.surfaces.chipFill : "transparent"
                            radius: AppTheme.controlRadius
                        }
                        contentItem: RowLayout {
                            spacing: AppTheme.spaceM
                            SheetGlyph { name: "archive" }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: partRow.modelData.name
                                    font: AppTheme.bodyLarge
                                    color: AppTheme.colors.text
                                    elide: Text.ElideMiddle
                                }
                                Label {
                                    objectName: "media-export-part-sub-" + partRow.modelData.name
                                    text: partRow.modelData.subtitle
                                    font: AppTheme.bodySmall
                                    color: AppTheme.surfaces.textMuted
                                }
                            }
                            SheetGlyph { name: "download" }
                        }
                    }
                }

                Label {
                    objectName: "media-export-limit"
                    Layout.fillWidth: true
                    Layout.topMargin: AppTheme.spaceS
                    visible: sheet.panel !== null && sheet.panel.limited
                    text: sheet.panel ? sheet.panel.nextFreeText : ""
                    font: AppTheme.bodyMedium
                    color: AppTheme.colors.text
                    wrapMode: Text.Wrap
                }
                InlineError {
                    objectName: "media-export-error"
                    Layout.fillWidth: true
                    Layout.topMargin: AppTheme.spaceS
                    text: sheet.panel ? sheet.panel.error : ""
                }
                RowLayout {
                    Layout.topMargin: AppTheme.spaceM
                    spacing: AppTheme.spaceS
                    PelarButton {
                        objectName: "media-export-start"
                        text: Copy.t("mediaExportAll")
                        busy: sheet.panel !== null && sheet.panel.starting
                        enabled: sheet.panel !== null && sheet.panel.startEnabled
                        focus: true
                        onClicked: sheet.panel.startExport()
                    }
                    PelarButton {
                        objectName: "media-export-retry"
                        variant: "text"
                        lineIcon: "refresh"
                        text: Copy.t("retry")
                        visible: sheet.panel !== null && sheet.panel.retryShown
                        enabled: sheet.panel !== null && !sheet.panel.starting
                        onClicked: sheet.panel.retry()
                    }
                }
            }
        }
    }
}
