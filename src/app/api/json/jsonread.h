#pragma once

#include "api/counts.h"
#include "api/json/json.h"
#include "data/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

class JsonEvents;

// The one failure of a record read: a required key is missing or a value has the wrong
// JSON type. A reader never returns a partly filled record.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the fields of one decoded JSON object by the rules every record shares. A key
// that is absent or null gives the default; a value of another JSON type fails.
class JsonFields {
public:
    // Fails unless the value is a JSON object. `record` names the record in failures.
    JsonFields(const Json &object, const char *record);

    // The value, or nullptr when the key is absent or null.
    const Json *find(const char *key) const;
    bool has(const char *key) const { return find(key) != nullptr; }
    const Json &object() const { return m_object; }

    // Texts.
    QString requiredText(const char *key) const;
    std::optional<QString> text(const char *key) const;
    QString textOr(const char *key, const QString &fallback) const;
    // Any value in its text form (12 → "12", true → "true").
    std::optional<QString> anyText(const char *key) const;
    // As anyText, but absent or null gives "null".
    QString anyTextOrNull(const char *key) const;
    // An id in any value's text form; absent or null gives the empty text, never "null",
    // so a missing id can never reach a request path as a word.
    QString anyId(const char *key) const;
    // A text trimmed at both ends; empty, or not a text at all, gives none. Never fails.
    std::optional<QString> trimmed(const char *key) const;
    // A text that is not empty; anything else gives none. Never fails.
    std::optional<QString> nonEmptyTextLenient(const char *key) const;
    // A text as it is; anything else gives none. Never fails.
    std::optional<QString> textOnly(const char *key) const;

    // Numbers. Integers take only numbers written without fraction or exponent.
    std::optional<qint64> integer(const char *key) const;
    qint64 integerOr(const char *key, qint64 fallback) const;
    std::optional<qint64> requiredInteger(const char *key) const;
    // Any number, truncated toward zero.
    std::optional<qint64> truncated(const char *key) const;
    qint64 truncatedOr(const char *key, qint64 fallback) const;
    std::optional<double> number(const char *key) const;
    double numberOr(const char *key, double fallback) const;
    double requiredNumber(const char *key) const;
    // A number as a real, or any other value's text form parsed as a decimal real; a
    // present value that does not parse fails.
    std::optional<double> lenientNumber(const char *key) const;

    // Flags.
    bool flag(const char *key, bool fallback) const;
    std::optional<bool> optionalFlag(const char *key) const;
    bool requiredFlag(const char *key) const;
    // True only for JSON true; never fails.
    bool trueOnly(const char *key) const;

    // Instants (see Instant::parseIso).
    Instant requiredInstant(const char *key) const;
    // A text that does not parse gives none; a value that is not text fails.
    std::optional<Instant> instant(const char *key) const;
    // Any value in its text form; never fails.
    std::optional<Instant> anyInstant(const char *key) const;
    // A text is parsed; any other value gives none. Never fails.
    std::optional<Instant> lenientInstant(const char *key) const;

    // Lists. A present value that is not an array fails.
    QStringList textList(const char *key) const;       // each element in its text form, null → "null"
    QStringList stringsOnly(const char *key) const;    // text elements kept, others skipped
    QList<qint64> wholeNumbers(const char *key) const; // number elements truncated, others skipped
    QStringList strictTextList(const char *key) const; // every element must be text
    // Ids in their text form; a null element gives the empty text, never "null", and
    // keeps its place so that parallel lists (ids and names) stay aligned.
    QStringList idList(const char *key) const;
    // Calls `each` for every element that is an object; other elements are skipped, or,
    // with `strict`, fail the read.
    void forEachObject(const char *key, const std::function<void(const Json &)> &each,
                       bool strict = false) const;
    // The array (nullptr when absent or null); fails when present and not an array.
    const Json *array(const char *key) const;
    // The object (nullptr when absent, null or not an object); never fails.
    const Json *objectOrNull(const char *key) const;
    // The object; fails when present and not an object.
    const Json *requiredObjectOrNull(const char *key) const;
    // The object; fails when absent, null or not an object.
    const Json &requiredObject(const char *key) const;

    // An object of counts: each value a number (truncated) or null (0); any other value
    // fails. `numbersOnly` reads only an object, skips entries that are not numbers and
    // never fails.
    Counts counts(const char *key) const;
    Counts numbersOnly(const char *key) const;

    // Optional fields of one rule into the members of a record, by key, in the order given.
    template <typename R, typename T>
    using Members = std::initializer_list<std::pair<const char *, T std::type_identity_t<R>::*>>;
    template <typename R> void texts(R &record, Members<R, std::optional<QString>> fields) const {
        for (const auto &[key, member] : fields)
            record.*member = text(key);
    }
    template <typename R> void numbers(R &record, Members<R, std::optional<double>> fields) const {
        for (const auto &[key, member] : fields)
            record.*member = number(key);
    }

    template <typename R> QList<R> records(const char *key) const {
        QList<R> out;
        forEachObject(key, [&](const Json &o) { out.push_back(R::fromJson(o)); });
        return out;
    }
    template <typename R> QList<R> recordsEach(const char *key) const {
        QList<R> out;
        forEachObject(
            key, [&](const Json &o) { out.push_back(R::fromJson(o)); }, true);
        return out;
    }
    // A nested record, read only when the value is an object.
    template <typename R> std::optional<R> record(const char *key) const {
        if (const Json *o = objectOrNull(key)) return R::fromJson(*o);
        return std::nullopt;
    }

    // Keys read for their type and not kept.
    // The type alone: a record may carry thousands of ids it never keeps.
    void checkText(const char *key) const;
    void checkInteger(const char *key) const { (void)integer(key); }
    void checkNumber(const char *key) const { (void)number(key); }
    void checkFlag(const char *key) const { (void)optionalFlag(key); }
    void checkArray(const char *key) const { (void)array(key); }

    [[noreturn]] void fail(const char *key, const char *what) const;

private:
    const Json &m_object;
    const char *m_record;
    // Records read their keys in the order the service writes them, so the next lookup
    // starts where the last one matched; a miss falls back to the full search.
    mutable std::size_t m_hint = 0;
};

// Loose readers for single values, shared by the records and the client.
namespace json {

// The value's text form: a text as it is, a number as its shortest form ("12", "3.5",
// "3.0"), true/false, "null", and arrays and objects as compact JSON.
QString asText(const Json &value);
bool isInteger(const Json &value); // a number written without fraction or exponent
// The service's error detail: the "detail" of a JSON object in text form, else "".
QString detail(const QByteArray &body);
// A non-empty text parsed as a date-time; every other value gives none.
std::optional<Instant> date(const Json *value);
// A number as a real; any other value's text form parsed as a real (no locale marks).
std::optional<double> lenientDouble(const Json *value);
// The shortest text that reads back to the same real, with ".0" for a whole number
// (18 → "18.0"); "NaN", "Infinity" and "-Infinity" for the values JSON cannot hold.
QString realText(double value);
// A trimmed non-empty text; none for anything else.
std::optional<QString> blankToNull(const Json *value);
// Parses a whole body (see parseJsonText); fails with JsonReadError when it is not JSON
// or nests too deep.
Json parse(const QByteArray &body);
// The same, with the array under `key` in the top-level object read by `events` instead
// of the tree (see parseJsonText).
Json parse(const QByteArray &body, std::string_view key, JsonEvents &events);
// A body read only for what it may hold: anything that does not parse is JSON null.
Json parseOrNull(const QByteArray &body);
QByteArray dump(const Json &value);

} // namespace json
