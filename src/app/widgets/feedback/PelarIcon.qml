import QtQuick
import Pelarvinde

// A small symbol drawn from the system's symbol font: "check", "close", "up", "down",
// "add", "search", "chevronUp", "chevronDown", "store", "video", "cancel", "place", "remove",
// "back".
Text {
    id: icon
    textFormat: Text.PlainText
    property string name: ""
    property real size: AppTheme.iconLarge

    readonly property var glyphs: ({
        check: "\u2713", close: "\u2715", up: "\u2191", down: "\u2193", add: "+",
        search: "\u2315", chevronUp: "\u25B4", chevronDown: "\u25BE", store: "\u2302",
        video: "\u25B6", cancel: "\u2716", place: "\u25CE", remove: "\u2212",
        back: "\u2190"
    })

    text: glyphs[name] !== undefined ? glyphs[name] : ""
    font.family: "DejaVu Sans"
    font.pixelSize: size
    color: AppTheme.surfaces.textStrong
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
