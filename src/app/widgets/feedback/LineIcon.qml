import QtQuick
import QtQuick.Shapes
import QtQuick.Window
import Pelarvinde

// The application's line icons, drawn on a 24 grid in one colour. Navigation: "globe",
// "book", "addCircle", "addPin", "addPerson", "menu", "info", "errorOutline", "cloudOff", "cloudUp",
// "chevronRight", "close". Account and sheets: "trophy", "help", "language", "badge",
// "tune", "cloud", "at", "mailUnread", "bell", "privacy", "key", "lock", "phoneLock",
// "warning", "camera", "cameraFilled", "delete", "logout", "refresh", "cleaning", "check", "image", "rotateLeft",
// "rotateRight", "upload", "download", "file", "watch", "archive", "photos", "contrast",
// "explore", "fish", "sailing", "store", "label", "addphoto", "qr", "groups", "pin", "dashboard",
// "insights", "inventory", "slideshow", "print", "search", "calendar". Logbook rows: "heart", "heartFilled",
// "verified", "profile", "diver", "moreVert", "edit", "view", "send", "link", "directions". Chat: "chat", "smile",
// "keyboard", "clock". Maps: "location". Conditions: "sun", "partly", "cloud", "neutral", "fog",
// "drizzle", "rain", "snow", "thunder", "waves", "air", "water", "navigation".
Item {
    id: icon
    property string name: ""
    property real size: 22
    property color color: AppTheme.surfaces.textStrong
    // The colour of marks drawn on a filled shape (the plus of "addCircle").
    property color markColour: AppTheme.colors.surface

    // The paths of every name, built once for all icons.
    readonly property var strokes: LineIconPaths.strokes
    // Whether this set draws the name at all.
    readonly property bool known: strokes[name] !== undefined
    readonly property bool filledDisc: name === "addCircle"
    // Shapes drawn filled in the icon's colour.
    readonly property bool filledShape: name === "heartFilled" || name === "moreVert" || name === "cameraFilled"

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    // The software renderer draws a Shape past its clipping parents (a scrolled list's edge),
    // so there the icon is drawn into a layer, which is clipped like any picture. Above a scale
    // of 1 that renderer leaves such a layer empty, so there the Shape is drawn as it is; an
    // icon inside a scaled picture (a story card drawn three times its size) says so itself.
    property bool layered: GraphicsInfo.api === GraphicsInfo.Software && Screen.devicePixelRatio === 1
    Item {
        width: icon.size
        height: icon.size
        layer.enabled: icon.layered
        layer.smooth: true
        Shape {
            width: 24
            height: 24
            scale: icon.size / 24
            transformOrigin: Item.TopLeft
            antialiasing: true

            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillColor: icon.filledDisc || icon.filledShape ? icon.color : "transparent"
                PathSvg {
                    path: icon.filledDisc ? "M12 1.5a10.5 10.5 0 1 0 0.01 0z"
                        : icon.filledShape ? icon.strokes[icon.name] : ""
                }
            }
            ShapePath {
                strokeWidth: 1.8
                strokeColor: icon.filledDisc ? icon.markColour : icon.color
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                PathSvg {
                    path: icon.strokes[icon.name] !== undefined ? icon.strokes[icon.name] : ""
                }
            }
        }
    }
}
