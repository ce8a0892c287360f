import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Pelarvinde

// The large glass panel of the shell: a header with the title and the globe search, the
// globe, and in log mode the logbook under a band of the globe. The globe, its search bar,
// its selection panel and the logbook page come in through the components below; until
// they are set, plain placeholders stand in.
GlassPanel {
    id: home
    objectName: "shell-bezel"
    required property AppShellState state
    property Component globeComponent: null
    property Component searchBarComponent: null
    property Component selectionPanelComponent: null
    property Component logbookComponent: null

    readonly property bool compact: homeLayout.breakpoint === "compact"
    readonly property bool logMode: state.logMode
    readonly property bool selectionShown: state.selection.hasSelection && !logMode
    readonly property bool isShort: height < 520
    readonly property bool narrow: compact || isShort
    // The side panel with its gap, and the width left to the globe.
    readonly property real sideTaken: selectionShown ? homeLayout.sidePanelWidth + (compact ? 0 : 16) : 0
    readonly property real available: Math.max(0, width - sideTaken)
    readonly property real headerEstimate: isShort ? (logMode ? 52 : 56) : logMode ? 80 : (compact ? 120 : 124)
    readonly property real globeSize: Math.max(0, Math.min(available - 16, height - headerEstimate - 8))
    readonly property real searchWidth: 2 * Math.max(160, Math.min(460, 0.46 * globeSize))
    readonly property int animationMs: homeLayout.animationMs

    ShellLayout {
        id: homeLayout
        width: home.Window.width
        height: body.height
        logMode: home.logMode
        selectionShown: home.selectionShown
        reduceMotion: home.state.reduceMotion
    }

    borderRadius: compact ? 16 : 28
    blur: 10

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header: narrow windows stack it, wide ones centre the search over the globe.
        Item {
            id: header
            Layout.fillWidth: true
            readonly property real searchW: home.available > 0 ? Math.max(160, Math.min(home.searchWidth, Math.max(home.available, 160)))
                                                               : home.searchWidth
            readonly property real searchLeft: Math.max(0, (home.available - searchW) / 2)
            implicitHeight: home.narrow ? narrowColumn.implicitHeight : (home.logMode ? 80 : 124)

            ColumnLayout {
                id: narrowColumn
                objectName: home.narrow ? "bezel-header-narrow" : ""
                visible: home.narrow
                x: 20
                width: parent.width - 40
                spacing: 0
                Item {
                    Layout.preferredHeight: 16
                }
                BezelTitle {
                    Layout.fillWidth: true
                    isShort: home.isShort
                    logMode: home.logMode
                }
                Item {
                    visible: !home.logMode
                    Layout.preferredHeight: home.isShort ? 8 : 12
                }
                Loader {
                    visible: !home.logMode
                    // One search bar at a time: the palette and Ctrl+K follow the one shown.
                    active: home.narrow && !home.logMode
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Math.min(home.searchWidth, narrowColumn.width)
                    sourceComponent: home.searchBarComponent
                }
                Item {
                    Layout.preferredHeight: 8
                }
            }

            BezelTitle {
                visible: !home.narrow && (header.searchLeft > 148 || home.logMode)
                x: 24
                y: 16
                width: home.logMode ? home.available - 48 : header.searchLeft - 36
                isShort: home.isShort
                logMode: home.logMode
            }
            Loader {
                visible: !home.narrow && !home.logMode
                active: visible
                x: header.searchLeft
                y: 16
                width: header.searchW
                sourceComponent: home.searchBarComponent
            }
        }

        Item {
            id: body
            objectName: "home-body"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            readonly property real sidePanel: home.compact ? 0 : homeLayout.sidePanelWidth
            // In compact log mode the logbook's scrolling folds the band away.
            readonly property real fold: home.compact && home.logMode
                                         ? Math.max(0, Math.min(1, 1 - LogbookScrollCollapse.value)) : 1
            readonly property real fullBand: homeLayout.globeBandHeight
            readonly property real bandHeight: fold * fullBand
            // A change of layout (log mode, a selection) animates the band; a resize of the
            // window does not.
            property real offset: 0
            property real settled: 0
            property bool lastLog: false
            property bool lastSelection: false
            Component.onCompleted: {
                settled = bandHeight
                lastLog = home.logMode
                lastSelection = home.selectionShown
            }
            onBandHeightChanged: {
                const switched = lastLog !== home.logMode || lastSelection !== home.selectionShown
                if (switched && home.animationMs > 0) {
                    offset = offset + settled - bandHeight
                    bandMotion.restart()
                }
                settled = bandHeight
                lastLog = home.logMode
                lastSelection = home.selectionShown
            }
            NumberAnimation {
                id: bandMotion
                target: body
                property: "offset"
                to: 0
                duration: home.animationMs
                easing.type: Easing.InOutCubic
            }

            Item {
                id: column
                width: body.width - side.width
                height: body.height

                Item {
                    id: band
                    objectName: "globe-yield-slot"
                    width: parent.width
                    height: Math.max(0, body.bandHeight + body.offset)
                    clip: true
                    // Folded, the globe keeps its size and is clipped around its centre.
                    Loader {
                        objectName: "globe-collapse"
                        anchors.centerIn: parent
                        width: parent.width
                        height: Math.max(parent.height, body.fullBand)
                        active: band.height > 0
                        sourceComponent: home.globeComponent !== null ? home.globeComponent : globePlaceholder
                    }
                }

                // In log mode the logbook under the band; built the first time it is
                // chosen, then kept (hidden and inert) while the globe is shown.
                Loader {
                    id: logbook
                    objectName: "logbook-slot"
                    y: band.height
                    width: parent.width
                    height: parent.height - band.height
                    active: home.state.keepLogbook
                    visible: home.logMode
                    enabled: home.logMode && home.state.logbookArmed
                    opacity: home.state.logbookArmed ? 1 : 0
                    sourceComponent: home.logbookComponent !== null ? home.logbookComponent : logbookPlaceholder
                }

                Loader {
                    objectName: "selection-panel-under"
                    active: home.compact && home.selectionShown && home.selectionPanelComponent !== null
                    y: band.height + 8
                    x: 12
                    width: parent.width - 24
                    height: parent.height - band.height - 24
                    sourceComponent: home.selectionPanelComponent
                }
            }

            Item {
                id: side
                objectName: "selection-panel-side"
                anchors.right: parent.right
                width: body.sidePanel > 0 ? body.sidePanel + 16 : 0
                height: parent.height
                clip: true
                Behavior on width {
                    NumberAnimation {
                        duration: home.animationMs
                        easing.type: Easing.InOutCubic
                    }
                }
                Loader {
                    active: side.width > 0 && home.selectionPanelComponent !== null
                    x: 16
                    width: Math.max(0, side.width - 32)
                    height: parent.height - 16
                    sourceComponent: home.selectionPanelComponent
                }
            }
        }
    }

    Component {
        id: globePlaceholder
        Item {
            objectName: "globe-placeholder"

            Rectangle {
                anchors.centerIn: parent
                readonly property real diameter: Math.max(0, Math.min(parent.width, parent.height) - 32)
                width: diameter
                height: diameter
                radius: diameter / 2
                color: ShellMetrics.selectedFill
                border.width: 1
                border.color: AppTheme.surfaces.panelBorder
                ShellIcon {
                    anchors.centerIn: parent
                    name: "globe"
                    size: Math.min(96, parent.diameter / 3)
                    color: AppTheme.surfaces.textMuted
                }
            }
        }
    }
    Component {
        id: logbookPlaceholder
        Item {
            objectName: "logbook-placeholder"
            ShellIcon {
                anchors.centerIn: parent
                name: "book"
                size: 48
                color: AppTheme.surfaces.textMuted
            }
        }
    }
}
