/*
 * Reads typed values out of JSON answers for the record types. A JsonFields wraps one object; its
 * readers go through find(), which treats JSON null like a missing key, and then differ in how
 * they take a wrong type: strict ones end in fail(), which throws JsonReadError with record, key
 * and type found, and lenient ones give nothing or convert. The free functions further down work
 * on single values or whole bodies, and the readers use some of them for conversion. Reading moves
 * a position hint, so asking for keys in the answer's order is fastest.
 */
#include "api/json/jsonread.h"

#include "api/json/jsonfull.h"
#include "data/jsonparse.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

const char *typeName(const Json &v) {
    switch (v.type()) {
    case Json::value_t::string:
        return "text";
    case Json::value_t::boolean:
        return "a flag";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "an integer";
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::array:
        return "a list";
    case Json::value_t::object:
        return "an object";
    default:
        return "null";
    }
}

// A JSON text straight from its UTF-8 bytes, without a detour through QString.
std::optional<Instant> parseInstant(const Json &text) {
    return Instant::parseIso(std::string_view(text.get_ref<const std::string &>()));
}

// Any number truncated toward zero; none for every other value and for numbers beyond
// 64 bits, where the conversion has no defined result.
std::optional<qint64> wholeNumber(const Json &v) {
    // The library counts an unsigned value as an integer too, so this test must come first:
    // 18446744073709551615 would otherwise turn into -1.
    if (v.is_number_unsigned()) {
        const quint64 u = v.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        // 2.9 gives 2 and -2.9 gives -2. The lower bound is in and the upper one out because -2^63
        // fits in qint64 and 2^63 does not; NaN fails both comparisons.
        const double d = std::trunc(v.get<double>());
        if (d >= -0x1p63 && d < 0x1p63) return qint64(d);
    }
    return std::nullopt;
}

} // namespace

JsonFields::JsonFields(const Json &object, const char *record)
    : m_object(object)
    , m_record(record) {
    if (!object.is_object())
        throw JsonReadError(std::string(record) + ": expected an object, got " + typeName(object));
}

// Must not return: callers use the value right after the check. Looks the key up directly and not
// through find(), so a null is reported as "got null" and a missing key has no "got" part.
// Example: a text field holding 5 gives `"name" must be text, got an integer` after the record's
// name.
void JsonFields::fail(const char *key, const char *what) const {
    std::string message = std::string(m_record) + ": \"" + key + "\" " + what;
    if (const auto it = m_object.find(key); it != m_object.end())
        message += std::string(", got ") + typeName(*it);
    throw JsonReadError(message);
}

const Json *JsonFields::find(const char *key) const {
    const auto &members = m_object.get_ref<const Json::object_t &>();
    const std::size_t count = members.size();
    const Json *value = nullptr;
    // m_hint is the place after the last hit. Reading id, name, at from an object in that order
    // takes one comparison each. A missing key leaves the hint alone, so the next key in order
    // still hits at once; a key out of order costs one scan and moves the hint behind it.
    if (m_hint < count) {
        const auto &member = *(members.begin() + std::ptrdiff_t(m_hint));
        if (member.first == key) {
            value = &member.second;
            ++m_hint;
        }
    }
    if (!value) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto &member = *(members.begin() + std::ptrdiff_t(i));
            if (member.first == key) {
                value = &member.second;
                m_hint = i + 1;
                break;
            }
        }
    }
    // Null and absent are the same for the readers from here on; only fail() still tells them
    // apart.
    if (!value || value->is_null()) return nullptr;
    return value;
}

QString JsonFields::requiredText(const char *key) const {
    const Json *v = find(key);
    if (!v || !v->is_string()) fail(key, "must be text");
    return json::text(*v);
}

void JsonFields::checkText(const char *key) const {
    if (const Json *v = find(key); v && !v->is_string()) fail(key, "must be text");
}

std::optional<QString> JsonFields::text(const char *key) const {
    const Json *v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(key, "must be text");
    return json::text(*v);
}

// The fallback stands in for a missing or null value only: an empty text is kept, and a number
// still fails.
QString JsonFields::textOr(const char *key, const QString &fallback) const {
    auto v = text(key);
    return v ? *v : fallback;
}

std::optional<QString> JsonFields::anyText(const char *key) const {
    const Json *v = find(key);
    if (!v) return std::nullopt;
    return json::asText(*v);
}

// A missing key reads as the text "null", the same as asText() gives for a null value, while
// anyId() gives an empty string there.
QString JsonFields::anyTextOrNull(const char *key) const {
    auto v = anyText(key);
    return v ? *v : QStringLiteral("null");
}

QString JsonFields::anyId(const char *key) const {
    const Json *v = find(key);
    return v ? json::asText(*v) : QString();
}

// Does not fail on a wrong type. " a " gives "a"; blank text, a number and a missing key all give
// nothing. nonEmptyTextLenient() does not trim, so it keeps a single space, and textOnly() keeps
// even the empty text.
std::optional<QString> JsonFields::trimmed(const char *key) const {
    const Json *v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    QString s = json::text(*v).trimmed();
    if (s.isEmpty()) return std::nullopt;
    return s;
}

