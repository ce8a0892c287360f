/*
 * Splits a form body held whole in memory into its parts. The boundary comes from the content
 * type, and a single cursor then walks the body from delimiter to delimiter, reading each part's
 * headers and copying out its bytes. A malformed or cut-off body yields none, not the parts read
 * so far.
 */
#include "multipart.h"

#include <QRegularExpression>

namespace localservice {

namespace {

std::optional<QByteArray> boundaryOf(const QByteArray &contentType) {
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("boundary=(\"([^\"]+)\"|([^;\\s]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(QString::fromLatin1(contentType));
    if (!m.hasMatch()) return std::nullopt;
    // Group 2 is the quoted form, group 3 the bare one, so boundary="a b" gives a b.
    const QString b = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
    if (b.isEmpty() || b.size() > 200) return std::nullopt;
    return b.toLatin1();
}

// The leading semicolon keeps a search for name from matching inside filename=.
std::optional<QString> parameter(const QByteArray &header, const char *name) {
    const QRegularExpression pattern(QStringLiteral(";\\s*%1=\"([^\"]*)\"").arg(QLatin1String(name)),
                                     QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(QString::fromUtf8(header));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

} // namespace

std::optional<QList<FormPart>> parseMultipart(const QByteArray &body, const QByteArray &contentType) {
    const auto boundary = boundaryOf(contentType);
    if (!boundary) return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    QList<FormPart> parts;
    // Bytes ahead of the first delimiter are skipped.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0) return std::nullopt;
    while (true) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--") return parts; // the closing delimiter
        if (body.mid(at, 2) != "\r\n") return std::nullopt;
        at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0) return std::nullopt;
        FormPart part;
        for (const QByteArray &line : body.mid(at, headersEnd - at).split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = parameter(value, "name").value_or(QString());
                part.fileName = parameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headersEnd + 4;
        // The line break before a delimiter belongs to it, so data ending in its own line break
        // keeps that one.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0) return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        parts << part;
        // Steps over the line break onto the dashes, where the loop's top expects the cursor: with
        // next at 50, at becomes 52.
        at = next + 2;
    }
}

// The first of several parts with the same name wins; the pointer is into the caller's list and
// lasts no longer than it.
const FormPart *findPart(const QList<FormPart> &parts, const QString &name) {
    for (const FormPart &p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

} // namespace localservice
