import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One point on the globe or the street map: a site cell (the site's photo in a ring, a
// glow that pulses while it is selected, a count badge for a cluster) or a temperature
// dot. It stands centred on where the map placed it and is gone while that is hidden.
Item {
    id: cell
    required property string pointKey
    required property real pointX
    required property real pointY
    required property bool pointShown
    required property int pointZ
    required property string pointKind
    required property string pointLabel
    required property string pointTooltip
    required property color pointColour
    required property string pointPhoto
    required property int pointBadge
    required property bool pointSelected
    required property bool pointHorizon
    required property string pointValue
    required property int pointDotSize
    required property color pointBorder
    required property int pointBorderWidth
    required property bool pointPlain
    property bool reduceMotion: false
    // On the globe a plain cell at rest is drawn by the globe's cell layer (GlobeCellLayer);
    // its view then draws only while it grows or shrinks.
    property bool layered: false
    property bool hoverEmphasis: true
    signal tapped(string key)

    readonly property bool isSite: pointKind === "site"
    readonly property string siteId: pointKey.split("|")[0]
    // The pointer over the cell, unless what is over the globe (a page, a sheet) has turned the
    // globe off: its hover handler still sees the pointer there.
    readonly property bool pointedAt: hover.hovered && enabled
    readonly property bool hovered: hoverEmphasis && pointedAt
    // A photo is drawn once, at the largest size, so that growing on a hover does not load it again.
    readonly property real largestDiameter: 64
    readonly property real diameter: pointSelected || hovered ? largestDiameter : 56
    readonly property bool growing: hovered || ringGrowth.running
    readonly property bool drawsItself: !layered || !pointPlain || growing
    readonly property bool horizonStyle: pointHorizon
    readonly property real ring: horizonStyle ? 3.4 : 2.5
    // The glow's pulse: three times up and down, then resting.
    property real pulse: 0

    objectName: isSite ? "site-cell-" + siteId + "-" + (pointPhoto.length > 0 ? pointPhoto : "none")
                       : "globe-temp-" + pointKey
    width: isSite ? 104 : pointDotSize
    height: width
    x: pointX - width / 2
    y: pointY - height / 2
    z: pointZ
    visible: pointShown
    enabled: pointShown
    Accessible.role: Accessible.Button
    Accessible.name: pointLabel
    // A cell not drawn (on the far side, in a cluster, off the view) leaves the tree with its
    // texts: hidden, Qt would still list them all at one empty spot.
    Accessible.ignored: !visible
    Accessible.onPressAction: if (isSite) cell.tapped(pointKey)

    onPointSelectedChanged: syncPulse()
    Component.onCompleted: syncPulse()
    function syncPulse() {
        pulseRun.stop()
        if (!pointSelected) {
            pulse = 0
        } else if (reduceMotion) {
            pulse = 0.55
        } else {
            pulse = 0
            pulseRun.start()
        }
    }
    SequentialAnimation {
        id: pulseRun
        SequentialAnimation {
            loops: 3
            NumberAnimation { target: cell; property: "pulse"; from: 0; to: 1; duration: 1400; easing.type: Easing.InOutSine }
            NumberAnimation { target: cell; property: "pulse"; from: 1; to: 0; duration: 1400; easing.type: Easing.InOutSine }
        }
        NumberAnimation { target: cell; property: "pulse"; to: 0.55; duration: 500; easing.type: Easing.OutCubic }
    }

    ToolTip.visible: pointedAt && pointTooltip.length > 0
    ToolTip.delay: 400
    ToolTip.text: pointTooltip

    // The glow of the selected cell.
    Rectangle {
        objectName: "site-cell-glow"
        visible: cell.isSite && cell.pointSelected
        anchors.centerIn: parent
        width: 22 + cell.diameter + 12 * cell.pulse
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 2.4
        border.color: Qt.rgba(0.18, 0.9, 1, 0.38 + 0.42 * cell.pulse)
        Rectangle {
            anchors.centerIn: parent
            width: cell.diameter + 10
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(0.18, 0.9, 1, 0.9)
        }
    }

    // The ring around the photo, as one picture (see GlobeRingImageProvider).
    Image {
        objectName: cell.horizonStyle ? "site-cell-horizon-ring" : "site-cell-plain-ring"
        property real side: cell.diameter + 2 * cell.ring
        readonly property color ringColour: cell.horizonStyle ? (cell.pointSelected ? "#FFD27A" : "#E8B86D")
                                                              : (cell.pointSelected ? AppTheme.onMedia : "#F4FBFF")
        visible: cell.isSite && cell.drawsItself
        anchors.centerIn: parent
        width: side
        height: side
        // Drawn at the size the cell rests at, and read without smoothing there: one texel a
        // pixel is the least the renderer can do for each of a thousand overlapping cells.
        // Growing on a hover or a selection it is smoothed until it rests again.
        readonly property real drawnSide: Math.ceil(cell.diameter + 2 * cell.ring)
        source: !visible ? ""
              : "image://globering/%1/%2/%3/%4".arg("#163044").arg(ringColour.toString()).arg(cell.ring).arg(drawnSide)
                + (cell.pointPhoto.length === 0 ? "/" + cell.pointColour.toString() : "")
        sourceSize.width: Math.ceil(drawnSide * Screen.devicePixelRatio)
        smooth: Math.abs(width - drawnSide) > 0.01
        Behavior on side {
            enabled: !cell.reduceMotion
            NumberAnimation { id: ringGrowth; duration: 220; easing.type: Easing.OutCubic }
        }
        // The photo comes cut to the disc inside the ring (see GlobeCellPhotoProvider).
        Image {
            objectName: "site-cell-ring"
            anchors.fill: parent
            anchors.margins: cell.ring
            readonly property int drawnPhotoSide: Math.ceil(cell.largestDiameter * Screen.devicePixelRatio)
            visible: cell.pointPhoto.length > 0 && status === Image.Ready
            source: cell.pointPhoto.length === 0 ? ""
                  : "image://globephoto/%1/%2".arg(drawnPhotoSide).arg(encodeURIComponent(cell.pointPhoto))
            sourceSize.width: drawnPhotoSide
            sourceSize.height: drawnPhotoSide
            asynchronous: true
        }
    }

    // A cluster's count.
    Rectangle {
        objectName: "site-cell-badge"
        visible: cell.isSite && cell.pointBadge > 1
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 18
        anchors.bottomMargin: 18
        width: Math.max(20, badgeText.implicitWidth + 10)
        height: 20
        radius: 10
        color: cell.pointColour
        border.width: 1.5
        border.color: AppTheme.onMedia
        Text {
            id: badgeText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: cell.pointBadge
            Accessible.ignored: !visible
            color: AppTheme.onMedia
            font.pixelSize: 10
            font.bold: true
        }
    }

    // A temperature reading.
    Rectangle {
        visible: !cell.isSite
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(cell.pointColour.r, cell.pointColour.g, cell.pointColour.b, 0.92)
        border.width: cell.pointBorderWidth
        border.color: cell.pointBorder
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: cell.pointValue
            Accessible.ignored: !visible
            color: AppTheme.onMedia
            font.pixelSize: 10
            font.bold: true
        }
    }

    // Only the drawn disc takes a tap: the glow's room around it belongs to the neighbours.
    MouseArea {
        anchors.centerIn: parent
        width: cell.diameter + 2 * cell.ring
        height: width
        enabled: cell.isSite
        onClicked: cell.tapped(cell.pointKey)
        HoverHandler {
            id: hover
        }
    }
}