std::optional<QString> JsonFields::nonEmptyTextLenient(const char *key) const {
    const Json *v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    QString s = json::text(*v);
    if (s.isEmpty()) return std::nullopt;
    return s;
}

std::optional<QString> JsonFields::textOnly(const char *key) const {
    const Json *v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    return json::text(*v);
}

// 3.0 is refused because it is stored as a floating-point number; truncated() is the reader that
// takes it.
std::optional<qint64> JsonFields::integer(const char *key) const {
    const Json *v = find(key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        const quint64 u = v->get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max())) fail(key, "is too large");
        return qint64(u);
    }
    if (v->is_number_integer()) return v->get<qint64>();
    fail(key, "must be an integer");
}

qint64 JsonFields::integerOr(const char *key, qint64 fallback) const {
    auto v = integer(key);
    return v ? *v : fallback;
}

std::optional<qint64> JsonFields::requiredInteger(const char *key) const {
    auto v = integer(key);
    if (!v) fail(key, "is required");
    return v;
}

std::optional<qint64> JsonFields::truncated(const char *key) const {
    const Json *v = find(key);
    if (!v) return std::nullopt;
    if (auto whole = wholeNumber(*v)) return whole;
    fail(key, v->is_number() ? "is out of range" : "must be a number");
}

qint64 JsonFields::truncatedOr(const char *key, qint64 fallback) const {
    auto v = truncated(key);
    return v ? *v : fallback;
}

std::optional<double> JsonFields::number(const char *key) const {
    const Json *v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) fail(key, "must be a number");
    return v->get<double>();
}

double JsonFields::numberOr(const char *key, double fallback) const {
    auto v = number(key);
    return v ? *v : fallback;
}

double JsonFields::requiredNumber(const char *key) const {
    auto v = number(key);
    if (!v) fail(key, "is required");
    return *v;
}

std::optional<double> JsonFields::lenientNumber(const char *key) const {
    const Json *v = find(key);
    if (!v) return std::nullopt;
    auto d = json::lenientDouble(v);
    if (!d) fail(key, "must be a number or a decimal text");
    return d;
}

bool JsonFields::flag(const char *key, bool fallback) const {
    auto v = optionalFlag(key);
    return v ? *v : fallback;
}

std::optional<bool> JsonFields::optionalFlag(const char *key) const {
    const Json *v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fail(key, "must be true or false");
    return v->get<bool>();
}

bool JsonFields::requiredFlag(const char *key) const {
    auto v = optionalFlag(key);
    if (!v) fail(key, "is required");
    return *v;
}

bool JsonFields::trueOnly(const char *key) const {
    const Json *v = find(key);
    return v && v->is_boolean() && v->get<bool>();
}

Instant JsonFields::requiredInstant(const char *key) const {
    const Json *v = find(key);
    if (!v || !v->is_string()) fail(key, "must be a date-time text");
    auto parsed = parseInstant(*v);
    if (!parsed) fail(key, "is not a date-time");
    return *parsed;
}

// A value that is not text throws, but a text that is no date-time gives nothing.
// requiredInstant() throws on both, lenientInstant() on neither.
std::optional<Instant> JsonFields::instant(const char *key) const {
    const Json *v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(key, "must be a date-time text");
    return parseInstant(*v);
}

std::optional<Instant> JsonFields::anyInstant(const char *key) const {
    const Json *v = find(key);
    if (!v) return std::nullopt;
    return v->is_string() ? parseInstant(*v) : Instant::parseIso(json::asText(*v));
}

std::optional<Instant> JsonFields::lenientInstant(const char *key) const {
    const Json *v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    return parseInstant(*v);
}

const Json *JsonFields::array(const char *key) const {
    const Json *v = find(key);
    if (v && !v->is_array()) fail(key, "must be a list");
    return v;
}

const Json *JsonFields::objectOrNull(const char *key) const {
    const Json *v = find(key);
    return v && v->is_object() ? v : nullptr;
}

// A missing or null value is allowed here and gives a null pointer; only another type throws.
// objectOrNull() gives the null pointer for that as well.
const Json *JsonFields::requiredObjectOrNull(const char *key) const {
    const Json *v = find(key);
    if (v && !v->is_object()) fail(key, "must be an object");
    return v;
}

const Json &JsonFields::requiredObject(const char *key) const {
    const Json *v = find(key);
    if (!v || !v->is_object()) fail(key, "must be an object");
    return *v;
}

// The list readers differ on [1, null, "a"]: this one gives "1", "null", "a"; idList() gives "1",
// "", "a" and so keeps positions; stringsOnly() gives just "a"; strictTextList() fails at the 1. A
// missing key gives an empty list in all four.
QStringList JsonFields::textList(const char *key) const {
    QStringList out;
    if (const Json *a = array(key)) {
        out.reserve(qsizetype(a->size()));
        for (const auto &e : *a)
            out << json::asText(e);
    }
    return out;
}

QStringList JsonFields::strictTextList(const char *key) const {
    QStringList out;
    if (const Json *a = array(key)) {
        out.reserve(qsizetype(a->size()));
        for (const auto &e : *a) {
            if (!e.is_string()) fail(key, "must hold texts only");
            out << json::text(e);
        }
    }
    return out;
}

