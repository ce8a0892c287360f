import QtQuick
import QtQuick.Layouts
import Pelarvinde

// Creates or edits a trip: its name, first and last day, and four flags.
FocusScope {
    id: sheet
    objectName: state.frameKey
    property NavigatorRoute route: null
    required property TripEditorPageState state

    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    Keys.onEscapePressed: if (route) route.dismiss()
    Component.onCompleted: nameField.forceActiveFocus()
    Connections {
        target: sheet.state
        function onCloseRequested(saved) { if (sheet.route) sheet.route.close(saved) }
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "trip-editor-page"
        PelarFlickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.implicitHeight + 2 * AppTheme.spaceXl
            ColumnLayout {
                id: column
                x: AppTheme.spaceXl
                y: AppTheme.spaceXl
                width: scroller.width - 2 * AppTheme.spaceXl
                spacing: AppTheme.spaceS

                CatalogEditorHeader {
                    Layout.fillWidth: true
                    keyPrefix: "trip-editor"
                    title: Copy.t(sheet.state.isNew ? "moreNewTrip" : "editTrip")
                    saving: sheet.state.saving
                    errorText: sheet.state.errorText
                    onCloseClicked: if (sheet.route) sheet.route.dismiss()
                    onSaveClicked: sheet.state.save()
                }
                PelarText { role: "fieldLabel"; text: Copy.t("trip") }
                PelarTextField {
                    id: nameField
                    objectName: "trip-editor-name"
                    Layout.fillWidth: true
                    dense: true
                    label: Copy.t("trip")
                    maximumLength: 200
                    text: sheet.state.name
                    onTextEdited: sheet.state.name = text
                    Keys.onReturnPressed: sheet.state.save()
                    Keys.onEnterPressed: sheet.state.save()
                }
                RowLayout {
                    id: days
                    Layout.fillWidth: true
                    Layout.topMargin: AppTheme.spaceM
                    Layout.bottomMargin: AppTheme.spaceM
                    spacing: AppTheme.spaceS
                    TripDateTile {
                        id: startTile
                        objectName: "trip-editor-start"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        label: Copy.t("tripStartedOn")
                        value: sheet.state.startText
                        onClicked: sheet.state.openStartPicker()
                    }
                    TripDateTile {
                        id: endTile
                        objectName: "trip-editor-end"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        label: Copy.t("tripEndedOn")
                        value: sheet.state.endText
                        onClicked: sheet.state.openEndPicker()
                    }
                }
                CatalogFlagRow {
                    Layout.fillWidth: true
                    key: "trip-editor-locked"
                    title: Copy.t("lockTrip")
                    checked: sheet.state.locked
                    onFlagToggled: on => sheet.state.locked = on
                }
                CatalogFlagRow {
                    Layout.fillWidth: true
                    key: "trip-editor-printable"
                    title: Copy.t("allowPrintTrip")
                    checked: sheet.state.printable
                    onFlagToggled: on => sheet.state.printable = on
                }
                CatalogFlagRow {
                    Layout.fillWidth: true
                    key: "trip-editor-displayed"
                    title: Copy.t("makeTripVisible")
                    checked: sheet.state.displayed
                    onFlagToggled: on => sheet.state.displayed = on
                }
                CatalogFlagRow {
                    Layout.fillWidth: true
                    key: "trip-editor-stats"
                    title: Copy.t("includeTripStats")
                    checked: sheet.state.calcStats
                    onFlagToggled: on => sheet.state.calcStats = on
                }
            }
        }
    }
}
