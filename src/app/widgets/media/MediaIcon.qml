import QtQuick
import Pelarvinde

// A symbol of the media views, from the system's symbol font: "photo", "broken",
// "play", "playCircle", "pause", "left", "right", "close", "fullscreen",
// "exitFullscreen", "refresh", "error", "videocam".
Text {
    id: icon
    textFormat: Text.PlainText
    property string name: ""
    property real size: 20

    readonly property var glyphs: ({
        photo: "\u25A3", broken: "\u2298", play: "\u25B6", playCircle: "\u25B6", pause: "\u275A\u275A",
        left: "\u2039", right: "\u203A", close: "\u2715", fullscreen: "\u26F6",
        exitFullscreen: "\u2923", refresh: "\u21BB", error: "\u26A0", videocam: "\u25A0"
    })

    text: glyphs[name] !== undefined ? glyphs[name] : ""
    font.family: "DejaVu Sans"
    font.pixelSize: size
    color: "white"
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
