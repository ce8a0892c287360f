/*
 * Sorts failures into "service not reached" and the rest, and puts waits and sizes into words. An
 * exception is judged by its type first and by its message last. For a rate limit,
 * retryAfterSeconds reads the seconds out of an answer, and rateLimitWaitMessage sets the wording
 * of formatWait into the copy text. The functions keep no state between calls apart from the fixed
 * list of message pieces.
 */
#include "api/errortexts.h"

#include "data/numberformat.h"

#include "api/httptransport.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// The pieces must be lower case, since they are looked up in lower-cased text; the type name is
// lowered for that reason. Two of them are Dutch.
const QStringList &networkPieces() {
    static const QStringList pieces{
        QStringLiteral("socket"),
        QString::fromLatin1(TransportError::typeName).toLower(),
        QStringLiteral("connection refused"),
        QStringLiteral("connection abort"),
        QStringLiteral("connection closed"),
        QStringLiteral("connection reset"),
        QStringLiteral("failed host lookup"),
        QStringLiteral("network is unreachable"),
        QStringLiteral("timed out"),
        QStringLiteral("timeout"),
        QStringLiteral("geweigerd"),
        QStringLiteral("verbinding"),
    };
    return pieces;
}

// Gives `other` for a null pointer, which std::rethrow_exception does not allow, and for a thrown
// object that is no std::exception. Catching by reference keeps the real type, which the
// dynamic_casts in `f` depend on.
template <typename F>
auto withError(const std::exception_ptr &error, F f, decltype(f(std::exception())) other) {
    if (!error) return other;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return f(e);
    } catch (...) {
        return other;
    }
}

QString count(qint64 n) {
    return QString::number(n);
}

QString minutesText(qint64 minutes) {
    if (minutes == 1) return UiCopy::t(QStringLiteral("waitMinuteOne"));
    return UiCopy::t(QStringLiteral("waitMinutes"), {{QStringLiteral("count"), count(minutes)}});
}

// The whole text must be a number: " 120 " gives 120, while "1.5" or an HTTP date gives none.
std::optional<qint64> wholeNumber(const QString &text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString decimal(double value) {
    return formatDecimal(value, value < 10 ? 1 : 0);
}

} // namespace

bool readsAsTransientNetworkFailure(const QString &text) {
    const QString lower = text.toLower();
    for (const auto &piece : networkPieces())
        if (lower.contains(piece)) return true;
    return false;
}

bool isTransientNetworkError(const std::exception &error) {
    // Comes before the text check, because a refusal whose message mentions a timeout would
    // otherwise match a piece.
    if (dynamic_cast<const ApiException *>(&error)) return false;
    if (dynamic_cast<const TransportError *>(&error)) return true;
    return readsAsTransientNetworkFailure(QString::fromUtf8(error.what()));
}

bool isTransientNetworkError(const std::exception_ptr &error) {
    return withError(
        error, [](const std::exception &e) { return isTransientNetworkError(e); }, false);
}

QString rateLimitWaitMessage(qint64 seconds) {
    return UiCopy::t(QStringLiteral("rateLimited"), {{QStringLiteral("wait"), formatWait(seconds)}});
}

QString formatWait(qint64 seconds) {
    // Zero and negative waits read as one second.
    seconds = std::max<qint64>(seconds, 1);
    if (seconds < 60) {
        if (seconds == 1) return UiCopy::t(QStringLiteral("waitSecondOne"));
        return UiCopy::t(QStringLiteral("waitSeconds"), {{QStringLiteral("count"), count(seconds)}});
    }
    // Rounds up so the named wait is not too short: 61 seconds give (61 + 59) / 60 = 2 minutes.
    if (seconds < 3600) return minutesText((seconds + 59) / 60);
    qint64 hours = seconds / 3600;
    qint64 minutes = (seconds % 3600 + 59) / 60;
    // Rounding up can fill the hour. 7190 seconds are 1 hour and 3590 seconds, which round to 60
    // minutes and so become 2 hours.
    if (minutes == 60) {
        ++hours;
        minutes = 0;
    }
    const QString hoursText =
        hours == 1 ? UiCopy::t(QStringLiteral("waitHourOne"))
                   : UiCopy::t(QStringLiteral("waitHours"), {{QStringLiteral("count"), count(hours)}});
    if (minutes == 0) return hoursText;
    return UiCopy::t(QStringLiteral("waitJoin"), {{QStringLiteral("hours"), hoursText},
                                                  {QStringLiteral("minutes"), minutesText(minutes)}});
}

std::optional<qint64> retryAfterSeconds(const HttpResponse &response) {
    const Json parsed = json::parseOrNull(response.jsonBytes());
    if (parsed.is_object()) {
        const auto it = parsed.find("retry_after_s");
        if (it != parsed.end()) {
            // The limit as a double is 2^63, so unsigned values beyond qint64 are turned away here
            // and the header is tried instead.
            if (it->is_number_integer() && it->get<double>() < double(std::numeric_limits<qint64>::max()))
                return it->get<qint64>();
            if (it->is_number_float()) {
                const double d = it->get<double>();
                const double limit = double(std::numeric_limits<qint64>::max());
                // Rounds to the nearest second: 2.5 gives 3, 2.4 gives 2.
                if (std::isfinite(d) && std::fabs(d) < limit) return qint64(std::llround(d));
            } else if (it->is_string()) {
                if (const auto n = wholeNumber(json::text(*it))) return n;
            }
        }
    }
    if (const auto header = response.header("retry-after")) return wholeNumber(QString::fromLatin1(*header));
    return std::nullopt;
}

// Units step by 1024, and decimal() keeps one digit below 10: 1536 bytes are 1.5 kB, 20480 bytes
// are 20 kB.
QString formatStorageBytes(qint64 bytes) {
    constexpr qint64 kB = 1024;
    constexpr qint64 MB = kB * 1024;
    constexpr qint64 GB = MB * 1024;
    if (bytes < kB) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < MB) return decimal(double(bytes) / kB) + QStringLiteral(" kB");
    if (bytes < GB) return decimal(double(bytes) / MB) + QStringLiteral(" MB");
    return decimal(double(bytes) / GB) + QStringLiteral(" GB");
}
