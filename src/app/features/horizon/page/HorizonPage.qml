pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The diver's horizon: the wished-for sites and the trips planned around them, as
// envelopes with their sites or as a grid of cards.
FocusScope {
    id: page
    objectName: "horizon-page"
    property NavigatorRoute route: null
    required property HorizonPageState state
    focus: true

    Component.onDestruction: page.state.closePage()
    Component.onCompleted: addButton.forceActiveFocus()
    Keys.onEscapePressed: if (route) route.dismiss()

    OverlayGlass {
        anchors.fill: parent
        panelKey: "horizon-bevel"
        sigma: 20
        // Opaque: the cards lie over the globe's title, chips and buttons, and no blur is
        // sure to hide them.
        color: SheetLayout.overlayPageFill(AppTheme.dark)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: AppTheme.spaceM
            spacing: AppTheme.spaceS

            // A gold rule that fades out to both sides.
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: HorizonLook.ruleHeight
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: HorizonLook.gold }
                    GradientStop { position: 1; color: "transparent" }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: AppTheme.spaceL
                Layout.rightMargin: AppTheme.spaceM
                spacing: AppTheme.spaceS
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    PelarText {
                        Layout.fillWidth: true
                        role: "display"
                        bold: true
                        text: Copy.t("moreHorizon")
                        elide: Text.ElideRight
                    }
                    PelarText {
                        objectName: "horizon-header-line"
                        Layout.fillWidth: true
                        role: "caption"
                        color: AppTheme.surfaces.textMuted
                        text: page.state.headerLine
                        elide: Text.ElideRight
                    }
                }
                PelarButton {
                    objectName: "horizon-new-trip"
                    variant: "text"
                    lineIcon: "sailing"
                    ink: HorizonLook.gold
                    text: ""
                    Accessible.name: Copy.t("newTrip")
                    ToolTip.text: Copy.t("newTrip")
                    ToolTip.visible: hovered
                    onClicked: page.state.newTrip()
                }
                PelarButton {
                    id: addButton
                    objectName: "horizon-add-site"
                    variant: "text"
                    lineIcon: "addPin"
                    ink: HorizonLook.gold
                    text: ""
                    Accessible.name: Copy.t("addSite")
                    ToolTip.text: Copy.t("addSite")
                    ToolTip.visible: hovered
                    onClicked: page.state.addSite("")
                }
                PelarButton {
                    objectName: "horizon-close"
                    variant: "text"
                    lineIcon: "close"
                    text: ""
                    Accessible.name: Copy.t("close")
                    ToolTip.text: Copy.t("close")
                    ToolTip.visible: hovered
                    onClicked: if (page.route) page.route.close()
                }
            }

            Row {
                Layout.leftMargin: AppTheme.spaceL
                spacing: AppTheme.spaceS
                Repeater {
                    model: [{ view: "trips", label: "logbookTabTrips" }, { view: "cards", label: "maps" }]
                    SatelliteChip {
                        id: viewChip
                        required property var modelData
                        objectName: "horizon-view-" + modelData.view
                        label: Copy.t(modelData.label)
                        selected: page.state.view === modelData.view
                        onTapped: page.state.setView(viewChip.modelData.view)
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            visible: viewChip.selected
                            color: HorizonLook.goldSelected
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyRing {
                    objectName: "horizon-loading"
                    anchors.centerIn: parent
                    running: page.state.loading
                    visible: page.state.loading
                }
                PelarText {
                    objectName: "horizon-error"
                    anchors.centerIn: parent
                    width: parent.width - 2 * AppTheme.spaceXl
                    visible: !page.state.loading && page.state.errorText !== ""
                    color: AppTheme.surfaces.textMuted
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: page.state.errorText
                }

                // Nothing planned yet.
                ColumnLayout {
                    objectName: "horizon-empty"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 2 * AppTheme.spaceXl, AppTheme.dialogContentWidth)
                    visible: !page.state.loading && page.state.errorText === "" && page.state.boardEmpty
                    spacing: AppTheme.spaceM
                    LineIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "explore"
                        size: HorizonLook.emptyIcon
                        color: HorizonLook.gold
                    }
                    PelarText {
                        Layout.fillWidth: true
                        role: "heading"
                        horizontalAlignment: Text.AlignHCenter
                        text: Copy.t("whereNext")
                    }
                    PelarText {
                        Layout.fillWidth: true
                        color: AppTheme.surfaces.textMuted
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: Copy.t("readyForHoliday")
                    }
                    PelarButton {
                        id: emptyAdd
                        objectName: "horizon-empty-add"
                        Layout.alignment: Qt.AlignHCenter
                        iconName: "search"
                        ink: HorizonLook.darkBase
                        text: Copy.t("searchSite")
                        background: Rectangle {
                            radius: AppTheme.controlRadius
                            color: HorizonLook.gold
                            border.width: emptyAdd.visualFocus ? AppTheme.focusRing : 0
                            border.color: AppTheme.surfaces.textStrong
                        }
                        onClicked: page.state.addSite("")
                    }
                }

                Flickable {
                    id: body
                    objectName: "horizon-body"
                    anchors.fill: parent
                    anchors.leftMargin: AppTheme.spaceL
                    anchors.rightMargin: AppTheme.spaceL
                    visible: !page.state.loading && page.state.errorText === "" && !page.state.boardEmpty
                    contentHeight: bodyColumn.implicitHeight + AppTheme.spaceS + AppTheme.spaceXl
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: PelarScrollBar {}

                    ColumnLayout {
                        id: bodyColumn
                        y: AppTheme.spaceS
                        width: body.width
                        spacing: AppTheme.spaceM

                        HorizonCardsGrid {
                            objectName: "horizon-cards"
                            visible: page.state.view === "cards"
                            Layout.fillWidth: true
                            sites: page.state.view === "cards" ? page.state.allSites : []
                            onOpened: (entryId) => page.state.openSite(entryId)
                            onActions: (entryId) => page.state.siteActions(entryId)
                        }

                        Repeater {
                            model: page.state.view === "trips" ? page.state.trips : []
                            HorizonTripEnvelope {
                                id: envelope
                                required property var modelData
                                trip: modelData
                                Layout.fillWidth: true
                                onToggled: page.state.toggleTrip(envelope.modelData.id)
                                onAddSite: page.state.addSite(envelope.modelData.id)
                                onOpened: (entryId) => page.state.openSite(entryId)
                                onActions: (entryId) => page.state.siteActions(entryId)
                                onPickSchool: page.state.pickSchool(envelope.modelData.id)
                                onClearSchool: page.state.clearSchool(envelope.modelData.id)
                                onDeleteTrip: page.state.deleteTrip(envelope.modelData.id)
                            }
                        }
                        PelarText {
                            objectName: "horizon-no-trip"
                            visible: page.state.view === "trips" && page.state.looseSites.length > 0
                            Layout.topMargin: AppTheme.spaceS
                            Layout.bottomMargin: AppTheme.spaceS
                            role: "caption"
                            color: AppTheme.surfaces.textMuted
                            text: Copy.t("noTripYet")
                        }
                        HorizonCardsGrid {
                            objectName: "horizon-loose-cards"
                            visible: page.state.view === "trips"
                            Layout.fillWidth: true
                            sites: page.state.view === "trips" ? page.state.looseSites : []
                            onOpened: (entryId) => page.state.openSite(entryId)
                            onActions: (entryId) => page.state.siteActions(entryId)
                        }
                    }
                }
            }
        }
    }
}
