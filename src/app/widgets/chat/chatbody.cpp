/*
 * Splits a chat message into plain text and creature glyphs, and holds the fixed tables behind the
 * emoji panel. One pattern finds the tokens for both chatBodyPieces and chatBodyHasGlyphs, so the
 * two agree on what counts as a glyph. chatBodyRow takes the pieces and cuts their text further
 * into words and line breaks for QML, adding labels looked up in diveChatIcons.
 */
#include "widgets/chat/chatbody.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace {

const QRegularExpression &diveToken() {
    static const QRegularExpression pattern(QStringLiteral(":manta:|:murene:|:koraalduivel:"));
    return pattern;
}

// The last return is unchecked: it relies on the pattern matching just these three tokens. A token
// added to the pattern without a branch here would show as a lionfish.
QString glyphOf(QStringView token) {
    if (token == u":manta:") return QStringLiteral("manta");
    if (token == u":murene:") return QStringLiteral("moray");
    return QStringLiteral("lionfish");
}

// A glyph's piece carries the copy key of its creature's name, which a screen reader says.
QVariantMap pieceMap(const QString &text, const QString &glyph) {
    // Stays empty for plain text; a glyph gets its label by matching the icon's id, so the names
    // from glyphOf must equal ids in diveChatIcons.
    QString label;
    if (!glyph.isEmpty())
        for (const DiveChatIcon &icon : diveChatIcons())
            if (icon.id == glyph) label = icon.labelKey;
    return {{QStringLiteral("text"), text}, {QStringLiteral("glyph"), glyph}, {QStringLiteral("label"), label}};
}

} // namespace

QList<ChatBodyPiece> chatBodyPieces(const QString &body) {
    QList<ChatBodyPiece> pieces;
    qsizetype from = 0;
    auto matches = diveToken().globalMatch(body);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Text between two tokens is added only when there is some, so adjacent tokens leave no
        // empty piece. "hi :manta:!" matches at 3 to 10 and gives "hi ", the manta, "!".
        if (match.capturedStart() > from) pieces.append({body.mid(from, match.capturedStart() - from), {}});
        pieces.append({{}, glyphOf(match.capturedView())});
        from = match.capturedEnd();
    }
    if (from < body.size()) pieces.append({body.mid(from), {}});
    if (pieces.isEmpty()) pieces.append({body, {}});
    return pieces;
}

bool chatBodyHasGlyphs(const QString &body) {
    return diveToken().match(body).hasMatch();
}

QVariantList chatBodyRow(const QString &body) {
    QVariantList row;
    for (const ChatBodyPiece &piece : chatBodyPieces(body)) {
        if (!piece.glyph.isEmpty()) {
            row << pieceMap(QString(), piece.glyph);
            continue;
        }
        QString word;
        for (const QChar c : piece.text) {
            // Tested before isSpace(), which is also true for a line break and would glue it to
            // the word before it.
            if (c == QLatin1Char('\n')) {
                if (!word.isEmpty()) row << pieceMap(word, QString());
                word.clear();
                row << pieceMap(QStringLiteral("\n"), QString());
                continue;
            }
            // The blank stays at the end of its word, so joining the texts gives the body back: "a
            // b" becomes "a ", " ", "b".
            word += c;
            if (c.isSpace()) {
                row << pieceMap(word, QString());
                word.clear();
            }
        }
        if (!word.isEmpty()) row << pieceMap(word, QString());
    }
    return row;
}

const QList<DiveChatIcon> &diveChatIcons() {
    static const QList<DiveChatIcon> icons{
        {QStringLiteral("thumb"), QStringLiteral("chatPickThumb"), QStringLiteral("👍"), QStringLiteral("👍")},
        {QStringLiteral("shark"), QStringLiteral("chatPickShark"), QStringLiteral("🦈"), QStringLiteral("🦈")},
        {QStringLiteral("fish"), QStringLiteral("chatPickFish"), QStringLiteral("🐟"), QStringLiteral("🐟")},
        {QStringLiteral("whale"), QStringLiteral("chatPickWhale"), QStringLiteral("🐋"), QStringLiteral("🐋")},
        {QStringLiteral("manta"), QStringLiteral("chatPickManta"), QStringLiteral(":manta:"), std::nullopt},
        {QStringLiteral("moray"), QStringLiteral("chatPickMoray"), QStringLiteral(":murene:"), std::nullopt},
        {QStringLiteral("turtle"), QStringLiteral("chatPickTurtle"), QStringLiteral("🐢"), QStringLiteral("🐢")},
        {QStringLiteral("lionfish"), QStringLiteral("chatPickLionfish"), QStringLiteral(":koraalduivel:"), std::nullopt},
    };
    return icons;
}

const QStringList &chatEmojiGrid() {
    // Splitting on single blanks makes each cell, so the blank that ends the first literal
    // matters: without it the hearts on either side would merge into one entry.
    static const QStringList grid = QStringLiteral(
        "😀 😃 😄 😁 😅 😂 😊 😍 😘 😎 🤔 😉 🤩 🥳 😇 🙃 😢 😭 😤 😡 😱 😴 🤗 😏 👍 👎 👏 🙌 🤝 ✌️ 🤞 👋 🙏 💪 ❤️ "
        "💙 🔥 ⭐ ✨ 💯 🤿 🐠 🐟 🐡 🦈 🐋 🐳 🐢 🐙 🦑 🦀 🐚 🌊 🏝️ ⚓ 🌅 ☀️ 🌧️ ✅ ⭐")
                                        .split(QLatin1Char(' '));
    return grid;
}
