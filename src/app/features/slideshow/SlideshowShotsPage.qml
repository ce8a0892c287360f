import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelarvinde

// The shot picker: the photos of each dive to pick and order, globe slides, the aspect of
// the stills and the public link; the bottom bar plays the slideshow.
Rectangle {
    id: page
    objectName: "slideshow-shots-page"
    property NavigatorRoute route: null
    required property SlideshowShotsState state

    color: AppTheme.colors.background
    Component.onDestruction: state.closePage()
    Keys.onEscapePressed: if (route) route.dismiss()

    RowLayout {
        id: bar
        x: AppTheme.spaceL
        y: AppTheme.spaceM
        width: page.width - 2 * AppTheme.spaceL
        PelarButton {
            objectName: "slideshow-shots-back"
            variant: "text"
            iconName: "back"
            text: ""
            implicitWidth: AppTheme.controlHeight
            Accessible.name: Copy.t("back")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("back")
            onClicked: if (page.route) page.route.dismiss()
        }
        PelarText {
            Layout.fillWidth: true
            role: "title"
            text: Copy.t("slideshowShots")
            elide: Text.ElideRight
        }
    }

    PelarFlickable {
        id: scroll
        objectName: "slideshow-shots-scroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        anchors.topMargin: AppTheme.spaceS
        contentHeight: form.implicitHeight + 2 * AppTheme.spaceL

        ColumnLayout {
            id: form
            x: Math.max(AppTheme.spaceL, (scroll.width - SlideshowLook.contentMax) / 2)
            width: Math.min(scroll.width - 2 * AppTheme.spaceL, SlideshowLook.contentMax)
            spacing: AppTheme.spaceM

            PelarText {
                Layout.fillWidth: true
                role: "caption"
                wrapMode: Text.Wrap
                text: Copy.t("slideshowShotsHint")
            }
            PelarText {
                objectName: "slideshow-cap"
                role: "strong"
                color: page.state.atCap ? SlideshowLook.capRed : AppTheme.colors.text
                text: page.state.capText
            }
            PelarText {
                objectName: "slideshow-over-cap"
                visible: page.state.atCap
                Layout.fillWidth: true
                role: "caption"
                color: SlideshowLook.capRed
                wrapMode: Text.Wrap
                text: Copy.t("slideshowOverCap")
            }
            SlideshowSwitchRow {
                objectName: "slideshow-globe"
                Layout.fillWidth: true
                focus: true
                title: Copy.t("slideshowGlobe")
                subtitle: Copy.t("slideshowGlobeHint")
                checked: page.state.globes
                onToggled: page.state.setGlobes(checked)
            }
            SlideshowSwitchRow {
                id: linkSwitch
                objectName: "slideshow-make-link"
                Layout.fillWidth: true
                title: Copy.t("slideshowMakeLink")
                subtitle: Copy.t("slideshowMakeLinkHint")
                checked: page.state.linkOn
                enabled: !page.state.linkBusy
                onToggled: page.state.setMakeLink(checked)
                // The switch shows what the service answered, not what was pressed.
                Connections {
                    target: page.state
                    function onLinkChanged() { linkSwitch.checked = Qt.binding(() => page.state.linkOn) }
                }
            }
            GlassPanel {
                objectName: "slideshow-link-ready"
                visible: page.state.linkOn && page.state.linkUrl !== ""
                Layout.fillWidth: true
                implicitHeight: linkColumn.implicitHeight + 2 * AppTheme.spaceL
                ColumnLayout {
                    id: linkColumn
                    x: AppTheme.spaceL
                    y: AppTheme.spaceL
                    width: parent.width - 2 * AppTheme.spaceL
                    spacing: AppTheme.spaceXs
                    RowLayout {
                        spacing: AppTheme.spaceS
                        LineIcon {
                            name: "check"
                            size: AppTheme.iconMedium
                            color: AppTheme.surfaces.accent
                        }
                        PelarText { role: "strong"; text: Copy.t("slideshowLinkReady") }
                    }
                    PelarText {
                        Layout.fillWidth: true
                        role: "caption"
                        wrapMode: Text.Wrap
                        text: Copy.t("slideshowLinkReadyHint")
                    }
                    TextEdit {
                        textFormat: TextEdit.PlainText
                        objectName: "slideshow-link-url"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font: AppTheme.bodyMedium
                        color: AppTheme.colors.text
                        selectionColor: AppTheme.accentTintStrong
                        text: page.state.linkUrl
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    PelarButton {
                        objectName: "slideshow-copy-link"
                        variant: "text"
                        lineIcon: "at"
                        text: Copy.t("slideshowCopyLink")
                        onClicked: page.state.copyLink()
                    }
                    PelarText {
                        Layout.fillWidth: true
                        role: "caption"
                        wrapMode: Text.Wrap
                        text: Copy.t("slideshowLinkPrivacy")
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                SatelliteChip {
                    objectName: "slideshow-aspect-169"
                    label: Copy.t("slideshowAspect169")
                    selected: !page.state.portrait
                    onTapped: page.state.setPortrait(false)
                }
                SatelliteChip {
                    objectName: "slideshow-aspect-916"
                    label: Copy.t("slideshowAspect916")
                    selected: page.state.portrait
                    onTapped: page.state.setPortrait(true)
                }
            }
            Repeater {
                model: page.state.blocks
                delegate: SlideshowShotBlock {
                    objectName: "slideshow-dive-block-" + diveId
                    Layout.fillWidth: true
                    onToggled: mediaId => page.state.toggleShot(diveId, mediaId)
                    onMoved: (mediaId, step) => page.state.moveShot(diveId, mediaId, step)
                }
            }
        }
    }

    Rectangle {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: footerColumn.implicitHeight + 2 * AppTheme.spaceM
        color: AppTheme.surfaces.panelFill
        ColumnLayout {
            id: footerColumn
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * AppTheme.spaceL, AppTheme.fieldMaxWidth)
            spacing: AppTheme.spaceS
            PelarButton {
                objectName: "slideshow-play"
                Layout.fillWidth: true
                enabled: !page.state.preparing
                busy: page.state.preparing
                lineIcon: "slideshow"
                text: Copy.t("slideshowPlay")
                onClicked: page.state.startPlay()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: AppTheme.spaceS
                PelarButton {
                    objectName: "slideshow-export"
                    Layout.fillWidth: true
                    variant: "outlined"
                    enabled: !page.state.preparing
                    text: Copy.t("slideshowExport")
                    onClicked: page.state.exportVideo()
                }
                PelarButton {
                    objectName: "slideshow-save"
                    Layout.fillWidth: true
                    variant: "outlined"
                    enabled: !page.state.preparing
                    text: Copy.t("slideshowSave")
                    onClicked: page.state.exportVideo()
                }
            }
        }
    }
}
