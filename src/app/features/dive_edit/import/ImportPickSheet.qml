import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The dives of an import file: which to bring in, and whether a near match may be
// overwritten. Closes with the picks, or with nothing when cancelled.
FocusScope {
    id: sheet
    objectName: "import-pick"
    property NavigatorRoute route: null
    required property ImportPickSheetState pick

    readonly property var selection: pick.selection
    readonly property var overwrites: pick.overwrites
    readonly property real listMaxHeight: Math.max(240, Math.min(640, Window.height * 0.6))

    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceL
    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }
    Rectangle {
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    Keys.onEscapePressed: if (route) route.dismiss()
    // Space ticks a row; Enter anywhere else takes what is chosen, as a dialog's default button.
    Keys.onReturnPressed: confirm()
    Keys.onEnterPressed: confirm()
    // The navigator focuses the route's frame; the keyboard starts on the first row.
    Component.onCompleted: Qt.callLater(() => sheet.forceActiveFocus())

    function confirm() {
        if (pick.anySelected) route.close(pick.result())
    }
    // With one dive to take, Enter on a row takes that one; otherwise it takes the ticked ones.
    function enterOn(candidate) {
        if (pick.single) pick.toggle(candidate)
        confirm()
    }

    ColumnLayout {
        id: column
        x: AppTheme.spaceL
        y: AppTheme.spaceL
        width: sheet.width - 2 * AppTheme.spaceL
        spacing: AppTheme.spaceS

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: sheet.pick.title
            font: AppTheme.titleLarge
            color: AppTheme.colors.text
            wrapMode: Text.Wrap
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: sheet.pick.subtitle
            font: AppTheme.bodyMedium
            color: AppTheme.surfaces.textMuted
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: sheet.pick.selectionBarShown
            spacing: 0
            RowLayout {
                spacing: AppTheme.spaceS
                PelarButton {
                    objectName: "import-pick-all"
                    variant: "text"
                    text: Copy.t("importSelectAll")
                    enabled: sheet.pick.selectAllEnabled
                    onClicked: sheet.pick.selectAll()
                }
                PelarButton {
                    objectName: "import-pick-none"
                    variant: "text"
                    text: Copy.t("importSelectNone")
                    enabled: sheet.pick.anySelected
                    onClicked: sheet.pick.selectNone()
                }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "import-pick-count"
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceS
                text: sheet.pick.countText
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
            }
        }

        PelarFlickable {
            id: list
            objectName: "import-pick-list"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(rowsColumn.implicitHeight, sheet.listMaxHeight)
            contentHeight: rowsColumn.implicitHeight
            clip: true
            Column {
                id: rowsColumn
                width: list.width
                spacing: AppTheme.spaceXs
                Repeater {
                    model: sheet.pick.rows
                    delegate: Column {
                        id: rowBox
                        required property var modelData
                        required property int index
                        readonly property int candidate: modelData.index
                        readonly property bool known: modelData.known
                        readonly property bool selected: sheet.selection.indexOf(candidate) >= 0
                        readonly property bool faded: known && !sheet.pick.single
                        width: rowsColumn.width
                        opacity: faded ? 0.55 : 1

                        AbstractButton {
                            id: rowButton
                            // The interface's own press of a Qt Quick button clicks nothing.
                            Accessible.onPressAction: if (enabled) clicked()
                            objectName: rowBox.faded ? "import-pick-known-" + rowBox.candidate
                                                     : "import-pick-" + rowBox.candidate
                            width: parent.width
                            implicitHeight: rowContent.implicitHeight + 2 * AppTheme.spaceS
                            enabled: !rowBox.known
                            focus: rowBox.index === 0
                            focusPolicy: Qt.StrongFocus
                            checkable: false
                            checked: rowBox.selected
                            Accessible.role: sheet.pick.single ? Accessible.RadioButton : Accessible.CheckBox
                            Accessible.name: modelData.title + ", " + modelData.subtitle
                            Accessible.checked: rowBox.selected
                            Keys.onReturnPressed: sheet.enterOn(rowBox.candidate)
                            Keys.onEnterPressed: sheet.enterOn(rowBox.candidate)
                            onClicked: sheet.pick.toggle(rowBox.candidate)
                            background: Rectangle {
                                radius: AppTheme.controlRadius
                                color: rowButton.visualFocus || rowButton.hovered ? AppTheme.surfaces.chipFill
                                                                                   : "transparent"
                                border.width: rowButton.visualFocus ? 2 : 0
                                border.color: AppTheme.surfaces.accent
                            }
                            contentItem: RowLayout {
                                id: rowContent
                                spacing: AppTheme.spaceM
                                Item {
                                    Layout.leftMargin: AppTheme.spaceS
                                    implicitWidth: 22
                                    implicitHeight: 22
                                    // A radio mark, a check box or, for a dive already in the
                                    // logbook, a check circle.
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: sheet.pick.single || rowBox.faded ? width / 2 : 4
                                        color: rowBox.faded || (rowBox.selected && !sheet.pick.single)
                                               ? AppTheme.surfaces.accent : "transparent"
                                        border.width: 2
                                        border.color: rowBox.selected || rowBox.faded ? AppTheme.surfaces.accent
                                                                                      : AppTheme.colors.outline
                                        Rectangle {
                                            anchors.centerIn: parent
                                            visible: sheet.pick.single && rowBox.selected
                                            width: 10
                                            height: 10
                                            radius: 5
                                            color: AppTheme.surfaces.accent
                                        }
                                        Text {
                                            anchors.centerIn: parent
                                            visible: rowBox.faded || (rowBox.selected && !sheet.pick.single)
                                            text: "✓"
                                            color: AppTheme.colors.onPrimary
                                            font.family: AppTheme.fontFamily
                                            font.pixelSize: 14
                                            font.bold: true
                                        }
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        text: rowBox.modelData.title
                                        font: AppTheme.bodyLarge
                                        color: AppTheme.colors.text
                                        elide: Text.ElideRight
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                        text: rowBox.modelData.subtitle
                                        font: AppTheme.bodySmall
                                        color: AppTheme.surfaces.textMuted
                                        wrapMode: Text.Wrap
                                    }
                                }
                            }
                        }
                        Switch {
                            id: overwriteSwitch
                            objectName: "import-overwrite-" + rowBox.candidate
                            visible: rowBox.selected && rowBox.modelData.overlaps
                            x: AppTheme.spaceXl
                            width: parent.width - AppTheme.spaceXl
                            checked: sheet.overwrites.indexOf(rowBox.candidate) >= 0
                            text: Copy.t("overwriteExisting")
                            Accessible.name: text
                            onToggled: sheet.pick.setOverwrite(rowBox.candidate, checked)
                            contentItem: Column {
                                leftPadding: overwriteSwitch.indicator.width + overwriteSwitch.spacing
                                Text {
                                    textFormat: Text.PlainText
                                    text: Copy.t("overwriteExisting")
                                    color: AppTheme.colors.text
                                    font: AppTheme.bodyMedium
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: Copy.t("almostSameDive")
                                    color: AppTheme.surfaces.textMuted
                                    font: AppTheme.bodySmall
                                    width: overwriteSwitch.width - overwriteSwitch.indicator.width
                                           - overwriteSwitch.spacing
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: AppTheme.spaceS
            spacing: AppTheme.spaceS
            Item { Layout.fillWidth: true }
            PelarButton {
                objectName: "import-pick-cancel"
                variant: "text"
                text: Copy.t("cancel")
                onClicked: sheet.route.dismiss()
            }
            PelarButton {
                objectName: "import-pick-confirm"
                text: sheet.pick.confirmLabel
                enabled: sheet.pick.anySelected
                onClicked: sheet.confirm()
            }
        }
    }
}
