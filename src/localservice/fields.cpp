/*
 * Reads typed values out of a request's JSON object and query, throwing an HttpError for what does
 * not fit, and converts instants between text and milliseconds since the epoch. A body goes
 * through parseObject first, which checks its depth before parsing; a Fields then wraps the
 * result. The typed readers look keys up through value() and report through refuse(), which does
 * not return. Instants are written from utcFieldsOf by plain arithmetic, with QDateTime taking
 * over outside the years 1 to 9999.
 */
#include "fields.h"

#include "../common/civildate.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <nlohmann/json.hpp>

namespace localservice {

// Keeps a reference, not a copy: the object must outlive the Fields, so the result of parseObject
// has to be held in a variable first.
Fields::Fields(const Json &object)
    : m_object(object) {}

bool withinJsonDepth(const QByteArray &text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char ch : text) {
        // Brackets inside strings do not count. In "a\"[" the escaped quote does not end the
        // string, so the bracket after it is still text. Bytes of multi-byte UTF-8 characters
        // cannot be mistaken for any of these signs.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '{' || ch == '[') {
            if (++depth > kJsonMaxDepth) return false;
        } else if ((ch == '}' || ch == ']') && depth > 0) {
            // Clamped: a stray closer must not let as many openers through after it.
            --depth;
        }
    }
    return true;
}

void requireJsonDepth(const QByteArray &text) {
    if (!withinJsonDepth(text))
        throw HttpError(422, QStringLiteral("The JSON nests deeper than %1 levels").arg(kJsonMaxDepth));
}

Json Fields::parseObject(const QByteArray &body) {
    // Must run before the parse, so that the parser never builds a value nested deeper than the
    // limit.
    requireJsonDepth(body);
    // Exceptions are off, so a syntax error comes back as a discarded value. An empty body or a
    // lone { gives 400, while [1] parses and gives 422.
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded()) throw HttpError(400, QStringLiteral("Malformed JSON body"));
    if (!parsed.is_object()) throw HttpError(422, QStringLiteral("The body must be a JSON object"));
    return parsed;
}

// Always throws. The readers count on this: they use the pointer or optional right after the check
// without another test.
void Fields::refuse(const char *key, const char *what) const {
    throw HttpError(422,
                    QStringLiteral("\"%1\" %2").arg(QString::fromLatin1(key), QString::fromLatin1(what)));
}

bool Fields::has(const char *key) const {
    return m_object.contains(key);
}

bool Fields::isNull(const char *key) const {
    const auto it = m_object.find(key);
    return it != m_object.end() && it->is_null();
}

// The pointer leads into the wrapped object and holds only as long as that object stays unchanged.
const Json *Fields::value(const char *key) const {
    const auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<QString> Fields::optText(const char *key, int maxLength) const {
    const Json *v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) refuse(key, "must be text");
    QString text = QString::fromStdString(v->get<std::string>());
    // Counts UTF-16 units after decoding, not bytes: an accented letter is usually one, most emoji
    // are two or more.
    if (text.size() > maxLength) refuse(key, "is too long");
    return text;
}

QString Fields::text(const char *key, int maxLength) const {
    const auto text = optText(key, maxLength);
    // Blank text is refused, but accepted text is returned untrimmed, with its outer spaces.
    if (!text || text->trimmed().isEmpty()) refuse(key, "is required");
    return *text;
}

std::optional<qint64> Fields::optInteger(const char *key, qint64 min, qint64 max) const {
    const Json *v = value(key);
    if (!v) return std::nullopt;
    // Goes by how the number is written: 5 passes, 5.0 is a floating-point value and is refused.
    if (!v->is_number_integer()) refuse(key, "must be an integer");
    // A huge unsigned value would turn negative as a qint64 and might pass the range test. With
    // max 100, 18446744073709551615 would read as -1; it becomes 101 instead and is refused below.
    const qint64 n = v->is_number_unsigned() && v->get<quint64>() > quint64(max) ? max + 1 : v->get<qint64>();
    if (n < min || n > max) refuse(key, "is out of range");
    return n;
}

std::optional<double> Fields::optNumber(const char *key, double min, double max) const {
    const Json *v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) refuse(key, "must be a number");
    const double n = v->get<double>();
    // NaN compares false with both bounds, so it needs the separate test.
    if (!std::isfinite(n) || n < min || n > max) refuse(key, "is out of range");
    return n;
}

std::optional<bool> Fields::optFlag(const char *key) const {
    const Json *v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) refuse(key, "must be true or false");
    return v->get<bool>();
}

std::optional<QStringList> Fields::optTextList(const char *key, int maxItems) const {
    const Json *v = value(key);
    if (!v) return std::nullopt;
    if (!v->is_array()) refuse(key, "must be a list of texts");
    if (int(v->size()) > maxItems) refuse(key, "has too many elements");
    QStringList out;
    for (const Json &e : *v) {
        // One element that is not text, null included, refuses the whole list. An empty list is
        // returned as such, distinct from none.
        if (!e.is_string()) refuse(key, "must be a list of texts");
        out << QString::fromStdString(e.get<std::string>());
    }
    return out;
}

