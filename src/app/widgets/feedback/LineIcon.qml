import QtQuick
import QtQuick.Shapes
import Pelarvinde

// The application's line icons, drawn on a 24 grid in one colour. Navigation: "globe",
// "book", "addCircle", "addPin", "addPerson", "menu", "info", "errorOutline", "cloudOff", "cloudUp",
// "chevronRight", "close". Account and sheets: "trophy", "help", "language", "badge",
// "tune", "cloud", "at", "mailUnread", "bell", "privacy", "key", "lock", "phoneLock",
// "warning", "camera", "delete", "logout", "refresh", "check", "image", "rotateLeft",
// "rotateRight", "upload", "download", "file", "watch", "archive", "photos", "contrast",
// "explore", "fish", "sailing", "store", "label", "addphoto", "qr", "groups", "pin", "dashboard",
// "insights", "inventory", "slideshow", "print", "search", "calendar". Logbook rows: "heart", "heartFilled",
// "verified", "profile", "diver", "moreVert", "edit", "view", "send", "directions". Chat: "chat", "smile",
// "keyboard", "clock". Maps: "location".
Item {
    id: icon
    property string name: ""
    property real size: 22
    property color color: AppTheme.surfaces.textStrong
    // The colour of marks drawn on a filled shape (the plus of "addCircle").
    property color onFill: AppTheme.colors.surface

    readonly property var strokes: ({
        globe: "M12 2a10 10 0 1 0 0.01 0zM12 2c2.8 2.8 4.2 6.1 4.2 10s-1.4 7.2-4.2 10c-2.8-2.8-4.2-6.1-4.2-10S9.2 4.8 12 2zM2 12h20",
        book: "M2.5 5.5C5.5 4.5 9 4.7 12 6.5v13c-3-1.8-6.5-2-9.5-1zM21.5 5.5C18.5 4.5 15 4.7 12 6.5v13c3-1.8 6.5-2 9.5-1z",
        addCircle: "M12 7.5v9M7.5 12h9",
        location: "M12 21.5s6.5-6 6.5-11.5a6.5 6.5 0 0 0-13 0c0 5.5 6.5 11.5 6.5 11.5zM12 7.5a2.5 2.5 0 1 0 0.01 0z",
        addPin: "M12 21.5s6.5-6 6.5-11.5a6.5 6.5 0 0 0-13 0c0 5.5 6.5 11.5 6.5 11.5zM12 7v6M9 10h6",
        addPerson: "M9 4a3.8 3.8 0 1 0 0.01 0zM2 21c0-4 3.1-6.8 7-6.8s7 2.8 7 6.8M19 7.5v6M16 10.5h6",
        menu: "M4 6.5h16M4 12h16M4 17.5h16",
        info: "M12 2.5a9.5 9.5 0 1 0 0.01 0zM12 10.5v6.5M12 7v0.8",
        errorOutline: "M12 2.5a9.5 9.5 0 1 0 0.01 0zM12 7v6.5M12 16.5v0.8",
        cloudOff: "M7 18.5h10a4 4 0 0 0 0.6-7.95A6 6 0 0 0 6.3 9.6 4.5 4.5 0 0 0 7 18.5zM3.5 3.5l17 17",
        cloudUp: "M7 18.5h10a4 4 0 0 0 0.6-7.95A6 6 0 0 0 6.3 9.6 4.5 4.5 0 0 0 7 18.5zM12 16.5v-6M9.5 13 12 10.5l2.5 2.5",
        chevronRight: "M9 6l6 6-6 6",
        close: "M6 6l12 12M18 6 6 18",
        heart: "M12 20s-7.5-4.6-9-9.4C2 7.4 4.1 4.5 7.3 4.5c2 0 3.6 1.1 4.7 2.8 1.1-1.7 2.7-2.8 4.7-2.8 3.2 0 5.3 2.9 4.3 6.1-1.5 4.8-9 9.4-9 9.4z",
        heartFilled: "M12 20s-7.5-4.6-9-9.4C2 7.4 4.1 4.5 7.3 4.5c2 0 3.6 1.1 4.7 2.8 1.1-1.7 2.7-2.8 4.7-2.8 3.2 0 5.3 2.9 4.3 6.1-1.5 4.8-9 9.4-9 9.4z",
        verified: "M12 2.5l2.4 1.8 3-0.2 0.9 2.9 2.4 1.8-1 2.8 1 2.8-2.4 1.8-0.9 2.9-3-0.2-2.4 1.8-2.4-1.8-3 0.2-0.9-2.9-2.4-1.8 1-2.8-1-2.8 2.4-1.8 0.9-2.9 3 0.2zM8.5 12l2.3 2.3 4.7-4.6",
        profile: "M3 4.5v15h18M5.5 7.5l2.5 7h8l2.5-7",
        diver: "M3.5 8.5h17v5a3 3 0 0 1-3 3H15l-3-2.5-3 2.5H6.5a3 3 0 0 1-3-3zM20.5 10.5h1.5v-7",
        moreVert: "M12 4.2a1.3 1.3 0 1 0 0.01 0zM12 10.7a1.3 1.3 0 1 0 0.01 0zM12 17.2a1.3 1.3 0 1 0 0.01 0z",
        edit: "M4 20h4L18.5 9.5l-4-4L4 16zM12.5 7.5l4 4",
        view: "M2.5 12s3.5-6.5 9.5-6.5 9.5 6.5 9.5 6.5-3.5 6.5-9.5 6.5S2.5 12 2.5 12zM12 9a3 3 0 1 0 0.01 0z",
        send: "M3.5 11.5l17-7.5-7.5 17-2-7.5zM11 13.5l9.5-9.5",
        smile: "M12 2.5a9.5 9.5 0 1 0 0.01 0zM8 14.5c1 1.6 2.4 2.4 4 2.4s3-0.8 4-2.4M9 9.5v0.8M15 9.5v0.8",
        chat: "M5 4.5h14a1.5 1.5 0 0 1 1.5 1.5v9a1.5 1.5 0 0 1-1.5 1.5H10l-4.5 3.5V16.5H5A1.5 1.5 0 0 1 3.5 15V6A1.5 1.5 0 0 1 5 4.5z",
        keyboard: "M3 6.5h18v11H3zM6.5 10h0.8M10 10h0.8M13.5 10h0.8M17 10h0.8M8 14h8",
        clock: "M12 2.5a9.5 9.5 0 1 0 0.01 0zM12 7v5l3.5 2",
        directions: "M12 2.5l9.5 9.5-9.5 9.5-9.5-9.5zM9 14.5V11h5.5M12.5 8.5 15 11l-2.5 2.5",
        trophy: "M8 4h8v5.5a4 4 0 0 1-8 0zM8 6H5a3 3 0 0 0 3 4.5M16 6h3a3 3 0 0 1-3 4.5M12 13.5V17M8.5 20.5h7M10 17h4v3.5h-4z",
        help: "M12 2.5a9.5 9.5 0 1 0 0.01 0zM9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-0.7 0.3-1 0.9-1 1.6v0.6M12 16.8v0.8",
        language: "M12 2.5a9.5 9.5 0 1 0 0.01 0zM2.5 12h19M12 2.5c2.5 2.6 3.8 5.8 3.8 9.5s-1.3 6.9-3.8 9.5c-2.5-2.6-3.8-5.8-3.8-9.5s1.3-6.9 3.8-9.5zM4.5 7h15M4.5 17h15",
        badge: "M3.5 6h17v12.5h-17zM9 9.5a2 2 0 1 0 0.01 0zM5.8 15.8c0.5-1.6 1.7-2.5 3.2-2.5s2.7 0.9 3.2 2.5M14 10.5h4M14 13.5h4",
        tune: "M4 7h9M17 7h3M15 5a2 2 0 1 1 0 4 2 2 0 0 1 0-4zM4 17h3M11 17h9M9 15a2 2 0 1 1 0 4 2 2 0 0 1 0-4z",
        cloud: "M7 18.5h10a4 4 0 0 0 0.6-7.95A6 6 0 0 0 6.3 9.6 4.5 4.5 0 0 0 7 18.5z",
        at: "M15.5 12a3.5 3.5 0 1 1-7 0 3.5 3.5 0 0 1 7 0zM15.5 12v1.5a2.5 2.5 0 0 0 5 0V12a8.5 8.5 0 1 0-3.4 6.8",
        mailUnread: "M14 6.5H3.5v11h17v-6M3.5 6.5l8.5 6 3.2-2.3M19 3.5a2.3 2.3 0 1 0 0.01 0z",
        bell: "M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15zM10 20.5a2 2 0 0 0 4 0",
        privacy: "M12 2.8l7.5 3v5.6c0 4.6-3.1 8.3-7.5 9.8-4.4-1.5-7.5-5.2-7.5-9.8V5.8zM9 12l2.2 2.2L15.5 10",
        key: "M7.5 8a4 4 0 1 1 0 8 4 4 0 0 1 0-8zM11.5 12h9M17.5 12v3M20.5 12v2.5",
        lock: "M6 10.5h12v10H6zM8.5 10.5V7.5a3.5 3.5 0 0 1 7 0v3M12 14.5V17",
        phoneLock: "M7 2.5h10v19H7zM11 18.5h2M9.8 10.5h4.4V14H9.8zM10.6 10.5V9.3a1.4 1.4 0 0 1 2.8 0v1.2",
        warning: "M12 3.5l9.5 16.5h-19zM12 10v4.5M12 17.2v0.6",
        camera: "M3.5 8h4l1.7-2.5h5.6L16.5 8h4v11h-17zM12 10.2a3.3 3.3 0 1 0 0.01 0z",
        delete: "M4.5 6.5h15M9.5 6.5V4h5v2.5M6.5 6.5l1 14h9l1-14M10 10.5V17M14 10.5V17",
        logout: "M14 4.5H5.5v15H14M10 12h10.5M17 8.5l3.5 3.5-3.5 3.5",
        refresh: "M19.5 12a7.5 7.5 0 1 1-2.2-5.3M19.5 4.5v4h-4",
        check: "M5 12.5l4.5 4.5L19 7.5",
        image: "M3.5 5h17v14h-17zM3.5 16l5-5 4 4 3-3 5 5M15.5 7.5a1.5 1.5 0 1 0 0.01 0z",
        rotateLeft: "M5 12a7 7 0 1 0 2.05-4.95M5 4v4h4",
        rotateRight: "M19 12a7 7 0 1 1-2.05-4.95M19 4v4h-4",
        upload: "M12 15.5V4.5M7.5 9 12 4.5 16.5 9M4.5 15.5v4h15v-4",
        download: "M12 4.5v11M7.5 11l4.5 4.5 4.5-4.5M4.5 15.5v4h15v-4",
        file: "M6 2.5h8l4.5 4.5v14.5H6zM14 2.5V7h4.5M9 12h6M9 15.5h6",
        watch: "M8 2.5h8l1 3.5H7zM8 21.5h8l1-3.5H7zM12 6a6 6 0 1 0 0.01 0zM12 9v3l2 1.5",
        archive: "M3.5 4.5h17v4h-17zM5 8.5v11h14v-11M9.5 12h5",
        photos: "M7 3.5h13.5v12H7zM4 7v13.5h13M7 12.5l3-3 2.5 2.5 2-2 6 6",
        contrast: "M12 2.5a9.5 9.5 0 1 0 0.01 0zM12 2.5v19M12 6h5M12 9.5h7M12 13h7.3M12 16.5h6",
        explore: "M12 2.5a9.5 9.5 0 1 0 0.01 0zM15.5 8.5l-2 5-5 2 2-5z",
        fish: "M3 12c3-4.5 7-6 11-4.5 2 .8 3.6 2.3 4.5 4.5-.9 2.2-2.5 3.7-4.5 4.5-4 1.5-8 0-11-4.5zM18.5 12l3-3.5v7zM14.5 10.5v.01",
        sailing: "M11.5 3v13.5h-7zM13.5 6.5c3 2 4.5 5.5 4.5 10h-4.5zM3 19.5c3 1.5 6 1.5 9 0s6-1.5 9 0",
        store: "M4 9.5h16M5 9.5V20h14V9.5M3.5 9.5l2-5h13l2 5M10 20v-5h4v5",
        label: "M3.5 12.5V4H12l8.5 8.5-8 8zM8 7.5a1 1 0 1 0 0.01 0z",
        addphoto: "M3.5 8h4l1.7-2.5h4.3M20.5 12v7h-17V8M12 10.5a3.3 3.3 0 1 0 0.01 0zM19 2.5v5M16.5 5h5",
        qr: "M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h2.5v2.5H14zM18 18h2v2h-2zM14 19.5h1.5M19.5 14v2",
        groups: "M8.5 5a3 3 0 1 0 0.01 0zM3 19c0-3.3 2.5-5.5 5.5-5.5S14 15.7 14 19M16 6a2.5 2.5 0 1 0 0.01 0zM15.5 13.6c3 0 5.5 2 5.5 5.4",
        pin: "M3 7h18v10H3zM7 12h0.01M10.5 12h0.01M14 12h0.01M17.5 12h0.01",
        dashboard: "M4 4h7v9H4zM13 4h7v5h-7zM13 11h7v9h-7zM4 15h7v5H4z",
        insights: "M3.5 19.5h17M5 15l4.5-4.5 3.5 3 6-6.5M15.5 7H19v3.5",
        inventory: "M3.5 7.5l8.5-4 8.5 4v9l-8.5 4-8.5-4zM3.5 7.5l8.5 4 8.5-4M12 11.5v9",
        slideshow: "M3.5 5h17v12h-17zM10 8.5v5l4.5-2.5zM8 20.5h8",
        print: "M7 8V3.5h10V8M5 17.5H3.5V8h17v9.5H19M7 14h10v6.5H7z",
        search: "M10.5 4a6.5 6.5 0 1 0 0.01 0zM15.3 15.3l5.2 5.2",
        calendar: "M4 5.5h16v14.5H4zM4 10h16M8 3.5v4M16 3.5v4M8 13.5h2M14 13.5h2M8 16.5h2"
    })
    // Whether this set draws the name at all.
    readonly property bool known: strokes[name] !== undefined
    readonly property bool filledDisc: name === "addCircle"
    // Shapes drawn filled in the icon's colour.
    readonly property bool filledShape: name === "heartFilled" || name === "moreVert"

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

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
            strokeColor: icon.filledDisc ? icon.onFill : icon.color
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: icon.strokes[icon.name] !== undefined ? icon.strokes[icon.name] : ""
            }
        }
    }
}
