pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The story card page: the format, kind and backdrop of the card, what it shows, its
// caption with hashtags and public link, the reel, and the buttons that share or save it.
// A wide window keeps the card in view beside the controls.
Rectangle {
    id: page
    objectName: "story-card-page"
    property NavigatorRoute route: null
    required property StoryCardPageState state
    readonly property var measures: state.measures
    readonly property bool wide: width >= measures.wide_from
    readonly property var hashtagList: ["#scubadiving", "#divelog", "#pelarvinde"]

    color: AppTheme.colors.background
    Component.onDestruction: state.closePage()
    Keys.onEscapePressed: if (route) route.dismiss()

    RowLayout {
        id: bar
        x: AppTheme.spaceL
        y: AppTheme.spaceM
        width: page.width - 2 * AppTheme.spaceL
        PelarText {
            Layout.fillWidth: true
            role: "title"
            text: Copy.t("storyCard")
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
        PelarSheetCloseButton {
            objectName: "story-card-back"
            route: page.route
        }
    }

    BusyRing {
        objectName: "story-card-loading"
        anchors.centerIn: parent
        visible: page.state.loading
        running: visible
    }

    Item {
        id: side
        visible: page.wide && !page.state.loading && page.state.loaded
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        anchors.margins: AppTheme.spaceL
        width: visible ? page.measures.side_width : 0
        StoryBlock {
            width: parent.width
            measures: page.measures
            title: Copy.t("storyPreview")
            Item {
                id: sideSlot
                Layout.fillWidth: true
                implicitHeight: page.wide ? preview.implicitHeight : 0
            }
        }
    }

    PelarFlickable {
        id: scroll
        objectName: "story-card-scroll"
        visible: !page.state.loading
        anchors.left: parent.left
        anchors.right: side.visible ? side.left : parent.right
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        anchors.topMargin: AppTheme.spaceS
        contentHeight: form.implicitHeight + 2 * AppTheme.spaceL

        ColumnLayout {
            id: form
            x: Math.max(AppTheme.spaceL, (scroll.width - AppTheme.fieldMaxWidth * 2) / 2)
            width: Math.min(scroll.width - 2 * AppTheme.spaceL, AppTheme.fieldMaxWidth * 2)
            spacing: AppTheme.spaceM

            PelarText {
                objectName: "story-card-entry-copy"
                Layout.fillWidth: true
                role: "muted"
                text: Copy.t("storyCardHint")
                wrapMode: Text.Wrap
            }
            InlineError {
                objectName: "story-card-notice"
                Layout.fillWidth: true
                visible: page.state.errorText !== ""
                text: page.state.errorText
            }

            StoryBlock {
                measures: page.measures
                title: Copy.t("storyFormat")
                Flow {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    Repeater {
                        model: [{ key: "story-card-aspect-4-5", label: "4:5" },
                                { key: "story-card-aspect-9-16", label: "9:16" },
                                { key: "story-card-aspect-16-9", label: "16:9" }]
                        delegate: SatelliteChip {
                            required property var modelData
                            required property int index
                            objectName: modelData.key
                            focus: index === 0
                            label: modelData.label
                            selected: page.state.aspect === index
                            onTapped: page.state.setAspect(index)
                        }
                    }
                }
            }

            StoryBlock {
                visible: page.state.hasDepthProfile
                measures: page.measures
                title: Copy.t("storyCardType")
                Flow {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    SatelliteChip {
                        objectName: "story-card-kind-story"
                        label: Copy.t("storyCardTypeStory")
                        selected: page.state.kind === 0
                        onTapped: page.state.setKind(0)
                    }
                    SatelliteChip {
                        objectName: "story-card-kind-profile"
                        label: Copy.t("storyCardTypeProfile")
                        selected: page.state.kind === 1
                        onTapped: page.state.setKind(1)
                    }
                }
            }

            StoryBlock {
                measures: page.measures
                title: Copy.t("storyBackground")
                Flow {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    SatelliteChip {
                        objectName: "story-card-bg-brand"
                        label: Copy.t("brand")
                        enabled: !page.state.working
                        selected: page.state.backdrop === 0
                        onTapped: page.state.setBackdrop(0)
                    }
                    SatelliteChip {
                        objectName: "story-card-include-photo"
                        label: Copy.t("divePhoto")
                        enabled: page.state.hasDivePhoto && !page.state.working
                        selected: page.state.backdrop === 1
                        onTapped: page.state.setBackdrop(1)
                    }
                    SatelliteChip {
                        objectName: "story-card-bg-custom"
                        label: Copy.t("ownPhoto")
                        enabled: !page.state.working
                        selected: page.state.backdrop === 2
                        onTapped: page.state.setBackdrop(2)
                    }
                    SatelliteChip {
                        objectName: "story-card-bg-satellite"
                        label: Copy.t("satellite")
                        enabled: page.state.hasCoordinates && !page.state.working
                        selected: page.state.backdrop === 3
                        onTapped: page.state.setBackdrop(3)
                    }
                }
                PelarText {
                    visible: page.state.hasPhotoStrip
                    role: "caption"
                    text: Copy.t("chooseDivePhoto")
                }
                ListView {
                    objectName: "story-card-photo-strip"
                    visible: page.state.hasPhotoStrip
                    Layout.fillWidth: true
                    Layout.preferredHeight: page.measures.strip
                    orientation: ListView.Horizontal
                    spacing: AppTheme.spaceS
                    clip: true
                    model: page.state.photos
                    delegate: StoryPhotoTile {
                        required property string rowId
                        required property string thumb
                        required property bool selected
                        required property int index
                        objectName: "story-card-photo-" + rowId
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        measures: page.measures
                        source: thumb
                        chosen: selected
                        label: Copy.t("divePhoto") + " " + (index + 1)
                        enabled: !page.state.working
                        onTapped: page.state.selectDivePhoto(rowId)
                    }
                }
            }

            StoryBlock {
                visible: page.state.loaded && !page.wide
                measures: page.measures
                title: Copy.t("storyPreview")
                Item {
                    id: columnSlot
                    Layout.fillWidth: true
                    implicitHeight: page.wide ? 0 : preview.implicitHeight
                }
            }

            StoryBlock {
                measures: page.measures
                title: Copy.t("privacy")
                StorySwitchRow {
                    objectName: "story-card-show-name"
                    Layout.fillWidth: true
                    title: Copy.t("storyShowName")
                    subtitle: Copy.t("storyShowNameHint")
                    checked: page.state.showName
                    onToggled: page.state.setShowName(checked)
                }
                StorySwitchRow {
                    objectName: "story-card-show-buddies"
                    Layout.fillWidth: true
                    title: Copy.t("storyShowBuddies")
                    subtitle: Copy.t("storyShowBuddiesHint")
                    checked: page.state.showBuddies
                    onToggled: page.state.setShowBuddies(checked)
                }
                StorySwitchRow {
                    objectName: "story-card-show-number"
                    visible: page.state.hasNumber
                    Layout.fillWidth: true
                    title: Copy.t("storyShowNumber")
                    checked: page.state.showNumber
                    onToggled: page.state.setShowNumber(checked)
                }
                StorySwitchRow {
                    objectName: "story-card-show-profile"
                    visible: page.state.hasDepthProfile && page.state.kind === 0
                    Layout.fillWidth: true
                    title: Copy.t("storyShowProfile")
                    subtitle: Copy.t("storyShowProfileHint")
                    checked: page.state.showProfile
                    onToggled: page.state.setShowProfile(checked)
                }
                StorySwitchRow {
                    objectName: "story-card-make-link"
                    visible: page.state.linkAvailable && page.state.loaded
                    enabled: !page.state.linkBusy
                    Layout.fillWidth: true
                    title: Copy.t("storyMakeLink")
                    subtitle: Copy.t("storyMakeLinkHint")
                    checked: page.state.linkActive
                    onToggled: page.state.setMakeLink(checked)
                }
                ColumnLayout {
                    visible: page.state.linkActive && page.state.linkUrl !== ""
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceXs
                    TextEdit {
                        textFormat: TextEdit.PlainText
                        objectName: "story-card-link-url"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        text: page.state.linkUrl
                        color: AppTheme.surfaces.accent
                        font: AppTheme.bodyMedium
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    PelarButton {
                        objectName: "story-card-copy-link"
                        variant: "text"
                        lineIcon: "at"
                        text: Copy.t("storyCopyLink")
                        onClicked: page.state.copyLink()
                    }
                    PelarText {
                        Layout.fillWidth: true
                        role: "caption"
                        text: Copy.t("storyLinkPrivacy")
                        wrapMode: Text.Wrap
                    }
                }
            }

            StoryBlock {
                measures: page.measures
                title: Copy.t("storyCaption")
                StoryCaptionField {
                    id: caption
                    objectName: "story-card-caption"
                    label: Copy.t("storyCaption")
                    Layout.maximumHeight: AppTheme.fieldHeight * 4
                    text: page.state.caption
                    onEdited: (text) => page.state.caption = text
                    Connections {
                        target: page.state
                        function onCaptionRewritten() { caption.cursorPosition = caption.length }
                    }
                }
                PelarText {
                    role: "caption"
                    text: Copy.t("storyHashtags")
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    Repeater {
                        model: page.hashtagList
                        delegate: SatelliteChip {
                            required property string modelData
                            objectName: "story-card-hashtag-" + modelData.substring(1)
                            label: modelData
                            selected: page.state.hasHashtag(page.state.hashtags, modelData)
                            onTapped: page.state.toggleHashtag(modelData, !selected)
                        }
                    }
                }
            }

            StoryBlock {
                visible: page.state.loaded && (page.state.hasDivePhoto || page.state.hasCoordinates)
                measures: page.measures
                title: Copy.t("storyReel")
                hint: Copy.t("storyReelHint")
                PelarText {
                    role: "caption"
                    text: Copy.t("storyReelPick")
                }
                Flow {
                    objectName: "story-card-reel-shots"
                    Layout.fillWidth: true
                    spacing: AppTheme.spaceS
                    Repeater {
                        model: page.state.photos
                        delegate: StoryPhotoTile {
                            required property string rowId
                            required property string thumb
                            required property bool picked
                            required property int index
                            objectName: "story-card-reel-" + rowId
                            measures: page.measures
                            source: thumb
                            chosen: picked
                            label: Copy.t("storyReel") + " " + (index + 1)
                            enabled: !page.state.working
                            onTapped: page.state.toggleReelShot(rowId)
                        }
                    }
                    StoryPhotoTile {
                        objectName: "story-card-reel-globe"
                        visible: page.state.hasCoordinates
                        measures: page.measures
                        source: page.state.satelliteThumb
                        iconName: "globe"
                        chosen: page.state.globeInReel
                        label: Copy.t("satellite")
                        enabled: !page.state.working
                        onTapped: page.state.toggleReelShot("__globe__")
                    }
                }
            }
        }
    }

    // One live card, shown in the side column when the page is wide, else in the form.
    StoryCardPreview {
        id: preview
        parent: page.wide ? sideSlot : columnSlot
        width: parent ? parent.width : 0
        state: page.state
    }

    Rectangle {
        id: footer
        visible: !page.state.loading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: visible ? actions.implicitHeight + 2 * AppTheme.spaceM : 0
        // Opaque under its glass, so nothing of the scrolled form shows through.
        color: AppTheme.colors.background
        Rectangle {
            anchors.fill: parent
            color: AppTheme.surfaces.panelFill
        }
        ColumnLayout {
            id: actions
            x: AppTheme.spaceL
            y: AppTheme.spaceM
            width: parent.width - 2 * AppTheme.spaceL
            spacing: AppTheme.spaceS
            PelarText {
                Layout.fillWidth: true
                role: "caption"
                text: Copy.t("storyCardPrivacy")
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "story-card-share-tip"
                visible: page.state.shareTip
                Layout.fillWidth: true
                implicitHeight: tipRow.implicitHeight + 2 * AppTheme.spaceS
                radius: AppTheme.controlRadius
                color: Qt.alpha(AppTheme.surfaces.accent, 0.14)
                RowLayout {
                    id: tipRow
                    x: AppTheme.spaceM
                    y: AppTheme.spaceS
                    width: parent.width - 2 * AppTheme.spaceM
                    PelarText {
                        Layout.fillWidth: true
                        text: Copy.t("storyShareTip")
                        wrapMode: Text.Wrap
                    }
                    PelarButton {
                        objectName: "story-card-share-tip-dismiss"
                        variant: "text"
                        lineIcon: "close"
                        text: ""
                        ToolTip.visible: hovered
                        ToolTip.text: Copy.t("close")
                        Accessible.name: Copy.t("close")
                        onClicked: page.state.dismissShareTip()
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarButton {
                    objectName: "story-card-share"
                    lineIcon: "send"
                    text: page.state.working ? Copy.t("busy") : Copy.t("share")
                    enabled: page.state.loaded && !page.state.working
                    onClicked: page.state.share()
                }
                PelarButton {
                    objectName: "story-card-reel"
                    variant: "outlined"
                    lineIcon: "slideshow"
                    text: Copy.t("storyReel")
                    enabled: page.state.loaded && !page.state.working
                    onClicked: page.state.exportReel()
                }
                PelarButton {
                    objectName: "story-card-copy-caption"
                    variant: "outlined"
                    lineIcon: "file"
                    text: Copy.t("storyCopyCaption")
                    enabled: page.state.loaded
                    onClicked: page.state.copyCaption()
                }
                PelarButton {
                    objectName: "story-card-save"
                    variant: "outlined"
                    lineIcon: "download"
                    text: Copy.t("save")
                    enabled: page.state.loaded && !page.state.working
                    onClicked: page.state.save()
                }
            }
        }
    }
}
