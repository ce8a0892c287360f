pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// Makes new trips, new categories or both from clusters of free dives, after asking.
// Enter confirms, Escape cancels.
FocusScope {
    id: sheet
    objectName: "smart-dive-group-dialog"
    property NavigatorRoute route: null
    required property SmartDiveGroupDialogState state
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
        panelKey: "smart-dive-group-sheet"
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: AppTheme.spaceXl
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarSheetCloseButton {
                    objectName: "smart-dive-group-close"
                    handled: true
                    enabled: !sheet.state.busy
                    onPressedClose: sheet.cancel()
                }
                PelarText {
                    Layout.fillWidth: true
                    role: "display"
                    text: Copy.t("smartDiveGroup")
                    elide: Text.ElideRight
                }
                PelarButton {
                    objectName: "smart-dive-group-cancel"
                    variant: "text"
                    text: Copy.t("cancel")
                    enabled: !sheet.state.busy
                    onClicked: sheet.cancel()
                }
                PelarButton {
                    objectName: "smart-dive-group-confirm"
                    variant: "filled"
                    text: sheet.state.busy ? Copy.t("busy") : Copy.t("smartDiveGroupApply")
                    enabled: sheet.confirmable
                    onClicked: sheet.state.confirm()
                }
            }
            PelarText {
                objectName: "smart-dive-group-error"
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
                        objectName: "smart-dive-group-mode"
                        spacing: 0
                        Repeater {
                            model: [
                                { mode: "gap", label: "smartTripModeGap", short: "smartTripModeGapShort" },
                                { mode: "country", label: "smartTripModeCountry", short: "smartTripModeCountryShort" }
                            ]
                            delegate: PelarButton {
                                id: segment
                                required property var modelData
                                objectName: "smart-dive-group-mode-" + segment.modelData.mode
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
                        objectName: "smart-dive-group-hint"
                        Layout.fillWidth: true
                        role: "caption"
                        text: sheet.state.modeHint
                        wrapMode: Text.Wrap
                    }
                    SmartGapStepper {
                        Layout.fillWidth: true
                        state: sheet.state
                        keyPrefix: "smart-dive-group-"
                    }
                    PelarCheckBox {
                        objectName: "smart-dive-group-create-trip"
                        Layout.fillWidth: true
                        text: Copy.t("smartDiveGroupCreateTrip")
                        checkable: false
                        checked: sheet.state.createTrips
                        onClicked: sheet.state.createTrips = !sheet.state.createTrips
                    }
                    PelarCheckBox {
                        objectName: "smart-dive-group-create-category"
                        Layout.fillWidth: true
                        text: Copy.t("smartDiveGroupCreateCategory")
                        checkable: false
                        checked: sheet.state.createCategories
                        onClicked: sheet.state.createCategories = !sheet.state.createCategories
                    }
                    SmartClusterList {
                        objectName: "smart-dive-group-clusters"
                        Layout.fillWidth: true
                        Layout.preferredHeight: sheet.state.listHeight
                        state: sheet.state
                    }
                }
            }
        }
    }

    SmartQuestion {
        state: sheet.state
        kind: "confirm"
        frameKey: "smart-dive-group-confirm-dialog"
        yesKey: "smart-dive-group-confirm-yes"
    }
    SmartQuestion {
        state: sheet.state
        kind: "replace"
        frameKey: "smart-dive-group-replace-dialog"
        yesKey: "smart-dive-group-replace-yes"
    }
}
