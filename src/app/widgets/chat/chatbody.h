#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// Chat messages are plain text; three creatures without an emoji of their own travel as
// the tokens ":manta:", ":murene:" and ":koraalduivel:" (exactly so, case and colons)
// and are drawn as glyphs wherever a body shows.
struct ChatBodyPiece {
    QString text;  // plain text, when no glyph
    QString glyph; // "manta", "moray" or "lionfish"
    bool operator==(const ChatBodyPiece &) const = default;
};

// The body's pieces in order; an empty body is one empty text piece.
QList<ChatBodyPiece> chatBodyPieces(const QString &body);
bool chatBodyHasGlyphs(const QString &body);
// The pieces as QML reads them: {"text", "glyph"} maps, plain text split after each blank
// and at each line break ({"text": "\n"} alone) so that a line of pieces wraps by words.
QVariantList chatBodyRow(const QString &body);

// One quick pick of the chat's emoji panel.
struct DiveChatIcon {
    QString id;
    QString labelKey; // the copy key of the tooltip
    QString inserted;
    std::optional<QString> emoji; // none for the painted creatures: their glyph shows
};
const QList<DiveChatIcon> &diveChatIcons();
// The 60 emoji of the panel's grid, in order.
const QStringList &chatEmojiGrid();
