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
    property int pixelSize: ChatLook.bodyFont.pixelSize
    property real glyphSize: ChatLook.glyphSize
    // A preview: the first line only, the rest cut off.
    property bool singleLine: false
    // Off where the message around the body names itself, so that it is not read twice.
    property bool exposed: true
    // The body as a screen reader says it: each creature's name for its glyph.
    readonly property string spoken: hasGlyphs
        ? pieces.map(p => p.glyph !== "" ? Copy.t(p.label) : p.text).join("") : body

    implicitWidth: hasGlyphs ? Math.min(maxWidth, flow.implicitWidth) : plain.implicitWidth
    implicitHeight: hasGlyphs ? (singleLine ? Math.min(flow.implicitHeight, firstLine) : flow.implicitHeight)
                              : plain.implicitHeight
    clip: singleLine
    readonly property real firstLine: Math.max(glyphSize, Math.ceil(lineMetrics.height * ChatLook.bodyLineHeight))

    FontMetrics {
        id: lineMetrics
        font.family: AppTheme.fontFamily
        font.pixelSize: bodyText.pixelSize
    }

    Text {
        id: plain
        textFormat: Text.PlainText
        visible: !bodyText.hasGlyphs
        width: Math.min(bodyText.maxWidth, implicitWidth)
        text: bodyText.hasGlyphs ? "" : bodyText.body
        color: bodyText.color
        font.family: AppTheme.fontFamily
        font.pixelSize: bodyText.pixelSize
        lineHeight: ChatLook.bodyLineHeight
        wrapMode: bodyText.singleLine ? Text.NoWrap : Text.Wrap
        elide: bodyText.singleLine ? Text.ElideRight : Text.ElideNone
        Accessible.name: text
        Accessible.ignored: !bodyText.exposed
    }
    Flow {
        id: flow
        visible: bodyText.hasGlyphs
        width: bodyText.maxWidth
        Accessible.role: Accessible.StaticText
        Accessible.name: bodyText.spoken
        Accessible.ignored: !bodyText.exposed
        Repeater {
            model: bodyText.hasGlyphs ? bodyText.pieces : []
            Item {
                id: piece
                required property var modelData
                readonly property bool isGlyph: modelData.glyph !== ""
                readonly property bool isBreak: modelData.text === "\n"
                width: isBreak ? flow.width : isGlyph ? bodyText.glyphSize + 2 * AppTheme.hairline : word.implicitWidth
                height: isBreak ? 0 : isGlyph ? bodyText.glyphSize : word.implicitHeight
                Text {
                    id: word
                    textFormat: Text.PlainText
                    visible: !piece.isGlyph && !piece.isBreak
                    text: piece.isGlyph || piece.isBreak ? "" : piece.modelData.text
                    color: bodyText.color
                    font.family: AppTheme.fontFamily
                    font.pixelSize: bodyText.pixelSize
                    lineHeight: ChatLook.bodyLineHeight
                    Accessible.ignored: true
                }
                DiveGlyph {
                    objectName: piece.isGlyph ? "chat-glyph-" + piece.modelData.glyph : ""
                    visible: piece.isGlyph
                    x: AppTheme.hairline
                    width: bodyText.glyphSize
                    height: bodyText.glyphSize
                    kind: piece.modelData.glyph
                    Accessible.role: Accessible.Graphic
                    Accessible.name: Copy.t(piece.modelData.label)
                    Accessible.ignored: true
                }
            }
        }
    }
}