QStringList JsonFields::idList(const char *key) const {
    QStringList out;
    if (const Json *a = array(key)) {
        out.reserve(qsizetype(a->size()));
        for (const auto &e : *a)
            out << (e.is_null() ? QString() : json::asText(e));
    }
    return out;
}

QStringList JsonFields::stringsOnly(const char *key) const {
    QStringList out;
    if (const Json *a = array(key))
        for (const auto &e : *a)
            if (e.is_string()) out << json::text(e);
    return out;
}

// [1, 2.9, "3"] gives 1 and 2: what is not a number in range is dropped, so the result can be
// shorter than the list.
QList<qint64> JsonFields::wholeNumbers(const char *key) const {
    QList<qint64> out;
    if (const Json *a = array(key))
        for (const auto &e : *a)
            if (const auto whole = wholeNumber(e)) out << *whole;
    return out;
}

// In strict mode the check runs element by element, so `each` has already seen the objects before
// the bad one when fail() throws.
void JsonFields::forEachObject(const char *key, const std::function<void(const Json &)> &each,
                               bool strict) const {
    const Json *a = array(key);
    if (!a) return;
    for (const auto &e : *a) {
        if (e.is_object())
            each(e);
        else if (strict)
            fail(key, "must hold objects only");
    }
}

Counts JsonFields::counts(const char *key) const {
    Counts out;
    const Json *v = find(key);
    if (!v) return out;
    if (!v->is_object()) fail(key, "must be an object of counts");
    for (auto it = v->begin(); it != v->end(); ++it) {
        // Null counts as zero and fractions are cut: {"a": null, "b": 2.7} gives a 0 and b 2.
        // numbersOnly() drops the null entry instead and does not fail on other types.
        const auto count = it->is_null() ? std::optional<qint64>(0) : wholeNumber(*it);
        if (!count) fail(key, "must hold numbers only");
        out.entries.push_back({QString::fromStdString(it.key()), *count});
    }
    return out;
}

Counts JsonFields::numbersOnly(const char *key) const {
    Counts out;
    if (const Json *v = objectOrNull(key))
        for (auto it = v->begin(); it != v->end(); ++it)
            if (const auto count = wholeNumber(*it))
                out.entries.push_back({QString::fromStdString(it.key()), *count});
    return out;
}

namespace json {

QString asText(const Json &value) {
    switch (value.type()) {
    case Json::value_t::string:
        return text(value);
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    default:
        return QString::fromStdString(value.dump());
    }
}

bool isInteger(const Json &value) {
    return value.is_number_integer() || value.is_number_unsigned();
}

// Gives an empty string when the body is not JSON, is not an object or has no "detail", so error
// paths need not check the body first. A detail that is a list or object comes back as its JSON
// text.
QString detail(const QByteArray &body) {
    Json parsed;
    if (!parseJsonText(body, parsed) || !parsed.is_object()) return {};
    const auto it = parsed.find("detail");
    if (it == parsed.end() || it->is_null()) return {};
    return asText(*it);
}

std::optional<Instant> date(const Json *value) {
    if (!value || !value->is_string()) return std::nullopt;
    return parseInstant(*value);
}

std::optional<double> lenientDouble(const Json *value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    // Takes "1.", ".5" and "1e3" but not "1,5" or "true". Since the pattern fits the whole text,
    // the two endsWith() checks below can only meet the exact words NaN and Infinity, with or
    // without a sign.
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$|^[+-]?(NaN|Infinity)$)"));
    const QString s = asText(*value).trimmed();
    if (!number.match(s).hasMatch()) return std::nullopt;
    if (s.endsWith(QLatin1String("NaN"))) return std::nan("");
    if (s.endsWith(QLatin1String("Infinity"))) return s.startsWith(QLatin1Char('-')) ? -INFINITY : INFINITY;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// JSON has no form for NaN and the infinities and the library would write null, so they are
// spelled out, in the words lenientDouble() reads back.
QString realText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    return asText(Json(value));
}

std::optional<QString> blankToNull(const Json *value) {
    if (!value || !value->is_string()) return std::nullopt;
    QString s = text(*value).trimmed();
    if (s.isEmpty()) return std::nullopt;
    return s;
}

Json parse(const QByteArray &body) {
    Json parsed;
    if (!parseJsonText(body, parsed)) throw JsonReadError("the answer is not JSON");
    return parsed;
}

Json parse(const QByteArray &body, std::string_view key, JsonEvents &events) {
    Json parsed;
    if (!parseJsonText(std::string_view(body.constData(), std::size_t(body.size())), parsed, kJsonMaxDepth, key, events))
        throw JsonReadError("the answer is not JSON");
    return parsed;
}

Json parseOrNull(const QByteArray &body) {
    // The outcome of the parse is not looked at; callers check the type of what they get, for
    // instance with is_object().
    Json parsed;
    parseJsonText(body, parsed);
    return parsed;
}

QByteArray dump(const Json &value) {
    const std::string s = value.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace json
