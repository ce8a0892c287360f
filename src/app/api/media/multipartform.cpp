/*
 * Collects form parts in one growing byte array, each opened by the same random boundary. The
 * closing boundary is added only in the copy that body() returns, so parts can still be added
 * afterwards. body() and contentType() must come from the same form, because the boundary differs
 * from one form to the next.
 */
#include "api/media/multipartform.h"

#include <QRandomGenerator>
#include <QRegularExpression>

// Works on UTF-8 bytes; the bytes of a multi-byte character are all above 127, so none is mistaken
// for a line end or quote. Unquoted values keep their quotes, which a type such as text/plain;
// charset="utf-8" needs.
QByteArray headerSafe(const QString &text, bool quoted) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else if (quoted && c == '"')
            out += "%22";
        else
            out += c;
    }
    return out;
}

MultipartForm::MultipartForm() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_boundary = "pelarvinde-" + QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

// Leaves the part's header open: the caller may add more header lines and must write the blank
// line before the content.
void MultipartForm::openPart(const QString &name, const QString *fileName) {
    m_body += "--" + m_boundary + "\r\n";
    m_body += "Content-Disposition: form-data; name=\"" + headerSafe(name, true) + '"';
    if (fileName) m_body += "; filename=\"" + headerSafe(*fileName, true) + '"';
    m_body += "\r\n";
}

void MultipartForm::addField(const QString &name, const QString &value) {
    openPart(name, nullptr);
    m_body += "\r\n" + value.toUtf8() + "\r\n";
}

void MultipartForm::addFile(const QString &name, const QByteArray &bytes, const QString &fileName,
                            const QString &contentType) {
    openPart(name, &fileName);
    m_body += "Content-Type: " + headerSafe(contentType, false) + "\r\n\r\n";
    m_body += bytes;
    m_body += "\r\n";
}

QByteArray MultipartForm::contentType() const {
    return "multipart/form-data; boundary=" + m_boundary;
}

QByteArray MultipartForm::body() const {
    return m_body + "--" + m_boundary + "--\r\n";
}

// "text/plain; charset=utf-8" passes; "text" lacks the slash, and "image/png, image/gif" fails
// because a comma is no token character.
bool isMediaType(const QString &text) {
    // RFC 7231 tokens around the slash; parameters as token=token or token="quoted".
    static const QRegularExpression pattern(QStringLiteral(
        "^[!#$%&'*+.^_`|~0-9A-Za-z-]+/[!#$%&'*+.^_`|~0-9A-Za-z-]+"
        "(\\s*;\\s*[!#$%&'*+.^_`|~0-9A-Za-z-]+=([!#$%&'*+.^_`|~0-9A-Za-z-]+|\"[^\"\\r\\n]*\"))*\\s*$"));
    return pattern.match(text.trimmed()).hasMatch();
}
