pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Turns free dives into trips: by gap, per country (new trips or one existing trip), or
// into the existing trip whose dates they fall in. Enter confirms, Escape cancels.
FocusScope {
    id: sheet
    objectName: "smart-trip-dialog"
    property NavigatorRoute route: null
    required property SmartTripDialogState state
    readonly property bool narrow: sheet.Window.width > 0 && sheet.Window.width < 420
    readonly property bool confirmable: !sheet.state.busy && sheet.state.canConfirm

    implicitHeight: column.implicitHeight + 2 * AppTheme.spaceXl
    Component.onCompleted: sheet.forceActiveFocus()
    Keys.onEscapePressed: sheet.cancel()
    Keys.onReturnPressed: if (sheet.confirmable) sheet.state.confirm()
    Keys.onEnterPressed: if (sheet.confirmable) sheet.state.confirm()

    function cancel() { if (!sheet.state.busy && sheet.route) sheet.route.close(false) }

    Connections {
        target: sheet.state
        function onCloseRequested(result) { if (sheet.route) sheet.route.close(result) }
    }
    Binding {
        target: sheet.route
        when: sheet.route !== null
        property: "dismissible"
        value: !sheet.state.busy
    }

    EditorSheetChrome {
        anchors.fill: parent
        panelKey: "smart-trip-sheet"
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: AppTheme.spaceXl
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarSheetCloseButton {
                    objectName: "smart-trip-close"
                    handled: true
                    enabled: !sheet.state.busy
                    onPressedClose: sheet.cancel()
                }
                PelarText {
                    Layout.fillWidth: true
                    role: "display"
                    text: Copy.t("smartTrip")
                    elide: Text.ElideRight
                }
                PelarButton {
                    objectName: "smart-trip-cancel"
                    variant: "text"
                    text: Copy.t("cancel")
                    enabled: !sheet.state.busy
                    onClicked: sheet.cancel()
                }
                PelarButton {
                    objectName: "smart-trip-confirm"
                    variant: "filled"
                    text: sheet.state.busy ? Copy.t("busy") : sheet.state.confirmLabel
                    enabled: sheet.confirmable
                    onClicked: sheet.state.confirm()
                }
            }
            PelarText {
                objectName: "smart-trip-error"
                Layout.fillWidth: true
                visible: sheet.state.errorText !== ""
                text: sheet.state.errorText
                color: AppTheme.colors.error
                wrapMode: Text.Wrap
            }

            PelarFlickable {
                id: scroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: body.implicitHeight
                contentHeight: body.implicitHeight
                clip: true
                ColumnLayout {
                    id: body
                    width: scroller.width
                    spacing: AppTheme.spaceM

                    Row {
                        id: modes
                        objectName: "smart-trip-mode"
                        spacing: 0
                        Repeater {
                            model: [
                                { mode: "gap", label: "smartTripModeGap", short: "smartTripModeGapShort" },
                                { mode: "country", label: "smartTripModeCountry", short: "smartTripModeCountryShort" },
                                { mode: "window", label: "smartTripModeWindow", short: "smartTripModeWindowShort" }
                            ]
                            delegate: PelarButton {
                                id: segment
                                required property var modelData
                                objectName: "smart-trip-mode-" + segment.modelData.mode
                                focus: segment.modelData.mode === "gap"
                                variant: sheet.state.mode === segment.modelData.mode ? "filled" : "tonal"
                                text: Copy.t(sheet.narrow ? segment.modelData.short : segment.modelData.label)
                                Accessible.name: Copy.t(segment.modelData.label)
                                Accessible.checked: sheet.state.mode === segment.modelData.mode
                                onClicked: sheet.state.mode = segment.modelData.mode
                            }
                        }
                    }
                    PelarText {
                        objectName: "smart-trip-hint"
                        Layout.fillWidth: true
                        role: "caption"
                        text: sheet.state.modeHint
                        wrapMode: Text.Wrap
                    }
                    SmartGapStepper {
                        Layout.fillWidth: true
                        visible: sheet.state.mode !== "window"
                        state: sheet.state
                        keyPrefix: "smart-trip-"
                    }
                    Row {
                        objectName: "smart-trip-country-action"
                        visible: sheet.state.mode === "country"
                        spacing: 0
                        Repeater {
                            model: [
                                { action: "create", label: "smartTripCreateSelected" },
                                { action: "assign", label: "smartTripAssignSelected" }
                            ]
                            delegate: PelarButton {
                                id: choice
                                required property var modelData
                                objectName: "smart-trip-country-" + choice.modelData.action
                                variant: sheet.state.countryAction === choice.modelData.action ? "filled" : "tonal"
                                text: Copy.t(choice.modelData.label)
                                Accessible.checked: sheet.state.countryAction === choice.modelData.action
                                onClicked: sheet.state.countryAction = choice.modelData.action
                            }
                        }
                    }
                    PelarComboBox {
                        id: tripPick
                        objectName: "smart-trip-assign-trip"
                        Layout.fillWidth: true
                        visible: sheet.state.mode === "country" && sheet.state.countryAction === "assign"
                        label: Copy.t("smartTripPickTrip")
                        model: sheet.state.tripChoices
                        textRole: "name"
                        valueRole: "id"
                        currentIndex: -1
                        displayText: currentIndex < 0 ? Copy.t("smartTripPickTrip") : currentText
                        onActivated: sheet.state.pickedTrip = currentValue
                        Connections {
                            target: sheet.state
                            function onFormChanged() {
                                if (sheet.state.pickedTrip === "") tripPick.currentIndex = -1
                            }
                        }
                    }
                    SmartClusterList {
                        objectName: "smart-trip-clusters"
                        Layout.fillWidth: true
                        Layout.preferredHeight: sheet.state.listHeight
                        visible: sheet.state.mode !== "window"
                        state: sheet.state
                    }
                    Item {
                        objectName: "smart-trip-window-list"
                        Layout.fillWidth: true
                        Layout.preferredHeight: sheet.state.listHeight
                        visible: sheet.state.mode === "window"
                        PelarText {
                            objectName: "smart-trip-no-candidates"
                            anchors.centerIn: parent
                            width: parent.width
                            visible: windowView.count === 0
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            role: "muted"
                            text: Copy.t("smartTripNoCandidates")
                        }
                        PelarListView {
                            id: windowView
                            anchors.fill: parent
                            clip: true
                            spacing: AppTheme.spaceXs
                            activeFocusOnTab: false
                            model: sheet.state.windowRows
                            delegate: PelarCheckBox {
                                id: windowRow
                                required property int index
                                required property string key
                                required property string diveId
                                required property string title
                                required property string subtitle
                                required property bool ticked
                                objectName: windowRow.key
                                width: ListView.view.width
                                checkable: false
                                checked: windowRow.ticked
                                text: windowRow.title
                                Accessible.name: windowRow.title + ", " + windowRow.subtitle
                                onClicked: sheet.state.toggleWindowDive(windowRow.diveId)
                                onActiveFocusChanged: if (activeFocus) ListView.view.positionViewAtIndex(windowRow.index, ListView.Contain)
                                contentItem: ColumnLayout {
                                    spacing: 0
                                    PelarText {
                                        Layout.fillWidth: true
                                        leftPadding: windowRow.indicator.width + windowRow.spacing
                                        text: windowRow.title
                                        role: "strong"
                                        elide: Text.ElideRight
                                    }
                                    PelarText {
                                        Layout.fillWidth: true
                                        leftPadding: windowRow.indicator.width + windowRow.spacing
                                        text: windowRow.subtitle
                                        role: "caption"
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

}
