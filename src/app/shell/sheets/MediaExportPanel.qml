import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The latest media export of the account, its parts to download and the start of a new one.
Rectangle {
    id: sheet
    objectName: "media-export-sheet"
    property NavigatorRoute route: null
    required property MediaExportPanelState state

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

            PelarText {
                Layout.fillWidth: true
                Layout.rightMargin: closeButton.width
                Layout.topMargin: AppTheme.spaceS
                text: Copy.t("mediaExportTitle")
                role: "title"
                wrapMode: Text.Wrap
            }
            PelarText {
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                Layout.bottomMargin: AppTheme.spaceM
                text: Copy.t("mediaExportInfo")
                role: "caption"
                wrapMode: Text.Wrap
            }

            BusyBlock {
                objectName: "media-export-loading"
                Layout.fillWidth: true
                running: sheet.state.loading
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: !sheet.state.loading
                spacing: 0

                PelarText {
                    objectName: "media-export-none"
                    Layout.fillWidth: true
                    visible: !sheet.state.hasJob
                    text: Copy.t("mediaExportNone")
                    role: "body"
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: sheet.state.hasJob
                    spacing: AppTheme.spaceS
                    BusyRing {
                        objectName: "media-export-spinner"
                        running: sheet.state.active
                        size: AppTheme.iconSmall
                    }
                    PelarText {
                        objectName: "media-export-status-" + sheet.state.status
                        Layout.fillWidth: true
                        text: Copy.t(sheet.state.statusKey)
                        role: "body"
                        wrapMode: Text.Wrap
                    }
                }

                Repeater {
                    model: sheet.state.parts
                    PelarItemDelegate {
                        id: partRow
                        required property var modelData
                        objectName: "media-export-part-" + modelData.name
                        Layout.fillWidth: true
                        Accessible.name: modelData.name
                        onClicked: sheet.state.openPart(modelData.name)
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
                                spacing: AppTheme.spaceXs / 2
                                PelarText {
                                    Layout.fillWidth: true
                                    text: partRow.modelData.name
                                    role: "bodyLarge"
                                    elide: Text.ElideMiddle
                                }
                                PelarText {
                                    objectName: "media-export-part-sub-" + partRow.modelData.name
                                    text: partRow.modelData.subtitle
                                    role: "caption"
                                }
                            }
                            SheetGlyph { name: "download" }
                        }
                    }
                }

                PelarText {
                    objectName: "media-export-limit"
                    Layout.fillWidth: true
                    Layout.topMargin: AppTheme.spaceS
                    visible: sheet.state.limited
                    text: sheet.state.nextFreeText
                    role: "body"
                    wrapMode: Text.Wrap
                }
                InlineError {
                    objectName: "media-export-error"
                    Layout.fillWidth: true
                    Layout.topMargin: AppTheme.spaceS
                    text: sheet.state.errorText
                }
                RowLayout {
                    Layout.topMargin: AppTheme.spaceM
                    spacing: AppTheme.spaceS
                    PelarButton {
                        objectName: "media-export-start"
                        lineIcon: "photos"
                        text: Copy.t("mediaExportAll")
                        busy: sheet.state.starting
                        enabled: sheet.state.startEnabled
                        focus: true
                        onClicked: sheet.state.startExport()
                    }
                    PelarButton {
                        objectName: "media-export-retry"
                        variant: "text"
                        lineIcon: "refresh"
                        text: Copy.t("retry")
                        visible: sheet.state.retryShown
                        enabled: !sheet.state.starting
                        onClicked: sheet.state.retry()
                    }
                }
            }
        }
    }
}
