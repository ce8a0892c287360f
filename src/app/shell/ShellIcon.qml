import QtQuick
import QtQuick.Shapes
import Pelarvinde

// The shell's line icons, drawn on a 24 grid: "globe", "book", "addCircle", "addPin",
// "addPerson", "menu", "info", "cloudOff", "cloudUp", "chevronRight", "close".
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
        addPin: "M12 21.5s6.5-6 6.5-11.5a6.5 6.5 0 0 0-13 0c0 5.5 6.5 11.5 6.5 11.5zM12 7v6M9 10h6",
        addPerson: "M9 4a3.8 3.8 0 1 0 0.01 0zM2 21c0-4 3.1-6.8 7-6.8s7 2.8 7 6.8M19 7.5v6M16 10.5h6",
        menu: "M4 6.5h16M4 12h16M4 17.5h16",
        info: "M12 2.5a9.5 9.5 0 1 0 0.01 0zM12 10.5v6.5M12 7v0.8",
        cloudOff: "M7 18.5h10a4 4 0 0 0 0.6-7.95A6 6 0 0 0 6.3 9.6 4.5 4.5 0 0 0 7 18.5zM3.5 3.5l17 17",
        cloudUp: "M7 18.5h10a4 4 0 0 0 0.6-7.95A6 6 0 0 0 6.3 9.6 4.5 4.5 0 0 0 7 18.5zM12 16.5v-6M9.5 13 12 10.5l2.5 2.5",
        chevronRight: "M9 6l6 6-6 6",
        close: "M6 6l12 12M18 6 6 18"
    })
    readonly property bool filledDisc: name === "addCircle"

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
            fillColor: icon.filledDisc ? icon.color : "transparent"
            PathSvg {
                path: icon.filledDisc ? "M12 1.5a10.5 10.5 0 1 0 0.01 0z" : ""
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
