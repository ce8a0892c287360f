import QtQuick
import QtQuick.Layouts
import Pelarvinde

// The leading and trailing symbols of the shell's sheet rows, from the symbol font.
Text {
    property string name: ""
    property real size: 22

    readonly property var glyphs: ({
        archive: "\u{1F5C4}", download: "\u2B07", upload: "\u2B06", watch: "\u231A", file: "\u{1F4C4}",
        photos: "\u{1F5BC}", explore: "\u{1F9ED}", sailing: "\u26F5", globe: "\u{1F310}", help: "?",
        store: "\u2302", label: "\u{1F3F7}", addphoto: "\u{1F4F7}", qr: "\u25A6", groups: "\u{1F465}",
        pin: "\u{1F522}", dashboard: "\u25A4", insights: "\u{1F4C8}", badge: "\u{1F4C7}",
        inventory: "\u{1F4E6}", book: "\u{1F4D6}", slideshow: "\u25B6", print: "\u{1F5A8}",
        contrast: "\u25D0"
    })

    text: glyphs[name] !== undefined ? glyphs[name] : ""
    font.family: "DejaVu Sans"
    font.pixelSize: size
    color: AppTheme.surfaces.textStrong
    width: size
    height: size
    // Symbols differ in width; the titles beside them line up all the same.
    Layout.preferredWidth: size
    Layout.preferredHeight: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
