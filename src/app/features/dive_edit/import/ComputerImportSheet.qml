import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Brings dives in from a dive computer's dump file: brand, type, file, then the dives.
FocusScope {
    id: sheet
    objectName: "computer-import-sheet"
    property NavigatorRoute route: null
    required property ComputerImportSheetState importer
    readonly property ComputerImportSheetState st: importer
    readonly property var liveSources: st.liveSources

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.panelRadius
        color: AppTheme.colors.background
    }
    Rectangle {
        anchors.fill: parent
        radius: AppTheme.panelRadius
        color: AppTheme.surfaces.sheetFill
    }
    Keys.onEscapePressed: if (route) route.dismiss()
    // The navigator focuses the route's frame; the keyboard starts in the search field.
    Component.onCompleted: Qt.callLater(() => sheet.forceActiveFocus())
    Component.onDestruction: st.closeSheet()

    Connections {
        target: sheet.st
        function onCompleted() { if (sheet.route) sheet.route.close("done") }
        function onListReset() { list.positionViewAtBeginning() }
        function onQueryChanged() { if (search.text !== sheet.st.query) search.text = sheet.st.query }
    }

    component Chip: Rectangle {
        id: chip
        property string label: ""
        property bool deletable: true
        signal deleted()
        implicitHeight: AppTheme.compactControlHeight
        implicitWidth: chipRow.implicitWidth + AppTheme.spaceM
        radius: AppTheme.largeRadius
        color: AppTheme.surfaces.chipFill
        border.width: AppTheme.hairline
        border.color: AppTheme.surfaces.panelBorder
        Accessible.name: label
        RowLayout {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            x: AppTheme.spaceM
            spacing: AppTheme.spaceXs
            Label {
                textFormat: Text.PlainText
                text: chip.label
                font: AppTheme.labelLarge
                color: AppTheme.colors.text
            }
            ToolButton {
                // The interface's own press of a Qt Quick button clicks nothing.
                Accessible.onPressAction: if (enabled) clicked()
                objectName: chip.objectName + "-delete"
                implicitWidth: AppTheme.chipHeight
                implicitHeight: AppTheme.chipHeight
                enabled: chip.deletable
                text: "✕"
                palette.buttonText: AppTheme.colors.text
                Accessible.name: Copy.t("delete") + " " + chip.label
                onClicked: chip.deleted()
            }
        }
    }

    component SourceChip: AbstractButton {
        id: source
        // The interface's own press of a Qt Quick button clicks nothing.
        Accessible.onPressAction: if (enabled) clicked()
        property string sourceName: ""
        readonly property bool selected: sheet.st.source === sourceName
        objectName: "computer-import-source-" + sourceName
        implicitHeight: 34
        implicitWidth: sourceLabel.implicitWidth + 2 * AppTheme.spaceL
        enabled: !sheet.st.busy
        checkable: false
        checked: selected
        Accessible.role: Accessible.RadioButton
        Accessible.name: text
        Accessible.checked: selected
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: 17
            color: source.selected ? AppTheme.surfaces.accent : AppTheme.surfaces.chipFill
            border.width: source.visualFocus ? 2 : 1
            border.color: source.visualFocus ? AppTheme.colors.text : AppTheme.surfaces.panelBorder
        }
        contentItem: Label {
            id: sourceLabel
            textFormat: Text.PlainText
            text: source.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: AppTheme.labelLarge
            color: source.selected ? AppTheme.colors.onPrimary : AppTheme.colors.text
        }
        onClicked: sheet.st.selectSource(sourceName)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: AppTheme.spaceL
        spacing: AppTheme.spaceS

        RowLayout {
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Copy.t("moreImportComputer")
                font: AppTheme.titleLarge
                color: AppTheme.colors.text
                elide: Text.ElideRight
            }
            PelarSheetCloseButton {
                objectName: "computer-import-close"
                route: sheet.route
            }
        }

        Flow {
            Layout.fillWidth: true
            visible: sheet.st.vendorId !== "" || sheet.st.model !== ""
            spacing: AppTheme.spaceS
            Label {
                textFormat: Text.PlainText
                height: AppTheme.compactControlHeight
                visible: sheet.st.remembered
                text: Copy.t("lastComputer")
                verticalAlignment: Text.AlignVCenter
                font: AppTheme.labelMedium
                color: AppTheme.surfaces.textMuted
            }
            Chip {
                objectName: "computer-import-vendor-chip"
                visible: sheet.st.vendorId !== ""
                label: sheet.st.vendorLabel
                deletable: !sheet.st.busy
                onDeleted: sheet.st.clearVendor()
            }
            Chip {
                objectName: "computer-import-model-chip"
                visible: sheet.st.model !== ""
                label: sheet.st.model
                deletable: !sheet.st.busy
                onDeleted: sheet.st.clearModel()
            }
            PelarButton {
                objectName: "computer-import-forget"
                visible: sheet.st.remembered
                enabled: !sheet.st.busy
                variant: "text"
                text: Copy.t("forgetComputer")
                onClicked: sheet.st.forget()
            }
        }

        TextField {
            id: search
            objectName: "computer-import-search"
            Layout.fillWidth: true
            visible: sheet.st.step !== "source"
            enabled: !sheet.st.loading && !sheet.st.busy
            focus: true
            placeholderText: sheet.st.searchHint
            placeholderTextColor: AppTheme.colors.inputHint
            color: AppTheme.colors.text
            font: AppTheme.bodyLarge
            Accessible.name: placeholderText
            background: Rectangle {
                radius: AppTheme.controlRadius
                color: AppTheme.surfaces.chipFill
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? AppTheme.surfaces.accent : AppTheme.surfaces.panelBorder
            }
            onTextEdited: sheet.st.setQuery(text)
            Keys.onDownPressed: list.forceActiveFocus()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "computer-import-loading"
                anchors.centerIn: parent
                visible: sheet.st.loading
                running: visible
            }

            PelarListView {
                id: list
                objectName: sheet.st.step === "type" ? "computer-import-models" : "computer-import-vendors"
                anchors.fill: parent
                visible: sheet.st.step === "brand" || sheet.st.step === "type"
                Accessible.name: sheet.st.step === "type" ? Copy.t("model") : Copy.t("brand")
                interactive: true
                keyNavigationEnabled: true
                activeFocusOnTab: true
                model: sheet.st.listRows
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn
                highlightFollowsCurrentItem: true
                delegate: PelarItemDelegate {
                    id: row
                    required property string kind
                    required property string key
                    required property string title
                    required property string subtitle
                    required property string vendor
                    required property string computer
                    required property int index
                    objectName: row.key
                    width: row.ListView.view.width - AppTheme.scrollBarThickness - AppTheme.spaceS
                    Accessible.name: row.title + (row.subtitle !== "" ? ", " + row.subtitle : "")
                    highlighted: row.ListView.isCurrentItem && row.ListView.view.activeFocus
                    background: Rectangle {
                        radius: AppTheme.controlRadius
                        color: row.highlighted || row.hovered || row.visualFocus ? AppTheme.surfaces.chipFill
                                                                                 : "transparent"
                    }
                    contentItem: Column {
                        spacing: 2
                        Label {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: row.title
                            font: AppTheme.bodyLarge
                            color: AppTheme.colors.text
                            elide: Text.ElideRight
                        }
                        Label {
                            textFormat: Text.PlainText
                            width: parent.width
                            visible: text !== ""
                            text: row.subtitle
                            font: AppTheme.bodySmall
                            color: AppTheme.surfaces.textMuted
                            elide: Text.ElideRight
                        }
                    }
                    function choose() {
                        if (row.kind === "vendor") sheet.st.chooseVendor(row.vendor)
                        else if (row.kind === "model") sheet.st.chooseModel(row.computer)
                        else sheet.st.chooseHit(row.vendor, row.computer)
                    }
                    onClicked: choose()
                }
                Keys.onReturnPressed: if (currentItem) currentItem.choose()
                Keys.onEnterPressed: if (currentItem) currentItem.choose()
            }

            Label {
                textFormat: Text.PlainText
                objectName: "computer-import-empty"
                anchors.centerIn: parent
                width: parent.width
                visible: sheet.st.emptyText !== ""
                text: sheet.st.emptyText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: AppTheme.bodyMedium
                color: AppTheme.surfaces.textMuted
            }

            PelarFlickable {
                id: sourceStep
                anchors.fill: parent
                visible: sheet.st.step === "source"
                contentHeight: sourceColumn.implicitHeight
                clip: true
                ColumnLayout {
                    id: sourceColumn
                    width: sourceStep.width
                    spacing: AppTheme.spaceS
                    // Where the platform reads no live computer, the file is the only
                    // source and there is nothing to choose.
                    Label {
                        textFormat: Text.PlainText
                        visible: sheet.liveSources.length > 0
                        text: Copy.t("source")
                        font: AppTheme.labelLarge
                        color: AppTheme.surfaces.textMuted
                    }
                    Flow {
                        Layout.fillWidth: true
                        visible: sheet.liveSources.length > 0
                        spacing: AppTheme.spaceS
                        SourceChip {
                            sourceName: "bluetooth"
                            text: "Bluetooth"
                            visible: sheet.liveSources.indexOf("bluetooth") >= 0
                        }
                        SourceChip {
                            sourceName: "usb"
                            text: "USB"
                            visible: sheet.liveSources.indexOf("usb") >= 0
                        }
                        SourceChip { sourceName: "dump"; text: Copy.t("dumpFallback") }
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        objectName: "computer-import-source-hint"
                        text: sheet.st.source === "dump" ? Copy.t("computerImportFileHint") : Copy.t("btThenUsb")
                        font: AppTheme.bodySmall
                        color: AppTheme.surfaces.textMuted
                        wrapMode: Text.Wrap
                    }
                    PelarButton {
                        objectName: "computer-import-pick-dump"
                        visible: sheet.st.source === "dump"
                        variant: "outlined"
                        lineIcon: "upload"
                        enabled: !sheet.st.busy && !sheet.st.picking
                        text: sheet.st.dumpName !== "" ? sheet.st.dumpName : Copy.t("pickDump")
                        onClicked: sheet.st.pickDump()
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: sheet.st.source !== "dump"
                        spacing: AppTheme.spaceS
                        PelarButton {
                            objectName: "computer-import-scan"
                            enabled: !sheet.st.scanning && !sheet.st.busy
                            text: sheet.st.scanning ? Copy.t("searchingEllipsis")
                                                    : Copy.t("computerScanBus", { bus: sheet.st.busLabel })
                            onClicked: sheet.st.scan()
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "computer-import-no-hits"
                            Layout.fillWidth: true
                            visible: !sheet.st.scanning && sheet.st.hits.length === 0
                            text: sheet.st.noHitsText
                            font: AppTheme.bodySmall
                            color: AppTheme.surfaces.textMuted
                            wrapMode: Text.Wrap
                        }
                        Repeater {
                            model: sheet.st.hits
                            PelarItemDelegate {
                                id: hit
                                required property var modelData
                                objectName: "computer-import-hit-" + modelData.id
                                Layout.fillWidth: true
                                text: modelData.name
                                contentItem: PelarText { text: hit.text; elide: Text.ElideRight }
                                onClicked: sheet.st.chooseDevice(modelData.id)
                            }
                        }
                        PelarButton {
                            objectName: "computer-import-fallback-dump"
                            variant: "text"
                            enabled: !sheet.st.busy && !sheet.st.picking
                            text: sheet.st.dumpName !== "" ? sheet.st.dumpName : Copy.t("dumpLastResort")
                            onClicked: sheet.st.pickDump()
                        }
                    }
                }
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "computer-import-message"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.st.message
            font: AppTheme.bodyMedium
            color: AppTheme.colors.text
            wrapMode: Text.Wrap
        }
        PelarButton {
            objectName: "computer-import-read-all-no-new"
            visible: sheet.st.noNewDives
            enabled: sheet.st.readAllEnabled
            variant: "text"
            text: Copy.t("readAllDives")
            onClicked: sheet.st.readAll()
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: sheet.st.model !== ""
            spacing: AppTheme.spaceS
            ComputerImportProgressBar {
                Layout.fillWidth: true
                visible: sheet.st.progressShown
                fraction: sheet.st.progressValue
            }
            PelarButton {
                objectName: "computer-import-submit"
                Layout.fillWidth: true
                enabled: sheet.st.submitEnabled
                busy: sheet.st.busy
                text: sheet.st.submitLabel
                onClicked: sheet.st.submit()
            }
            PelarButton {
                objectName: "computer-import-read-all"
                Layout.fillWidth: true
                visible: sheet.st.readAllShown
                enabled: sheet.st.readAllEnabled
                variant: "text"
                text: Copy.t("readAllDives")
                onClicked: sheet.st.readAll()
            }
        }
    }
}
