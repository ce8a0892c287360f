import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Pelarvinde

// The layer chips at the top left of the globe: a column of round chips that widens into
// labelled panels with their sliders while the pointer rests on it, it scrolls, or a chip
// is pressed, and folds back a moment after the pointer leaves.
Item {
    id: panel
    required property GlobePageState state
    objectName: "globe-layers"
    property bool expanded: false
    property bool hovering: false
    property bool more: false
    property real t: 0
    readonly property bool large: Window.width >= 1100 && Window.height >= 700
    // The timeline is always among the extra chips; the chat when it is offered.
    readonly property bool hasExtras: true
    readonly property bool extrasShown: large || more || state.timeline.on

    implicitWidth: 208 + 16
    implicitHeight: column.implicitHeight

    Behavior on t {
        NumberAnimation {
            duration: panel.expanded ? 420 : 340
            easing.type: panel.expanded ? Easing.OutCubic : Easing.InCubic
        }
    }
    onExpandedChanged: t = expanded ? 1 : 0

    function expand() {
        collapse.stop()
        expanded = true
    }
    function collapseLater() {
        collapse.restart()
    }
    // A tap outside folds it at once.
    function foldNow() {
        hovering = false
        collapse.stop()
        expanded = false
    }
    Timer {
        id: collapse
        interval: 160
        onTriggered: if (!panel.hovering) panel.expanded = false
    }
    HoverHandler {
        onHoveredChanged: {
            panel.hovering = hovered
            if (hovered) panel.expand()
            else panel.collapseLater()
        }
    }
    // Keyboard focus on a chip opens the panel as the pointer would.
    onActiveFocusChanged: if (activeFocus) expand()

    Flickable {
        id: scroller
        objectName: "globe-layer-scroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        onMovementStarted: {
            panel.hovering = true
            panel.expand()
        }
        onMovementEnded: panel.collapseLater()
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        Column {
            id: column
            objectName: "globe-layer-chips"
            width: 208
            spacing: 6 + 2 * panel.t
            onActiveFocusChanged: if (activeFocus) panel.expand()

            GlobeLayerChip {
                t: panel.t
                headerKey: "layer-own"
                iconName: "diver"
                label: Copy.t("ownDives")
                help: Copy.t("layerHelpOwn")
                accent: panel.state.ownColour
                active: panel.state.ownShown
                sliderKey: "globe-bundle-own"
                sliderValue: panel.state.ownBundle
                sliderTo: 5
                sliderSteps: 5
                caption: panel.state.ownBundleCaption
                onTapped: { panel.expand(); panel.state.toggleLayer("own") }
                onMoved: value => panel.state.setOwnBundle(value)
            }
            GlobeLayerChip {
                t: panel.t
                headerKey: "layer-external"
                iconName: "store"
                label: Copy.t("globeDiveSites")
                help: Copy.t("layerHelpSites")
                accent: panel.state.externalColour
                active: panel.state.externalShown
                sliderKey: "globe-density"
                sliderValue: panel.state.density
                sliderFrom: 0.25
                sliderTo: 1.25
                sliderSteps: 4
                caption: panel.state.densityCaption
                onTapped: { panel.expand(); panel.state.toggleLayer("external") }
                onMoved: value => panel.state.setDensity(value)
            }
            GlobeLayerChip {
                t: panel.t
                headerKey: "layer-other"
                iconName: "groups"
                label: panel.state.otherSkipped ? Copy.t("buddiesVerify") : Copy.t("buddies")
                help: Copy.t("layerHelpBuddies")
                accent: panel.state.otherColour
                active: panel.state.otherShown
                sliderKey: "globe-bundle-other"
                sliderValue: panel.state.otherBundle
                sliderTo: 5
                sliderSteps: 5
                caption: panel.state.otherBundleCaption
                onTapped: { panel.expand(); panel.state.toggleLayer("other") }
                onMoved: value => panel.state.setOtherBundle(value)
            }
            GlobeLayerChip {
                t: panel.t
                headerKey: "globe-horizon-filter"
                iconName: "explore"
                label: Copy.t("moreHorizon")
                help: Copy.t("layerHelpHorizon")
                accent: panel.state.horizonColour
                active: panel.state.showHorizon
                onTapped: { panel.expand(); panel.state.toggleHorizon() }
            }
            GlobeLayerChip {
                t: panel.t
                headerKey: "layer-temperature"
                iconName: "contrast"
                label: Copy.t("globeTemp")
                help: Copy.t("layerHelpTemp")
                accent: panel.state.tempColour
                active: panel.state.showTemp
                sliderKey: "globe-temp-mode"
                sliderValue: panel.state.tempModePosition
                sliderTo: 5
                sliderSteps: 5
                caption: panel.state.tempCaption
                slider2Key: panel.state.tempDays >= 1 ? "globe-temp-depth" : ""
                slider2Value: panel.state.tempDepthPosition
                slider2To: 4
                slider2Steps: 4
                caption2: panel.state.tempDepthLabel
                onTapped: { panel.expand(); panel.state.toggleTemp() }
                onMoved: value => panel.state.setTempMode(value)
                onMoved2: value => panel.state.setTempDepth(value)
            }
            GlobeLayerChip {
                visible: panel.extrasShown
                t: panel.t
                headerKey: "layer-timeline"
                iconName: "clock"
                label: Copy.t("timeline")
                help: Copy.t("layerHelpTimeline")
                accent: panel.state.timelineColour
                active: panel.state.timeline.on
                onTapped: { panel.expand(); panel.state.timeline.toggle() }
            }
            GlobeLayerChip {
                visible: panel.extrasShown && panel.state.speciesOffered
                t: panel.t
                headerKey: "layer-species"
                iconName: "fish"
                label: Copy.t("mySpecies")
                help: Copy.t("layerHelpSpecies")
                accent: panel.state.ownColour
                onTapped: { panel.expand(); panel.state.openSpecies() }
            }
            GlobeLayerChip {
                visible: panel.extrasShown && panel.state.chatOffered
                t: panel.t
                headerKey: "layer-chat"
                iconName: "send"
                label: Copy.t("chat")
                help: Copy.t("layerHelpChat")
                accent: panel.state.ownColour
                badge: panel.state.chatUnread
                badgeKey: "layer-chat-unread"
                onTapped: { panel.expand(); panel.state.openChat() }
            }
            GlobeLayerChip {
                visible: panel.hasExtras && !panel.large
                t: panel.t
                headerKey: "globe-layer-more"
                iconName: panel.extrasShown ? "chevronRight" : "moreVert"
                label: panel.extrasShown ? Copy.t("globeLayerLess") : Copy.t("globeLayerMore")
                accent: panel.state.ownColour
                active: panel.extrasShown
                onTapped: { panel.expand(); panel.more = !panel.more }
            }
        }
    }
}
