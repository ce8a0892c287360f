pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The species a diver saw, in three tabs: all of them, per dive site, and with a buddy.
FocusScope {
    id: page
    objectName: "life-collection-page"
    property NavigatorRoute route: null
    required property LifeCollectionState state
    focus: true

    Component.onDestruction: state.closePage()
    Component.onCompleted: back.forceActiveFocus()
    Keys.onEscapePressed: if (route) route.dismiss()

    function columnsFor(width) {
        return width >= LifeLook.wideGrid ? 4 : width >= LifeLook.middleGrid ? 3 : 2
    }

    // A grid that takes its content's height, inside a scrolling list.
    // The grid's own size stays out of the layout that gives it its width: fed back, the
    // two went on resizing each other in one polish pass.
    component CellGrid: Item {
        id: box
        property var cells: []
        Layout.fillWidth: true
        implicitHeight: grid.height
        Grid {
            id: grid
            readonly property real cellWidth: (box.width + spacing) / columns - spacing
            width: box.width
            columns: page.columnsFor(box.width)
            spacing: LifeLook.gridGap
            Repeater {
                model: box.cells
                LifeTaxonCell {
                    required property var modelData
                    width: grid.cellWidth
                    height: grid.cellWidth / LifeLook.cellRatio
                    cellData: modelData
                    onOpened: (taxonId) => page.state.openTaxon(taxonId)
                }
            }
        }
    }

    OverlayGlass {
        id: glass
        anchors.fill: parent
        panelKey: "life-collection-bevel"
        // Opaque: the tiles lie over the globe's layer panel, and no blur is sure to hide it.
        color: SheetLayout.overlayPageFill(AppTheme.dark)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: AppTheme.spaceL
            spacing: AppTheme.spaceS

            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarButton {
                    id: back
                    objectName: "life-collection-back"
                    variant: "text"
                    iconName: "back"
                    text: ""
                    Accessible.name: Copy.t("back")
                    ToolTip.text: Copy.t("back")
                    ToolTip.visible: hovered
                    onClicked: if (page.route) page.route.close()
                }
                PelarText {
                    Layout.fillWidth: true
                    role: "title"
                    bold: true
                    text: Copy.t("mySpecies")
                }
                PelarText {
                    objectName: "life-collection-count"
                    visible: !page.state.loading && page.state.errorText === ""
                    role: "strong"
                    color: LifeLook.teal
                    text: page.state.countText
                }
            }
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                wrapMode: Text.WordWrap
                text: Copy.t("collectionDerivedHint")
            }
            Flow {
                objectName: "life-collection-tabs"
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                Repeater {
                    model: ["seen", "logbookTabSites", "withBuddy"]
                    SatelliteChip {
                        required property string modelData
                        required property int index
                        objectName: "life-collection-tab-" + index
                        label: Copy.t(modelData)
                        selected: page.state.tab === index
                        onTapped: page.state.tab = index
                    }
                }
            }
            PelarTextField {
                objectName: "life-collection-search"
                visible: page.state.tab === 0 && !page.state.loading
                Layout.fillWidth: true
                placeholderText: Copy.t("lifeSearchSpecies")
                Accessible.name: placeholderText
                text: page.state.search
                onTextEdited: page.state.search = text
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyRing {
                    anchors.centerIn: parent
                    running: page.state.loading
                    visible: page.state.loading
                }
                PelarText {
                    objectName: "life-collection-error"
                    anchors.centerIn: parent
                    width: parent.width - 2 * AppTheme.spaceXl
                    visible: !page.state.loading && page.state.errorText !== ""
                    role: "muted"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: page.state.errorText
                }

                Flickable {
                    id: body
                    anchors.fill: parent
                    visible: !page.state.loading && page.state.errorText === ""
                    contentHeight: tabBody.implicitHeight + AppTheme.spaceXl
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ColumnLayout {
                        id: tabBody
                        width: body.width
                        spacing: AppTheme.spaceM

                        // All species seen.
                        PelarText {
                            objectName: "life-collection-message"
                            visible: page.state.tab === 0 && (page.state.seenEmpty || seenGrid.count === 0)
                            Layout.fillWidth: true
                            Layout.topMargin: AppTheme.spaceXl
                            role: "muted"
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: Copy.t(page.state.seenEmpty ? "collectionEmpty" : "collectionNoMatch")
                        }
                        Grid {
                            id: seenFlow
                            objectName: "life-collection-grid"
                            visible: page.state.tab === 0
                            Layout.fillWidth: true
                            columns: page.columnsFor(width)
                            spacing: LifeLook.gridGap
                            readonly property real cellWidth: (width + spacing) / columns - spacing
                            Repeater {
                                id: seenGrid
                                model: page.state.seenCells
                                LifeTaxonCell {
                                    required property var model
                                    width: seenFlow.cellWidth
                                    height: seenFlow.cellWidth / LifeLook.cellRatio
                                    cellData: model
                                    onOpened: (taxonId) => page.state.openTaxon(taxonId)
                                }
                            }
                        }

                        // Per site.
                        PelarText {
                            visible: page.state.tab === 1 && page.state.sites.length === 0
                            Layout.fillWidth: true
                            Layout.topMargin: AppTheme.spaceXl
                            role: "muted"
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: Copy.t("collectionNoSites")
                        }
                        Repeater {
                            model: page.state.tab === 1 ? page.state.sites : []
                            Rectangle {
                                id: siteCard
                                required property var modelData
                                readonly property bool open: modelData.open
                                objectName: "life-collection-site-" + modelData.id
                                Layout.fillWidth: true
                                implicitHeight: siteColumn.implicitHeight + 2 * AppTheme.spaceM
                                radius: LifeLook.boxRadius
                                color: AppTheme.surfaces.panelFill
                                ColumnLayout {
                                    id: siteColumn
                                    anchors.fill: parent
                                    anchors.margins: AppTheme.spaceM
                                    spacing: AppTheme.spaceS
                                    AbstractButton {
                                        // The interface's own press of a Qt Quick button clicks nothing.
                                        Accessible.onPressAction: if (enabled) clicked()
                                        objectName: "life-collection-site-toggle-" + siteCard.modelData.id
                                        Layout.fillWidth: true
                                        focusPolicy: Qt.StrongFocus
                                        Accessible.name: siteCard.modelData.title
                                        Keys.onReturnPressed: clicked()
                                        onClicked: page.state.toggleSite(siteCard.modelData.id)
                                        contentItem: ColumnLayout {
                                            spacing: 0
                                            PelarText { Layout.fillWidth: true; role: "strong"; text: siteCard.modelData.title }
                                            PelarText {
                                                objectName: "life-collection-site-subtitle-" + siteCard.modelData.id
                                                Layout.fillWidth: true
                                                role: "caption"
                                                text: siteCard.modelData.subtitle
                                            }
                                        }
                                        background: Item {}
                                    }
                                    ProgressBar {
                                        id: siteProgress
                                        objectName: "life-collection-site-progress-" + siteCard.modelData.id
                                        visible: siteCard.open && siteCard.modelData.progress >= 0
                                        Layout.fillWidth: true
                                        value: Math.max(0, siteCard.modelData.progress)
                                        implicitHeight: LifeLook.progressHeight
                                        background: Rectangle {
                                            radius: height / 2
                                            color: AppTheme.colors.scrollTrack
                                        }
                                        contentItem: Item {
                                            Rectangle {
                                                objectName: "life-collection-site-progress-fill-" + siteCard.modelData.id
                                                width: siteProgress.visualPosition * parent.width
                                                height: parent.height
                                                radius: height / 2
                                                color: LifeLook.teal
                                            }
                                        }
                                    }
                                    CellGrid {
                                        visible: siteCard.open
                                        cells: siteCard.open ? siteCard.modelData.seen : []
                                    }
                                    PelarButton {
                                        objectName: "life-collection-missing-toggle-" + siteCard.modelData.id
                                        visible: siteCard.open && siteCard.modelData.missingCount > 0
                                        variant: "text"
                                        text: siteCard.modelData.toggleText
                                        onClicked: page.state.toggleMissing(siteCard.modelData.id)
                                    }
                                    CellGrid {
                                        visible: siteCard.open
                                        cells: siteCard.open ? siteCard.modelData.missing : []
                                    }
                                }
                            }
                        }

                        // With a buddy.
                        PelarText {
                            visible: page.state.tab === 2
                            Layout.fillWidth: true
                            role: "caption"
                            wrapMode: Text.WordWrap
                            text: Copy.t("collectionBuddyOnly")
                        }
                        PelarText {
                            visible: page.state.tab === 2 && page.state.buddies.length <= 1
                            Layout.fillWidth: true
                            role: "muted"
                            text: Copy.t("notCompare")
                        }
                        PelarComboBox {
                            objectName: "life-collection-compare"
                            visible: page.state.tab === 2 && page.state.buddies.length > 1
                            Layout.fillWidth: true
                            label: Copy.t("buddy")
                            model: page.state.buddies
                            currentIndex: page.state.compareIndex
                            onActivated: (index) => page.state.chooseBuddy(index)
                        }
                        Flow {
                            visible: page.state.tab === 2 && page.state.hasCompare
                            Layout.fillWidth: true
                            spacing: AppTheme.spaceS
                            Repeater {
                                model: page.state.sliceLabels
                                SatelliteChip {
                                    required property string modelData
                                    required property int index
                                    objectName: "life-collection-slice-_CompareSlice."
                                                + ["overlap", "onlyMine", "onlyBuddy"][index]
                                    label: modelData
                                    selected: page.state.slice === index
                                    onTapped: page.state.slice = index
                                }
                            }
                        }
                        CellGrid {
                            visible: page.state.tab === 2 && page.state.hasCompare
                            cells: page.state.tab === 2 ? page.state.sliceCells : []
                        }
                    }
                }
            }
        }
    }
}
