import QtQuick
import Pelarvinde

// An editor's scrolling frame on narrow layouts: a pinned hero with the record's photo
// that collapses into a 56 px title bar as the content below it scrolls.
Item {
    id: scroll
    property string title: ""
    property string topLabel: ""
    property string kindIcon: ""
    property Component leadingAction: null
    property Component trailingAction: null
    property Component photo: null
    property bool hasPrevious: false
    property bool hasNext: false
    property real heroFraction: 0.6
    // What scrolls below the hero.
    default property alias content: body.data
    signal previous()
    signal next()

    property alias contentY: flick.contentY
    // Pictures laid in the hero's photo area, and controls over the header.
    property alias heroPictures: banner.pictures
    property alias headerItems: headerOverlay.data
    readonly property alias flickable: flick

    // Unbounded when nothing gave the frame a height.
    HeroCollapse {
        id: hero
        available: scroll.height
        fraction: scroll.heroFraction
        collapsed: scroll.collapsed
    }
    readonly property real openHeight: hero.openHeight
    readonly property real collapsed: Math.max(0, contentY)
    readonly property real openness: hero.openness
    readonly property real fade: hero.fade
    readonly property bool heroInteractive: openness > 0.45
    readonly property real headerHeight: Math.max(56, openHeight - collapsed)

    PelarFlickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        // Scrolls even when the content is shorter than the frame.
        contentHeight: Math.max(scroll.openHeight + body.childrenRect.height, height + scroll.openHeight - 56 + 1)
        interactive: true
        boundsBehavior: Flickable.StopAtBounds

        Item {
            id: body
            y: scroll.openHeight
            width: scroll.width
            height: childrenRect.height
        }
    }

    Item {
        id: header
        objectName: "record-hero"
        width: scroll.width
        height: scroll.headerHeight
        clip: true

        Rectangle {
            anchors.fill: parent
            color: MediaViews.heroFill
        }
        RecordPhotoBanner {
            id: banner
            width: parent.width
            height: scroll.openHeight
            opacity: scroll.fade
            enabled: scroll.heroInteractive
            photo: scroll.photo
            hasPrevious: scroll.heroInteractive && scroll.hasPrevious
            hasNext: scroll.heroInteractive && scroll.hasNext
            onPrevious: scroll.previous()
            onNext: scroll.next()
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 56
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.35 * scroll.openness) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 72
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.alpha(MediaViews.heroFill, (1 - scroll.fade) * 0.85 + 0.15) }
            }
        }
        Loader {
            x: 0
            y: (56 - height) / 2
            sourceComponent: scroll.leadingAction
        }
        Text {
            textFormat: Text.PlainText
            objectName: "record-hero-location"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 48
            anchors.rightMargin: 48
            anchors.top: parent.top
            height: 56
            visible: scroll.topLabel.trim() !== ""
            opacity: scroll.fade
            verticalAlignment: Text.AlignVCenter
            text: scroll.topLabel
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
            lineHeight: 1.1
            elide: Text.ElideRight
            maximumLineCount: 1
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.45)
        }
        Row {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 48
            anchors.rightMargin: 12
            anchors.bottom: parent.bottom
            height: 56
            spacing: 0

            MediaIcon {
                id: kind
                objectName: "record-hero-kind"
                anchors.verticalCenter: parent.verticalCenter
                name: scroll.kindIcon
                size: 20
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.45)
            }
            Item { width: 6; height: 1 }
            Text {
                textFormat: Text.PlainText
                objectName: "record-hero-title"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - kind.width - 6 - (trailing.item ? trailing.width + 8 : 0)
                text: scroll.title
                color: "white"
                font.family: AppTheme.fontFamily
                font.weight: Font.Bold
                font.pixelSize: 16 + (22 - 16) * scroll.openness
                lineHeight: 1.1
                elide: Text.ElideRight
                maximumLineCount: 1
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.45 * scroll.openness)
            }
            Item { width: trailing.item ? 8 : 0; height: 1 }
            Loader {
                id: trailing
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: scroll.trailingAction
            }
        }
        Item {
            id: headerOverlay
            anchors.fill: parent
        }
    }
}
