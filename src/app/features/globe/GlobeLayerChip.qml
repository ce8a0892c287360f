import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// One chip of the layer panel: a round icon when the panel is collapsed, a labelled panel
// with its help and its setting's slider(s) as it expands (t from 0 to 1).
GlassPanel {
    id: chip
    property real t: 0
    property string headerKey: ""
    property string iconName: ""
    property string label: ""
    property string help: ""
    property color accent: AppTheme.surfaces.accent
    property bool active: false
    property int badge: 0
    property string badgeKey: ""
    // The first slider; none without a key.
    property string sliderKey: ""
    property real sliderValue: 0
    property real sliderFrom: 0
    property real sliderTo: 1
    property int sliderSteps: 1
    property string caption: ""
    // The second slider.
    property string slider2Key: ""
    property real slider2Value: 0
    property real slider2To: 1
    property int slider2Steps: 1
    property string caption2: ""
    signal tapped()
    signal moved(real value)
    signal moved2(real value)

    readonly property real easedT: 1 - Math.pow(1 - t, 3)
    readonly property bool hasSlider: sliderKey.length > 0
    readonly property color iconColour: active ? accent : AppTheme.surfaces.textMuted

    width: 44 + 164 * t
    borderRadius: 22 - 6 * t
    floating: true
    implicitHeight: body.implicitHeight + 2 * (14 - 4 * t)

    ToolTip.visible: t < 0.08 && header.hovered
    ToolTip.delay: 400
    ToolTip.text: help.length > 0 ? chip.label + " \u2014 " + chip.help : chip.label

    Column {
        id: body
        x: 14 - 2 * chip.t
        y: 14 - 4 * chip.t
        width: chip.width - 2 * x
        spacing: 0

        Item {
            id: header
            objectName: chip.headerKey
            property bool hovered: headerArea.containsMouse
            width: parent.width
            height: 16
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: chip.label
            Accessible.checkable: true
            Accessible.checked: chip.active
            Accessible.onPressAction: chip.tapped()
            Keys.onSpacePressed: chip.tapped()
            Keys.onReturnPressed: chip.tapped()

            LineIcon {
                id: icon
                name: chip.iconName
                size: AppTheme.iconSmall
                color: chip.iconColour
                Rectangle {
                    objectName: chip.badgeKey
                    visible: chip.badge > 0
                    x: 10
                    y: -6
                    width: Math.max(14, count.implicitWidth + 6)
                    height: 14
                    radius: 7
                    color: chip.accent
                    Text {
                        id: count
                        textFormat: Text.PlainText
                        objectName: chip.badgeKey.length > 0 ? chip.badgeKey + "-text" : ""
                        anchors.centerIn: parent
                        text: chip.badge >= 100 ? "99+" : chip.badge
                        color: AppTheme.onAccent
                        font: AppTheme.badgeFont
                    }
                }
            }
            PelarText {
                x: icon.width + 8
                width: Math.max(0, (parent.width - x - (info.visible ? 18 : 0)) * chip.t)
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                elide: Text.ElideRight
                opacity: chip.easedT
                weight: chip.active ? Font.DemiBold : Font.Normal
                visible: chip.t > 0.02
            }
            LineIcon {
                id: info
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.t >= 0.7 && chip.help.length > 0
                name: "info"
                size: 14
                color: AppTheme.surfaces.textMuted
                HoverHandler { id: infoHover }
                ToolTip.visible: infoHover.hovered
                ToolTip.delay: 200
                ToolTip.text: chip.help
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -4
                radius: AppTheme.mediumRadius
                color: "transparent"
                border.width: header.activeFocus ? AppTheme.focusRing : 0
                border.color: AppTheme.surfaces.accent
            }
            MouseArea {
                id: headerArea
                anchors.fill: parent
                anchors.margins: -14
                hoverEnabled: true
                onClicked: chip.tapped()
            }
        }

        Item {
            width: parent.width
            height: chip.hasSlider ? sliders.implicitHeight * chip.t : 0
            clip: true
            visible: height > 0.5
            opacity: chip.easedT * (chip.active ? 1 : 0.45)
            enabled: chip.t >= 0.95 && chip.active
            Column {
                id: sliders
                width: parent.width
                topPadding: 6
                PelarText {
                    width: parent.width
                    text: chip.caption
                    elide: Text.ElideRight
                    color: AppTheme.surfaces.textMuted
                    font: AppTheme.labelMedium
                }
                Slider {
                    objectName: chip.sliderKey
                    width: parent.width
                    from: chip.sliderFrom
                    to: chip.sliderTo
                    stepSize: (chip.sliderTo - chip.sliderFrom) / chip.sliderSteps
                    snapMode: Slider.SnapAlways
                    value: Math.max(from, Math.min(to, chip.sliderValue))
                    Accessible.name: chip.label + ": " + chip.caption
                    onMoved: chip.moved(value)
                }
                PelarText {
                    visible: chip.slider2Key.length > 0
                    width: parent.width
                    text: chip.caption2
                    elide: Text.ElideRight
                    color: AppTheme.surfaces.textMuted
                    font: AppTheme.labelMedium
                }
                Slider {
                    objectName: chip.slider2Key
                    visible: chip.slider2Key.length > 0
                    width: parent.width
                    from: 0
                    to: chip.slider2To
                    stepSize: chip.slider2To / chip.slider2Steps
                    snapMode: Slider.SnapAlways
                    value: Math.max(0, Math.min(to, chip.slider2Value))
                    Accessible.name: chip.label + ": " + chip.caption2
                    onMoved: chip.moved2(value)
                }
            }
        }
    }
}
