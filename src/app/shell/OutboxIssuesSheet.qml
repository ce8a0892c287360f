import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The queued writes the service refused: what each was and why, to try again or discard.
Rectangle {
    id: sheet
    required property OutboxIssuesState state
    property NavigatorRoute route: null

    objectName: "outbox-issues-surface"
    implicitWidth: 560
    implicitHeight: list.contentHeight
    // The sheet's own surface over the barrier, as the other sheets have.
    color: AppTheme.colors.background
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }

    PelarFlickable {
        id: list
        objectName: "outbox-issues-sheet"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL
        clip: true

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: list.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Copy.t("outboxIssuesTitle")
                    color: AppTheme.surfaces.textStrong
                    font: AppTheme.headlineSmall
                    elide: Text.ElideRight
                }
                PelarSheetCloseButton {
                    objectName: "outbox-issues-close"
                    route: sheet.route
                }
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Copy.t("outboxIssuesBody")
                color: AppTheme.surfaces.textMuted
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                objectName: "outbox-issues-empty"
                visible: sheet.state.issues.length === 0
                Layout.fillWidth: true
                text: Copy.t("outboxIssuesNone")
                color: AppTheme.surfaces.textStrong
                font: AppTheme.bodyLarge
                wrapMode: Text.Wrap
            }
            Repeater {
                model: sheet.state.issues
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    objectName: "outbox-issue-" + modelData.id
                    Layout.fillWidth: true
                    implicitHeight: cardColumn.implicitHeight + 2 * AppTheme.spaceM
                    radius: AppTheme.controlRadius
                    color: AppTheme.surfaces.chipFill
                    border.width: 1
                    border.color: AppTheme.surfaces.panelBorder

                    ColumnLayout {
                        id: cardColumn
                        x: AppTheme.spaceM
                        y: AppTheme.spaceM
                        width: card.width - 2 * AppTheme.spaceM
                        spacing: AppTheme.spaceS
                        Text {
                            textFormat: Text.PlainText
                            objectName: "outbox-issue-headline-" + card.modelData.id
                            Layout.fillWidth: true
                            text: card.modelData.headline
                            color: AppTheme.surfaces.textStrong
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            wrapMode: Text.Wrap
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "outbox-issue-reason-" + card.modelData.id
                            Layout.fillWidth: true
                            text: card.modelData.reason
                            color: AppTheme.surfaces.textStrong
                            font: AppTheme.bodyMedium
                            wrapMode: Text.Wrap
                        }
                        Text {
                            textFormat: Text.PlainText
                            visible: card.modelData.createHint
                            Layout.fillWidth: true
                            text: Copy.t("outboxDiscardCreateHint")
                            color: AppTheme.surfaces.textMuted
                            font: AppTheme.bodySmall
                            wrapMode: Text.Wrap
                        }
                        Flow {
                            Layout.fillWidth: true
                            layoutDirection: Qt.RightToLeft
                            spacing: AppTheme.spaceS
                            PelarButton {
                                objectName: "outbox-issue-discard-" + card.modelData.id
                                variant: "filled"
                                ink: AppTheme.colors.onError
                                text: Copy.t("outboxDiscard")
                                background: Rectangle {
                                    radius: AppTheme.controlRadius
                                    color: AppTheme.colors.error
                                    opacity: parent.down ? 0.8 : 1
                                }
                                onClicked: sheet.state.discard(card.modelData.id)
                            }
                            PelarButton {
                                objectName: "outbox-issue-retry-" + card.modelData.id
                                variant: "outlined"
                                text: Copy.t("retry")
                                onClicked: sheet.state.retry(card.modelData.id)
                            }
                        }
                    }
                }
            }
        }
    }
}
