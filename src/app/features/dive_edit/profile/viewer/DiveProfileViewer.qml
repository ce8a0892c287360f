import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pelarvinde

// The profile viewer's content: header, profile choice, tissue switch, the chart, the
// sample card of the moment pointed at, the legend and the disclaimer.
Rectangle {
    id: viewer
    objectName: "dive-profile-viewer"
    required property DiveProfileViewerState viewerState
    signal closeRequested()

    color: AppTheme.colors.background
    Rectangle {
        // The sheet fill is translucent; the base keeps it readable over anything.
        anchors.fill: parent
        color: AppTheme.surfaces.sheetFill
    }
    Keys.onEscapePressed: closeRequested()

    PelarFlickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * AppTheme.spaceL

        ColumnLayout {
            id: column
            x: AppTheme.spaceL
            y: AppTheme.spaceL
            width: scroller.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceM

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                Rectangle {
                    // The chart mark in the profile colour.
                    implicitWidth: AppTheme.iconMedium
                    implicitHeight: AppTheme.iconMedium
                    radius: AppTheme.smallRadius
                    color: "transparent"
                    border.color: AppTheme.surfaces.accent
                    border.width: AppTheme.focusRing
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: viewerState.title
                    font: AppTheme.titleLarge
                    color: AppTheme.colors.text
                    elide: Text.ElideRight
                }
                ToolButton {
                    // The interface's own press of a Qt Quick button clicks nothing.
                    Accessible.onPressAction: if (enabled) clicked()
                    palette.buttonText: AppTheme.colors.text
                    objectName: "dive-profile-viewer-close"
                    text: "✕"
                    Accessible.name: Copy.t("close")
                    onClicked: viewer.closeRequested()
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                visible: viewerState.profileCount > 1
                Repeater {
                    model: viewerState.segmentLabels
                    delegate: Button {
                        id: segment
                        // The interface's own press of a Qt Quick button clicks nothing.
                        Accessible.onPressAction: if (enabled) { toggle(); clicked() }
                        required property int index
                        required property string modelData
                        objectName: "dive-profile-segment-" + index
                        text: modelData
                        contentItem: PelarText {
                            text: segment.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        checkable: true
                        checked: !viewerState.compare && viewerState.selectedIndex === index
                        onClicked: viewerState.selectProfile(index)
                    }
                }
                Button {
                    id: compareButton
                    // The interface's own press of a Qt Quick button clicks nothing.
                    Accessible.onPressAction: if (enabled) { toggle(); clicked() }
                    objectName: "dive-profile-compare"
                    text: Copy.t("profileCompare")
                    contentItem: PelarText {
                        text: compareButton.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    checkable: true
                    checked: viewerState.compare
                    onClicked: viewerState.toggleCompare()
                }
            }

            RowLayout {
                objectName: "dive-profile-tissue-row"
                Layout.fillWidth: true
                visible: viewerState.tissueSwitchShown
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        textFormat: Text.PlainText
                        text: Copy.t("tissueLoad")
                        font: AppTheme.titleSmall
                        color: AppTheme.colors.text
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: viewerState.tissueSubtitle
                        font: AppTheme.bodySmall
                        color: AppTheme.surfaces.textMuted
                        wrapMode: Text.WordWrap
                    }
                }
                Switch {
                    objectName: "dive-profile-tissue"
                    Accessible.name: Copy.t("tissueLoad")
                    checked: viewerState.showTissue
                    onToggled: viewerState.setShowTissue(checked)
                }
            }

            BusyIndicator {
                objectName: "dive-profile-loading"
                Layout.alignment: Qt.AlignHCenter
                visible: viewerState.loading
                running: visible
            }

            DiveProfileChart {
                id: chart
                objectName: "dive-profile-chart"
                Layout.fillWidth: true
                Layout.preferredHeight: 360
                visible: !viewerState.loading
                profiles: viewerState.profiles
                compare: viewerState.compare
                selectedIndex: viewerState.selectedIndex
                detailed: true
                fahrenheit: viewerState.fahrenheit
                selectedTime: viewerState.selectedTime
                selectable: true
                tissue: viewerState.tissue
                textColor: AppTheme.colors.text
                mutedTextColor: AppTheme.surfaces.textMuted
                fontFamily: AppTheme.fontFamily
                onPicked: seconds => viewerState.pick(seconds)
                Accessible.role: Accessible.Chart
                Accessible.name: Copy.t("diveProfile")
                Accessible.description: readout
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    radius: AppTheme.controlRadius
                    border.width: chart.activeFocus ? 2 : 0
                    border.color: AppTheme.surfaces.accent
                }
            }

            Label {
                textFormat: Text.PlainText
                objectName: "dive-profile-sample-hint"
                Layout.fillWidth: true
                visible: viewerState.profileCount > 0 && viewerState.sampleCards.length === 0
                text: Copy.t("profileTapHint")
                font: AppTheme.bodyMedium
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }

            ColumnLayout {
                objectName: "dive-profile-sample"
                Layout.fillWidth: true
                visible: viewerState.profileCount > 0 && viewerState.sampleCards.length > 0
                spacing: AppTheme.spaceS
                Repeater {
                    model: viewerState.sampleCards
                    delegate: ColumnLayout {
                        id: card
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXs
                        Label {
                            textFormat: Text.PlainText
                            visible: card.modelData.heading !== ""
                            text: card.modelData.heading
                            font: AppTheme.titleSmall
                            color: AppTheme.colors.text
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: AppTheme.spaceS
                            Repeater {
                                model: card.modelData.cells
                                delegate: Column {
                                    required property var modelData
                                    objectName: modelData.key
                                    width: 96
                                    Label {
                                        textFormat: Text.PlainText
                                        width: parent.width
                                        text: parent.modelData.label
                                        font: AppTheme.labelSmall
                                        color: AppTheme.surfaces.textMuted
                                        elide: Text.ElideRight
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        width: parent.width
                                        text: parent.modelData.value
                                        font: AppTheme.bodyMedium
                                        color: AppTheme.colors.text
                                        wrapMode: Text.WordWrap
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Label {
                textFormat: Text.PlainText
                objectName: "dive-profile-legend"
                Layout.fillWidth: true
                text: viewerState.legend
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }

            Label {
                textFormat: Text.PlainText
                objectName: "dive-profile-tissue-disclaimer"
                Layout.fillWidth: true
                visible: viewerState.professional
                text: Copy.t("tissueLoadDisclaimer")
                font: AppTheme.bodySmall
                color: AppTheme.surfaces.textMuted
                wrapMode: Text.WordWrap
            }
        }
    }
}