const Json *Fields::optArray(const char *key, int maxItems) const {
    const Json *v = value(key);
    if (!v) return nullptr;
    if (!v->is_array()) refuse(key, "must be a list");
    if (int(v->size()) > maxItems) refuse(key, "has too many elements");
    return v;
}

const Json *Fields::optObject(const char *key) const {
    const Json *v = value(key);
    if (!v) return nullptr;
    if (!v->is_object()) refuse(key, "must be an object");
    return v;
}

std::optional<qint64> Fields::optInstant(const char *key) const {
    const auto text = optText(key, 64);
    if (!text) return std::nullopt;
    const auto ms = parseInstant(*text);
    // Empty text counts as present and is refused here; only an absent or null key reads as none.
    if (!ms) refuse(key, "must be an ISO-8601 date and time");
    return ms;
}

qint64 Fields::instant(const char *key) const {
    const auto ms = optInstant(key);
    if (!ms) refuse(key, "is required");
    return *ms;
}

std::optional<QString> Fields::optWord(const char *key, const QStringList &words) const {
    const auto text = optText(key, 64);
    // The match is exact, case included.
    if (text && !words.contains(*text)) refuse(key, "has an unknown value");
    return text;
}

qint64 queryInteger(const Request &request, const char *key, qint64 fallback, qint64 min, qint64 max) {
    const QString k = QString::fromLatin1(key);
    // The fallback is returned as it is, without a range check. A key that is present but empty
    // does not parse and gives 422.
    if (!request.hasQuery(k)) return fallback;
    bool ok = false;
    const qint64 v = request.queryValue(k).toLongLong(&ok);
    if (!ok || v < min || v > max)
        throw HttpError(
            422, QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(k).arg(min).arg(max));
    return v;
}

std::optional<qint64> parseInstant(const QString &text) {
    // Text without a zone or offset is read as local time, so only text with a Z or an offset
    // means the same instant everywhere.
    QDateTime at = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!at.isValid()) return std::nullopt;
    return at.toMSecsSinceEpoch();
}

namespace {

// Four digits of year, two of everything else: the years 1 to 9999.
bool writeInstant(qint64 ms, char *out) {
    const UtcFields f = utcFieldsOf(ms);
    if (f.year < 1 || f.year > 9999) return false;
    const auto two = [](char *at, int v) {
        at[0] = char('0' + v / 10);
        at[1] = char('0' + v % 10);
    };
    two(out, f.year / 100);
    two(out + 2, f.year % 100);
    out[4] = '-';
    two(out + 5, f.month);
    out[7] = '-';
    two(out + 8, f.day);
    out[10] = 'T';
    two(out + 11, f.hour);
    out[13] = ':';
    two(out + 14, f.minute);
    out[16] = ':';
    two(out + 17, f.second);
    out[19] = '.';
    // Milliseconds need three digits: 7 gives 0 here and 07 from the next step.
    out[20] = char('0' + f.msec / 100);
    two(out + 21, f.msec % 100);
    out[23] = 'Z';
    return true;
}

constexpr int instantLength = 24;

QString slowInstantText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

} // namespace

UtcFields utcFieldsOf(qint64 ms) {
    const qint64 day = dayOfInstant(ms);
    // Must lie from 0 to one day less 1 ms, also before 1970: -1 ms has to be day -1 with
    // 86,399,999 ms in it, or the divisions below would give negative fields.
    const qint64 inDay = ms - day * kMsPerDay;
    const CivilDate date = civilFromDays(day);
    if (date.year < 1 || date.year > 9999) {
        // QDateTime counts before year 1 without a year 0, and keeps its own range.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
        const QDate d = at.date();
        const QTime time = at.time();
        return {d.year(), d.month(), d.day(), time.hour(), time.minute(), time.second(), time.msec()};
    }
    UtcFields f;
    f.month = date.month;
    f.day = date.day;
    f.year = int(date.year);
    // For 45,296,789 ms into the day the steps give 12, 754 % 60 = 34, 45,296 % 60 = 56 and 789,
    // that is 12:34:56.789.
    f.hour = int(inDay / 3'600'000);
    f.minute = int(inDay / 60'000 % 60);
    f.second = int(inDay / 1000 % 60);
    f.msec = int(inDay % 1000);
    return f;
}

// Every list row and statistics sample carries these: worked out without QDateTime.
QString instantText(qint64 ms) {
    char text[instantLength];
    if (!writeInstant(ms, text)) return slowInstantText(ms);
    // The length has to be passed, since the buffer has no terminating zero.
    return QString::fromLatin1(text, instantLength);
}

// Gives the same text as instantText, but builds the std::string a Json value takes without a
// QString in between, except on the slow way.
std::string instantJson(qint64 ms) {
    char text[instantLength];
    if (!writeInstant(ms, text)) return slowInstantText(ms).toStdString();
    return std::string(text, instantLength);
}

} // namespace localservice
