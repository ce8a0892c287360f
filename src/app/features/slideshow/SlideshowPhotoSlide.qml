import QtQuick
import QtQuick.Layouts
import Pelarvinde

// One slide of the player: a dive photo, or a dive site's still with a pin, under a shade
// with the site, the date and the dive's depth and time.
Rectangle {
    id: slide
    required property string kind
    required property string image
    required property string number
    required property string site
    required property string date
    required property string depth
    required property string duration
    readonly property bool globe: kind === "globe"
    color: SlideshowLook.blank

    Image {
        anchors.fill: parent
        visible: slide.image !== ""
        source: slide.image
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
    // The pin's shadow: the same mark, dark and a little lower.
    PelarText {
        visible: slide.globe
        x: pin.x
        y: pin.y + SlideshowLook.pinShadowOffset
        font: pin.font
        color: SlideshowLook.pinShadow
        text: pin.text
        Accessible.ignored: true
    }
    PelarText {
        id: pin
        objectName: "slideshow-globe-pin"
        visible: slide.globe
        anchors.horizontalCenter: parent.horizontalCenter
        y: slide.height / 2 * (1 - SlideshowLook.pinLift) - height / 2
        pixelSize: SlideshowLook.pin
        color: SlideshowLook.pinColour
        text: "\u25C9"
        Accessible.ignored: true
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: SlideshowLook.shadeTop }
            GradientStop { position: SlideshowLook.shadeMiddle; color: SlideshowLook.shadeClear }
            GradientStop { position: 1; color: SlideshowLook.shadeBottom }
        }
    }
    ColumnLayout {
        x: SlideshowLook.slideSide
        width: slide.width - 2 * SlideshowLook.slideSide
        anchors.bottom: parent.bottom
        anchors.bottomMargin: SlideshowLook.slideEnd
        spacing: 0
        PelarText {
            visible: slide.number !== ""
            pixelSize: SlideshowLook.numberSize
            bold: true
            color: SlideshowLook.teal
            text: slide.number
        }
        Item { implicitHeight: AppTheme.spaceXs * 1.5 }
        PelarText {
            objectName: "slideshow-site"
            Layout.fillWidth: true
            pixelSize: SlideshowLook.siteSize
            bold: true
            lineHeight: SlideshowLook.titleLine
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            color: SlideshowLook.ink
            text: slide.site
        }
        PelarText {
            objectName: "slideshow-date"
            visible: !slide.globe
            Layout.topMargin: AppTheme.spaceS
            pixelSize: SlideshowLook.dateSize
            color: SlideshowLook.muted
            text: slide.date
        }
        Flow {
            visible: !slide.globe
            Layout.fillWidth: true
            Layout.topMargin: AppTheme.spaceS
            spacing: AppTheme.spaceL
            PelarText {
                objectName: "slideshow-depth"
                pixelSize: SlideshowLook.factSize
                weight: Font.DemiBold
                color: SlideshowLook.ink
                text: slide.depth
            }
            PelarText {
                objectName: "slideshow-duration"
                visible: slide.duration !== ""
                pixelSize: SlideshowLook.factSize
                weight: Font.DemiBold
                color: SlideshowLook.ink
                text: slide.duration
            }
        }
    }
}
