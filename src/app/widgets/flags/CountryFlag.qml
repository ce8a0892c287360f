import QtQuick
import Pelarvinde

// A country's flag beside a place name: the flag image service's picture, else the flag
// emoji (the one given, else the one of the code), else an empty square of the same height.
Item {
    id: flag
    objectName: "country-flag"
    property string code: ""
    property string emoji: ""
    property string url: ""
    property real size: AppTheme.iconSmall

    readonly property url address: FlagImages.flagUrl(code, url)
    readonly property bool imageShown: address != "" && picture.status !== Image.Error
    readonly property string fallbackEmoji: emoji !== "" ? emoji : FlagImages.flagEmoji(code)
    readonly property bool emojiShown: !imageShown && fallbackEmoji !== ""

    implicitWidth: imageShown ? size * 1.4 : emojiShown ? emojiText.implicitWidth : size
    implicitHeight: size
    width: implicitWidth
    height: implicitHeight

    Image {
        id: picture
        objectName: "country-flag-image"
        anchors.fill: parent
        visible: flag.imageShown
        source: flag.address
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
    }
    Text {
        id: emojiText
        textFormat: Text.PlainText
        objectName: "country-flag-emoji"
        anchors.verticalCenter: parent.verticalCenter
        visible: flag.emojiShown
        text: flag.fallbackEmoji
        font.family: "Noto Color Emoji"
        font.pixelSize: flag.size * 0.9
        lineHeight: 1.0
    }
    Accessible.role: Accessible.Graphic
    // The country's name, not the letters of its code.
    Accessible.name: FlagImages.countryName(code, Copy.language)
}
