import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The player's first page: the kicker and title at the top, the dates and counts below.
Rectangle {
    id: slide
    required property SlideshowPlayerState state
    color: SlideshowLook.stage

    PelarText {
        id: kicker
        objectName: "slideshow-kicker"
        x: SlideshowLook.titleSide
        y: SlideshowLook.titleTop
        pixelSize: SlideshowLook.kickerSize
        bold: true
        letterSpacing: SlideshowLook.kickerSpacing
        color: SlideshowLook.teal
        text: slide.state.kicker
    }
    PelarText {
        objectName: "slideshow-title"
        anchors.top: kicker.bottom
        anchors.topMargin: AppTheme.spaceL
        x: SlideshowLook.titleSide
        width: slide.width - 2 * SlideshowLook.titleSide
        pixelSize: SlideshowLook.titleSize
        bold: true
        lineHeight: SlideshowLook.titleLine
        wrapMode: Text.Wrap
        color: SlideshowLook.ink
        text: slide.state.title
    }
    ColumnLayout {
        x: SlideshowLook.titleSide
        width: slide.width - 2 * SlideshowLook.titleSide
        anchors.bottom: parent.bottom
        anchors.bottomMargin: SlideshowLook.titleBottom
        spacing: AppTheme.spaceS
        PelarText {
            objectName: "slideshow-range"
            visible: text !== ""
            Layout.fillWidth: true
            pixelSize: SlideshowLook.rangeSize
            color: SlideshowLook.muted
            wrapMode: Text.Wrap
            text: slide.state.rangeText
        }
        PelarText {
            objectName: "slideshow-counts"
            Layout.fillWidth: true
            pixelSize: SlideshowLook.countsSize
            color: SlideshowLook.muted
            wrapMode: Text.Wrap
            text: slide.state.countsText
        }
    }
}
