pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde

// The application's button: "filled" (accent), "tonal", "outlined" or "text"; Enter and
// Space press it when it holds the focus. While busy a ring turns in place of its icon.
Button {
    id: button
    // The interface's own press of a Qt Quick button clicks nothing: a screen reader's
    // press acts as a click does.
    Accessible.onPressAction: if (enabled) clicked()
    property string variant: "filled"
    property string iconName: ""
    // A drawn icon (LineIcon's names) instead of a symbol.
    property string lineIcon: ""
    property bool busy: false
    property int textPixelSize: AppTheme.strongFont.pixelSize
    property int textWeight: Font.DemiBold

    readonly property color accent: AppTheme.surfaces.accent
    // Replaces the variant's text and icon colour when set.
    property color ink: "transparent"
    readonly property color foreground: !enabled ? AppTheme.surfaces.textMuted
                                      : ink.a > 0 ? ink
                                      : variant === "filled" ? AppTheme.onAccentFill
                                      : variant === "tonal" ? AppTheme.surfaces.textStrong
                                      : accent

    implicitHeight: AppTheme.controlHeight
    leftPadding: AppTheme.spaceM
    rightPadding: AppTheme.spaceM
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    background: Rectangle {
        radius: AppTheme.controlRadius
        color: button.variant === "filled" ? (button.enabled ? button.accent : AppTheme.surfaces.chipFill)
             : button.variant === "tonal" ? AppTheme.surfaces.chipFill
             : "transparent"
        border.width: button.variant === "outlined" || button.visualFocus ? AppTheme.hairline : 0
        border.color: button.visualFocus ? button.accent : AppTheme.surfaces.panelBorder
        opacity: button.down ? 0.8 : 1
    }

    readonly property bool markShown: busy || iconName !== "" || lineIcon !== ""

    contentItem: Item {
        implicitWidth: (button.markShown ? AppTheme.iconMedium + AppTheme.spaceS : 0) + label.implicitWidth
        implicitHeight: Math.max(AppTheme.iconMedium, label.implicitHeight)
        Row {
            id: marks
            // The ring and the icon are made only when they show: most buttons never go busy,
            // and a list of rows makes hundreds of buttons. Once made, the ring stays.
            property bool ringKept: false
            anchors.centerIn: parent
            spacing: AppTheme.spaceS
            Repeater {
                model: button.busy || marks.ringKept ? 1 : 0
                delegate: BusyRing {
                    running: button.busy
                    size: AppTheme.iconMedium
                    color: button.foreground
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    Component.onCompleted: marks.ringKept = true
                }
            }
            Repeater {
                model: button.lineIcon !== "" ? 1 : 0
                delegate: LineIcon {
                    visible: !button.busy
                    name: button.lineIcon
                    size: AppTheme.iconMedium
                    color: button.foreground
                    // On the accent the plus of a filled mark is the accent; on the others' light
                    // fills the page's surface colour reads.
                    markColour: button.variant === "filled" && button.enabled ? button.accent : AppTheme.colors.surface
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                }
            }
            Repeater {
                model: button.lineIcon === "" && button.iconName !== "" ? 1 : 0
                delegate: PelarIcon {
                    visible: !button.busy
                    name: button.iconName
                    size: AppTheme.iconMedium
                    color: button.foreground
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                }
            }
            Text {
                id: label
                textFormat: Text.PlainText
                visible: text !== ""
                text: button.text
                color: button.foreground
                font.family: AppTheme.fontFamily
                font.pixelSize: button.textPixelSize
                font.weight: button.textWeight
                elide: Text.ElideRight
                width: Math.min(implicitWidth, button.availableWidth - (button.markShown ? AppTheme.iconMedium + AppTheme.spaceS : 0))
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

}
