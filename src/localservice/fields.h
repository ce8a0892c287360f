#pragma once

#include "../common/jsondepth.h"
#include "http.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace localservice {

// Whether the text nests objects and lists at most kJsonMaxDepth deep. Linear in the
// bytes; whether they are JSON at all is left to the parser.
bool withinJsonDepth(const QByteArray &text);
// 422 when the text nests deeper.
void requireJsonDepth(const QByteArray &text);

// Typed reading of one JSON object of a request, refusing with 422 and a detail that
// names the key. Absent and null read as none unless a value is required.
class Fields {
public:
    explicit Fields(const Json &object);

    // The request body as one JSON object: 400 when it is not JSON, 422 when it is
    // another JSON value or nests too deep.
    static Json parseObject(const QByteArray &body);

    bool has(const char *key) const;          // present, also as null
    bool isNull(const char *key) const;       // present and null
    const Json *value(const char *key) const; // present and not null

    QString text(const char *key, int maxLength = 500) const; // required, non-empty
    std::optional<QString> optText(const char *key, int maxLength = 500) const;
    std::optional<qint64> optInteger(const char *key, qint64 min, qint64 max) const;
    std::optional<double> optNumber(const char *key, double min, double max) const;
    std::optional<bool> optFlag(const char *key) const;
    std::optional<QStringList> optTextList(const char *key, int maxItems = 200) const;
    const Json *optArray(const char *key, int maxItems = 1000) const;
    const Json *optObject(const char *key) const;
    // An ISO-8601 date-time; milliseconds since the epoch.
    std::optional<qint64> optInstant(const char *key) const;
    qint64 instant(const char *key) const;
    // One of the given words.
    std::optional<QString> optWord(const char *key, const QStringList &words) const;

    [[noreturn]] void refuse(const char *key, const char *what) const;

private:
    const Json &m_object;
};

// A whole number from the query; 422 when it is present and not one within the range.
qint64 queryInteger(const Request &request, const char *key, qint64 fallback, qint64 min, qint64 max);

// Milliseconds since the epoch from an ISO-8601 text; none when it does not parse.
std::optional<qint64> parseInstant(const QString &text);
// The UTC calendar of an instant as QDateTime reads it (no year 0: 1 BC is -1).
struct UtcFields {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};
UtcFields utcFieldsOf(qint64 ms);
// The UTC text the client writes: yyyy-MM-ddTHH:mm:ss.zzzZ.
QString instantText(qint64 ms);
std::string instantJson(qint64 ms);

} // namespace localservice
