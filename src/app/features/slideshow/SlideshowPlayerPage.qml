import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Pelarvinde

// The slideshow player: the title page and the slides full-window on a dark stage, each
// held for a while before the next; arrows step, Space pauses, Escape closes.
Rectangle {
    id: page
    objectName: "slideshow-player"
    property NavigatorRoute route: null
    required property SlideshowPlayerState state

    color: SlideshowLook.stage
    focus: true
    Component.onCompleted: {
        forceActiveFocus()
        Qt.callLater(page.state.start)
    }
    Connections {
        target: page.state
        function onCloseRequested() { if (page.route) page.route.dismiss() }
    }
    Keys.onEscapePressed: page.state.closePlayer()
    Keys.onLeftPressed: page.state.previous()
    Keys.onRightPressed: page.state.next()
    Keys.onSpacePressed: page.state.togglePause()

    ListView {
        id: pager
        objectName: "slideshow-pager"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: SlideshowLook.stepMs
        highlightMoveVelocity: -1
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        currentIndex: page.state.index
        onCurrentIndexChanged: page.state.pageShown(currentIndex)
        cacheBuffer: 0
        model: page.state.slides
        delegate: Item {
            id: pageItem
            required property string slide_key
            required property string kind
            required property string image
            required property string number
            required property string site
            required property string date
            required property string depth
            required property string duration
            width: pager.width
            height: pager.height
            Loader {
                anchors.fill: parent
                sourceComponent: pageItem.kind === "title" ? titleSlide : photoSlide
            }
            Component {
                id: titleSlide
                SlideshowTitleSlide { state: page.state }
            }
            Component {
                id: photoSlide
                SlideshowPhotoSlide {
                    objectName: "slideshow-slide-" + pageItem.slide_key
                    kind: pageItem.kind
                    image: pageItem.image
                    number: pageItem.number
                    site: pageItem.site
                    date: pageItem.date
                    depth: pageItem.depth
                    duration: pageItem.duration
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: page.state.togglePause()
            }
        }
    }

    PelarButton {
        objectName: "slideshow-close"
        x: AppTheme.spaceM
        y: AppTheme.spaceM
        variant: "text"
        ink: SlideshowLook.ink
        iconName: "close"
        text: ""
        focusPolicy: Qt.NoFocus
        implicitWidth: AppTheme.controlHeight
        Accessible.name: Copy.t("cancel")
        ToolTip.visible: hovered
        ToolTip.text: Copy.t("cancel")
        onClicked: page.state.closePlayer()
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.spaceL
        y: AppTheme.spaceL
        spacing: AppTheme.spaceS
        Shape {
            id: ring
            objectName: "slideshow-remain"
            property real part: page.state.remaining
            width: SlideshowLook.ring
            height: SlideshowLook.ring
            anchors.verticalCenter: parent.verticalCenter
            antialiasing: true
            ShapePath {
                strokeColor: SlideshowLook.track
                strokeWidth: SlideshowLook.ringStroke
                fillColor: SlideshowLook.clear
                PathAngleArc {
                    centerX: ring.width / 2
                    centerY: ring.height / 2
                    radiusX: (ring.width - SlideshowLook.ringStroke) / 2
                    radiusY: (ring.height - SlideshowLook.ringStroke) / 2
                    startAngle: 0
                    sweepAngle: 360
                }
            }
            ShapePath {
                strokeColor: SlideshowLook.teal
                strokeWidth: SlideshowLook.ringStroke
                fillColor: SlideshowLook.clear
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: ring.width / 2
                    centerY: ring.height / 2
                    radiusX: (ring.width - SlideshowLook.ringStroke) / 2
                    radiusY: (ring.height - SlideshowLook.ringStroke) / 2
                    startAngle: -90
                    sweepAngle: 360 * ring.part
                }
            }
        }
        PelarText {
            objectName: "slideshow-progress"
            anchors.verticalCenter: parent.verticalCenter
            weight: Font.DemiBold
            color: SlideshowLook.light
            text: page.state.progressText
        }
    }

    RowLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: AppTheme.spaceM
        spacing: AppTheme.spaceXs
        PelarButton {
            objectName: "slideshow-prev"
            variant: "text"
            ink: SlideshowLook.ink
            focusPolicy: Qt.NoFocus
            textPixelSize: SlideshowLook.chevron
            text: "\u2039"
            enabled: page.state.index > 0
            Accessible.name: Copy.t("back")
            onClicked: page.state.previous()
        }
        PelarButton {
            objectName: "slideshow-pause"
            variant: "text"
            ink: SlideshowLook.ink
            focusPolicy: Qt.NoFocus
            text: page.state.paused ? "\u25B6" : "\u275A\u275A"
            Accessible.name: page.state.paused ? Copy.t("videoPlay") : Copy.t("videoPause")
            onClicked: page.state.togglePause()
        }
        PelarButton {
            objectName: "slideshow-next"
            variant: "text"
            ink: SlideshowLook.ink
            focusPolicy: Qt.NoFocus
            textPixelSize: SlideshowLook.chevron
            text: "\u203A"
            enabled: page.state.index < page.state.slideCount - 1
            Accessible.name: Copy.t("next")
            onClicked: page.state.next()
        }
        Item { implicitWidth: AppTheme.spaceS }
        PelarButton {
            objectName: "slideshow-hold-slower"
            variant: "text"
            ink: SlideshowLook.ink
            focusPolicy: Qt.NoFocus
            text: "\u2212"
            enabled: page.state.canSlower
            Accessible.name: Copy.t("slideshowHoldLabel")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("slideshowHoldLabel")
            onClicked: page.state.nudgeHold(-1)
        }
        PelarText {
            objectName: "slideshow-hold"
            weight: Font.DemiBold
            color: SlideshowLook.light
            text: page.state.holdText
        }
        PelarButton {
            objectName: "slideshow-hold-faster"
            variant: "text"
            ink: SlideshowLook.ink
            focusPolicy: Qt.NoFocus
            text: "+"
            enabled: page.state.canFaster
            Accessible.name: Copy.t("slideshowHoldLabel")
            ToolTip.visible: hovered
            ToolTip.text: Copy.t("slideshowHoldLabel")
            onClicked: page.state.nudgeHold(1)
        }
    }
}
