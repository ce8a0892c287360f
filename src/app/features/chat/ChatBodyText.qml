pragma ComponentBehavior: Bound
import QtQuick
import Pelarvinde

// A message body: plain text, or words and the creatures' glyphs in one wrapping line.
Item {
    id: bodyText
    required property string body
    required property var pieces
    required property bool hasGlyphs
    property color color: AppTheme.surfaces.textStrong
    property real maxWidth: ChatLook.bubbleWidth

    implicitWidth: hasGlyphs ? Math.min(maxWidth, flow.implicitWidth) : plain.implicitWidth
    implicitHeight: hasGlyphs ? flow.implicitHeight : plain.implicitHeight

    Text {
        id: plain
        visible: !bodyText.hasGlyphs
        width: Math.min(bodyText.maxWidth, implicitWidth)
        text: bodyText.hasGlyphs ? "" : bodyText.body
        color: bodyText.color
        font.family: AppTheme.fontFamily
        font.pixelSize: ChatLook.bodyFont.pixelSize
        lineHeight: ChatLook.bodyLineHeight
        wrapMode: Text.Wrap
        Accessible.name: text
    }
    Flow {
        id: flow
        visible: bodyText.hasGlyphs
        width: bodyText.maxWidth
        Accessible.role: Accessible.StaticText
        Accessible.name: bodyText.body
        Repeater {
            model: bodyText.hasGlyphs ? bodyText.pieces : []
            Item {
                id: piece
                required property var modelData
                readonly property bool isGlyph: modelData.glyph !== ""
                readonly property bool isBreak: modelData.text === "\n"
                width: isBreak ? flow.width : isGlyph ? ChatLook.glyphSize + 2 * AppTheme.hairline : word.implicitWidth
                height: isBreak ? 0 : isGlyph ? ChatLook.glyphSize : word.implicitHeight
                Text {
                    id: word
                    visible: !piece.isGlyph && !piece.isBreak
                    text: piece.isGlyph || piece.isBreak ? "" : piece.modelData.text
                    color: bodyText.color
                    font.family: AppTheme.fontFamily
                    font.pixelSize: ChatLook.bodyFont.pixelSize
                    lineHeight: ChatLook.bodyLineHeight
                    Accessible.ignored: true
                }
                DiveGlyph {
                    objectName: piece.isGlyph ? "chat-glyph-" + piece.modelData.glyph : ""
                    visible: piece.isGlyph
                    x: AppTheme.hairline
                    width: ChatLook.glyphSize
                    height: ChatLook.glyphSize
                    kind: piece.modelData.glyph
                    Accessible.role: Accessible.Graphic
                    Accessible.name: piece.modelData.glyph
                }
            }
        }
    }
}
