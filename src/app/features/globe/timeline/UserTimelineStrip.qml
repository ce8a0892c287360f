import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The strip of recent happenings under the globe: one card per event, the heart of a
// buddy's dive, the profile of a dive with one, and a button to propose a news source.
Item {
    id: strip
    required property GlobeTimelineState state
    objectName: "globe-timeline"
    height: 2 * AppTheme.thumbHeight + AppTheme.spaceS + AppTheme.spaceXs

    GlassPanel {
        anchors.fill: parent
        borderRadius: AppTheme.largeRadius
    }

    Row {
        id: header
        x: AppTheme.spaceM
        y: AppTheme.spaceXs
        width: parent.width - 2 * AppTheme.spaceM
        spacing: AppTheme.spaceS
        LineIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "clock"
            size: AppTheme.iconSmall
            color: AppTheme.surfaces.accent
        }
        PelarText {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - AppTheme.iconSmall - suggest.width - 2 * parent.spacing
            text: Copy.t("timeline")
            font: AppTheme.strongFont
        }
        GlobeIconButton {
            id: suggest
            objectName: "timeline-suggest"
            iconName: "send"
            label: Copy.t("proposeSource")
            onPressed: suggestDialog.open()
        }
    }

    BusyRing {
        visible: strip.state.count === 0 && strip.state.loading
        anchors.centerIn: parent
        size: AppTheme.iconMedium
    }
    PelarText {
        objectName: "globe-timeline-empty"
        visible: strip.state.count === 0 && !strip.state.loading
        anchors.centerIn: parent
        text: Copy.t("timelineRecentEmpty")
        color: AppTheme.surfaces.textMuted
    }
    PelarListView {
        id: list
        objectName: "globe-timeline-list"
        visible: strip.state.count > 0
        x: AppTheme.spaceS
        y: header.y + header.height
        width: parent.width - 2 * AppTheme.spaceS
        height: parent.height - y - AppTheme.spaceS
        orientation: ListView.Horizontal
        spacing: AppTheme.spaceS
        clip: true
        cacheBuffer: 1200
        model: strip.state.events
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: Copy.t("timeline")
        Keys.onReturnPressed: strip.state.selectAt(currentIndex)
        delegate: TimelineCard {
            height: ListView.view.height
            current: ListView.view.activeFocus && ListView.isCurrentItem
            onSelected: eventKey => strip.state.select(eventKey)
            onHearted: eventKey => strip.state.toggleHeart(eventKey)
            onProfileOpened: eventKey => strip.state.openProfile(eventKey)
        }
    }

    TimelineSuggestDialog {
        id: suggestDialog
        state: strip.state
    }
}
