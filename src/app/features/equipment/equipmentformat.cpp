/*
 * Turns equipment records into the short texts the screens show, and typed text back into numbers
 * and days. The labels gather the parts that have something to say and join them with a middle
 * dot, so a missing value leaves no gap. Stored category and suit values first become copy keys,
 * and t() turns those into words. The results are finished text, so a caller that keeps them has
 * to build them again when the language changes.
 */
#include "features/equipment/equipmentformat.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <charconv>
#include <cmath>

using l10n::t;

QString equipmentCategoryCopyKey(const std::optional<QString> &category) {
    static const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("cylinder"), QStringLiteral("equipCatCylinder")},
        {QStringLiteral("suit"), QStringLiteral("equipCatSuit")},
        {QStringLiteral("computer"), QStringLiteral("equipCatComputer")},
        {QStringLiteral("bcd"), QStringLiteral("equipCatBcd")},
        {QStringLiteral("regulator"), QStringLiteral("equipCatRegulator")},
        {QStringLiteral("fins"), QStringLiteral("equipCatFins")},
        {QStringLiteral("mask"), QStringLiteral("equipCatMask")},
        {QStringLiteral("light"), QStringLiteral("equipCatLight")},
        {QStringLiteral("camera"), QStringLiteral("equipCatCamera")},
    };
    // No category and an unknown one both end at "other". The match is exact, so "Suit" with a
    // capital does not find "suit".
    if (category)
        for (const auto &[value, key] : keys)
            if (value == *category) return key;
    return QStringLiteral("equipCatOther");
}

QString equipmentSuitCopyKey(const QString &suitType) {
    if (suitType == QLatin1String("wet")) return QStringLiteral("suitWet");
    if (suitType == QLatin1String("dry")) return QStringLiteral("suitDry");
    if (suitType == QLatin1String("shorty")) return QStringLiteral("suitShorty");
    return QStringLiteral("suitSemidry");
}

QString formatEquipmentNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return {};
    // 12.0 shows as "12". The bound keeps the cast within what qint64 can hold.
    if (*value == std::trunc(*value) && std::abs(*value) < 1e15)
        return QString::number(qint64(*value));
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::fixed);
    // A fixed form longer than the buffer, such as that of 1e300, fails here and is shown as
    // "1e+300" instead. The digits carry no terminator, hence the explicit length below.
    if (end.ec != std::errc()) return QString::number(*value);
    return QString::fromLatin1(buffer, int(end.ptr - buffer));
}

std::optional<double> parseEquipmentNumber(const QString &text) {
    QString s = text.trimmed();
    // "11,1" reads as 11.1, while "1,234.5" turns into "1.234.5" and is refused.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

double oxygenPercent(double fraction) {
    // Rounded on the tenths of a percent: 0.325 gives 32.5, not 32.4 from binary noise.
    return std::round(fraction * 1000.0) / 10.0;
}

QString equipmentSummary(const EquipmentItem &item) {
    QStringList parts;
    // The UTF-8 bytes live only until the end of this statement, so a pointer to them must not be
    // stored first and used later.
    if (item.category) parts << t(equipmentCategoryCopyKey(item.category).toUtf8().constData());
    if (item.cylSizeL) parts << formatEquipmentNumber(item.cylSizeL) + QStringLiteral(" L");
    if (item.cylWorkPressureBar) parts << formatEquipmentNumber(item.cylWorkPressureBar) + QStringLiteral(" bar");
    // A share within 0.001 of air's 0.21 is left out; 0.32 adds "32 % O₂".
    if (item.cylO2 && std::abs(*item.cylO2 - 0.21) > 0.001)
        parts << formatEquipmentNumber(oxygenPercent(*item.cylO2)) + QStringLiteral(" % O₂");
    if (item.suitType) parts << t(equipmentSuitCopyKey(*item.suitType).toUtf8().constData());
    if (item.suitThickness && !item.suitThickness->isEmpty()) parts << *item.suitThickness;
    if (item.diveCount > 0)
        parts << t("equipDiveCount", {{QStringLiteral("count"), QString::number(item.diveCount)}});
    if (item.retiredAt) parts << t("equipRetired");
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> equipmentServiceLabel(const EquipmentItem &item) {
    // The order decides: a retired or silenced item says nothing even when due, and a due one
    // hides its next date and dives left.
    if (item.retiredAt || item.serviceReminderOff) return std::nullopt;
    if (item.serviceDue) return t("gearServiceDueNow");
    QStringList parts;
    if (const auto next = equipmentDay(item.nextServiceOn))
        parts << t("gearServiceNext", {{QStringLiteral("date"), equipmentDate(*next)}});
    if (item.divesUntilService)
        parts << t("gearServiceDivesLeft", {{QStringLiteral("n"), QString::number(*item.divesUntilService)}});
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

QString dashboardGearDueLabel(const std::optional<QString> &reason, const std::optional<QDate> &nextServiceOn,
                              qint64 divesSinceService) {
    // The dive count wins over a known date; an absent reason compares unequal and falls through
    // to the date.
    if (reason == QStringLiteral("dives"))
        return t("gearServiceDueDives", {{QStringLiteral("n"), QString::number(divesSinceService)}});
    if (!nextServiceOn) return t("gearServiceDueNow");
    return t("gearServiceDueSince", {{QStringLiteral("date"), equipmentDate(*nextServiceOn)}});
}

bool equipmentDatesOk(const std::optional<QDate> &purchase, const std::optional<QDate> &service,
                      bool secondHand) {
    if (secondHand || !purchase || !service) return true;
    return !(*purchase > *service);
}

// Noon exists on every day, while midnight can be skipped where the clocks change.
QString equipmentDate(const QDate &day) { return formatDate(QDateTime(day, QTime(12, 0))); }

std::optional<QDate> equipmentDay(const std::optional<Instant> &instant) {
    if (!instant) return std::nullopt;
    return instant->toDateTime().date();
}

std::optional<QDate> parseEquipmentDate(const QString &text) {
    // The ISO reading first, which also takes a day followed by a time.
    const QDate iso = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (iso.isValid()) return iso;
    // Only text without a valid ISO day gets this far, so 2024-05-03 reads the same in every
    // locale.
    return parseTypedDay(text);
}
