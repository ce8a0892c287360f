/*
 * Reads a depth filter typed into the logbook search and tests dive depths against it. The text is
 * trimmed and lowercased, tried as a comparison and then as a range, and text that fits neither
 * gives no query. Both forms turn their numbers into metres through one helper, so a query's
 * bounds are in metres whatever unit was typed.
 */
#include "features/logbook/depthquery.h"

#include "data/numberformat.h"
#include "data/units.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Holds exactly one capture group, and the range pattern counts on that: its units are captures 2
// and 4. Though "m" comes first, "meters" still matches, because what follows the unit makes the
// regex back up and try the longer words.
const QString kDepthUnits = QStringLiteral("(m|meters|meter|metres|metre|ft|feet|voet|')");

bool isFeetUnit(const QString &unit) {
    return unit == QLatin1String("ft") || unit == QLatin1String("feet") || unit == QLatin1String("voet") ||
           unit == QLatin1String("'");
}

// A typed unit beats the preference, which decides only for a bare number: "60" with `imperial`
// set is 60 ft, about 18.3 m.
std::optional<double> depthToMeters(QString number, const QString &unit, bool imperial) {
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok) return std::nullopt;
    const bool feet = unit.isEmpty() ? imperial : isFeetUnit(unit);
    return feet ? value / kFeetPerMetre : value;
}

} // namespace

// The tolerance widens an inclusive bound and narrows an exclusive one: ">= 30" takes 29.996,
// while "> 30" refuses 30.004 and takes 30.006. A dive without a depth is refused.
bool DepthQuery::accepts(std::optional<double> depthM) const {
    if (!depthM) return false;
    const double d = *depthM;
    if (min && !(minInclusive ? d >= *min - tolerance : d > *min + tolerance)) return false;
    if (max && !(maxInclusive ? d <= *max + tolerance : d < *max - tolerance)) return false;
    return true;
}

// Writes "10-18" in metres as "DepthQuery(10.0≤d≤18.0)"; an open side reads "null".
QString DepthQuery::toString() const {
    const auto bound = [](std::optional<double> v) {
        if (!v) return QStringLiteral("null");
        return std::floor(*v) == *v ? QString::number(*v, 'f', 1) : QString::number(*v, 'g', 10);
    };
    return QStringLiteral("DepthQuery(%1%2d%3%4)")
        .arg(bound(min), minInclusive ? QStringLiteral("≤") : QStringLiteral("<"),
             maxInclusive ? QStringLiteral("≤") : QStringLiteral("<"), bound(max));
}

std::optional<DepthQuery> parseDepthQuery(const QString &text, bool imperial) {
    const QString q = text.trimmed().toLower();
    if (q.isEmpty()) return std::nullopt;
    static const QRegularExpression cmp(
        QStringLiteral("^(>=|<=|=>|=<|≥|≤|>|<)\\s*(\\d+(?:[.,]\\d+)?)\\s*%1?$").arg(kDepthUnits));
    // At most three digits before the decimals, so text like "2024-05" is not taken for a depth
    // range.
    static const QRegularExpression range(
        QStringLiteral("^(\\d{1,3}(?:[.,]\\d+)?)\\s*%1?\\s*[-–—]\\s*(\\d{1,3}(?:[.,]\\d+)?)\\s*%1?$")
            .arg(kDepthUnits));
    if (const auto m = cmp.match(q); m.hasMatch()) {
        const auto depth = depthToMeters(m.captured(2), m.captured(3), imperial);
        if (!depth) return std::nullopt;
        const QString op = m.captured(1);
        DepthQuery out;
        if (op == QLatin1String(">")) {
            out.min = depth;
            out.minInclusive = false;
        } else if (op == QLatin1String(">=") || op == QLatin1String("=>") || op == QStringLiteral("≥")) {
            out.min = depth;
        } else if (op == QLatin1String("<")) {
            out.max = depth;
            out.maxInclusive = false;
        } else {
            out.max = depth;
        }
        return out;
    }
    if (const auto m = range.match(q); m.hasMatch()) {
        const QString firstUnit = m.captured(2);
        const QString secondUnit = m.captured(4);
        // A unit on one side serves the other too: "60 - 100 ft" becomes about 18.3 to 30.5 m.
        const auto a = depthToMeters(m.captured(1), firstUnit.isEmpty() ? secondUnit : firstUnit, imperial);
        const auto b = depthToMeters(m.captured(3), secondUnit.isEmpty() ? firstUnit : secondUnit, imperial);
        if (!a || !b) return std::nullopt;
        DepthQuery out;
        // The ends may come in either order: "18-10" is the same query as "10-18".
        out.min = std::min(*a, *b);
        out.max = std::max(*a, *b);
        return out;
    }
    return std::nullopt;
}

std::optional<double> parseDepthWithUnit(const QString &text) {
    // Matched as it stands, so the text must arrive trimmed and in lower case.
    static const QRegularExpression withUnit(QStringLiteral("^(\\d+(?:[.,]\\d+)?)\\s*%1$").arg(kDepthUnits));
    const auto m = withUnit.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto value = parseLocaleNumber(m.captured(1));
    if (!value) return std::nullopt;
    return isFeetUnit(m.captured(2)) ? *value / kFeetPerMetre : *value;
}
