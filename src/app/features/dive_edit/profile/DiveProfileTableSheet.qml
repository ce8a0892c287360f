import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The profile table's content: one row of four fields per sample, add, remove and apply.
Rectangle {
    id: sheet
    objectName: "dive-profile-table"
    required property DiveProfileTableState tableState
    signal closeRequested()

    // Relative widths of the four columns.
    readonly property var columnWeights: [11, 12, 10, 10]
    readonly property real removeWidth: tableState.readOnly ? 0 : 36
    readonly property real cellsWidth: width - 2 * AppTheme.spaceL - removeWidth - 3 * AppTheme.spaceS
    function columnWidth(i) { return cellsWidth * columnWeights[i] / 43 }

    color: AppTheme.colors.background
    Rectangle {
        // The sheet fill is translucent; the base keeps it readable over anything.
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    Keys.onEscapePressed: closeRequested()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: AppTheme.spaceL
        spacing: AppTheme.spaceS

        RowLayout {
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Copy.t("profileTable")
                font: AppTheme.titleLarge
                color: AppTheme.colors.text
            }
            PelarButton {
                variant: "text"
                objectName: "dive-profile-table-close"
                text: "✕"
                Accessible.name: Copy.t("close")
                onClicked: sheet.closeRequested()
            }
        }

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: !tableState.readOnly
            text: Copy.t("profileTableSub")
            font: AppTheme.bodySmall
            color: AppTheme.surfaces.textMuted
            wrapMode: Text.WordWrap
        }

        Row {
            spacing: AppTheme.spaceS
            Repeater {
                model: [tableState.timeHead, tableState.depthHead, tableState.tempHead, tableState.pressureHead]
                delegate: Label {
                    textFormat: Text.PlainText
                    required property int index
                    required property string modelData
                    width: sheet.columnWidth(index)
                    text: modelData
                    font: AppTheme.labelMedium
                    color: AppTheme.surfaces.textMuted
                    elide: Text.ElideRight
                }
            }
        }

        PelarListView {
            id: rows
            objectName: "dive-profile-table-rows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: tableState
            spacing: AppTheme.spaceXs
            delegate: Row {
                id: row
                required property int index
                required property string time
                required property string depth
                required property string temp
                required property string pressure
                spacing: AppTheme.spaceS
                Repeater {
                    model: [row.time, row.depth, row.temp, row.pressure]
                    delegate: TextField {
                        required property int index
                        required property string modelData
                        objectName: "dive-profile-table-cell-" + row.index + "-" + index
                        width: sheet.columnWidth(index)
                        text: modelData
                        readOnly: tableState.readOnly
                        activeFocusOnTab: !tableState.readOnly
                        activeFocusOnPress: !tableState.readOnly
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /[0-9:.,\-]*/ }
                        font: AppTheme.bodyMedium
                        palette.base: AppTheme.colors.surface
                        palette.text: AppTheme.colors.text
                        onTextEdited: tableState.setCell(row.index, index, text)
                    }
                }
                PelarButton {
                    variant: "text"
                    objectName: "dive-profile-table-remove-" + row.index
                    visible: !tableState.readOnly
                    width: 36
                    text: "−"
                    enabled: tableState.rowCount > 1
                    Accessible.name: Copy.t("profileTable") + " −"
                    onClicked: tableState.removeRow(row.index)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: !tableState.readOnly
            PelarButton {
                variant: "tonal"
                objectName: "dive-profile-table-add"
                text: "+ " + Copy.t("profileAddRow")
                onClicked: {
                    tableState.addRow()
                    rows.positionViewAtEnd()
                }
            }
            Item { Layout.fillWidth: true }
            PelarButton {
                objectName: "dive-profile-table-apply"
                text: Copy.t("profileApplyEdits")
                onClicked: tableState.apply()
            }
        }
    }
}
