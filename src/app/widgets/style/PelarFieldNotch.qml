import QtQuick
import Pelarvinde

// A text field's frame with its label across the top line: below that line the frame is
// whole; along it, it stops either side of the label, which starts after the rounded corner.
// `field` gives the frame's size and the label's key; the one-line field and the text of a
// few lines hand over their own ring, ink, label and error.
Item {
    id: gap
    required property Item field
    required property int ring
    required property color ink
    required property string label
    required property bool error
    readonly property int line: AppTheme.focusRing + AppTheme.hairline
    readonly property int start: AppTheme.controlRadius
    readonly property int end: Math.min(gap.field.width - AppTheme.controlRadius,
                                        Math.ceil(floating.x + floating.width) + AppTheme.spaceXs)

    // The whole frame, of which each piece shows its part.
    component Outline: Rectangle {
        radius: AppTheme.controlRadius
        color: "transparent"
    }

    Item {
        y: gap.line
        width: gap.field.width
        height: Math.max(0, gap.field.height - gap.line)
        clip: true
        Outline {
            width: gap.field.width
            height: gap.field.height
            border.width: gap.ring
            border.color: gap.ink
            y: -gap.line
        }
    }
    Item {
        width: gap.start
        height: gap.line
        clip: true
        Outline {
            width: gap.field.width
            height: gap.field.height
            border.width: gap.ring
            border.color: gap.ink
        }
    }
    Item {
        x: gap.end
        width: Math.max(0, gap.field.width - gap.end)
        height: gap.line
        clip: true
        Outline {
            width: gap.field.width
            height: gap.field.height
            border.width: gap.ring
            border.color: gap.ink
            x: -gap.end
        }
    }
    Text {
        id: floating
        textFormat: Text.PlainText
        objectName: gap.field.objectName !== "" ? gap.field.objectName + "-floating-label" : ""
        x: gap.start + AppTheme.spaceXs
        y: Math.round((AppTheme.focusRing - height) / 2)
        width: Math.min(implicitWidth, Math.max(0, gap.field.width - x - 2 * AppTheme.controlRadius))
        text: gap.label
        font: AppTheme.bodySmall
        color: gap.error ? AppTheme.colors.error : AppTheme.colors.inputFloatingLabel
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
