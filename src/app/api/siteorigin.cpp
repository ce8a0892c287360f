/*
 * Builds the translated lines that tell where a dive site comes from. siteHitSubtitle puts
 * together the second line of a search hit and takes its origin part from siteOriginLabel, while
 * siteCopiedFromLabel stands alone and serves copied sites. The functions share no state and work
 * only on their arguments.
 */
#include "api/siteorigin.h"

#include "api/records/siterecords.h"
#include "l10n/uicopy.h"

#include <QDateTime>

namespace {

using l10n::t;

} // namespace

QString siteCopiedFromLabel(const SiteCopiedFrom &origin) {
    if (origin.isCatalog()) {
        if (origin.name) return t("siteCopyOfCatalog", {{QStringLiteral("site"), *origin.name}});
        return t("siteCopyOfCatalogAnon");
    }
    return t("siteCopyOfBuddy", {{QStringLiteral("name"), origin.ownerName.value_or(t("aBuddy"))}});
}

QString siteOriginLabel(const QString &source, const QString &externalSource,
                        const std::optional<QString> &ownerName) {
    // Only the external source is lowercased before comparing; source itself has to match exactly.
    // An unknown source falls through and is shown as it came.
    if (source == QLatin1String("catalog")) {
        const QString external = externalSource.toLower();
        if (external == QLatin1String("opendivemap")) return t("catalogOdm");
        if (external == QLatin1String("marlofeen")) return t("catalogMarlofeen");
        return t("siteOriginCatalog");
    }
    if (source == QLatin1String("shared"))
        return t("siteOriginFromBuddy", {{QStringLiteral("name"), ownerName.value_or(t("aBuddy"))}});
    if (source == QLatin1String("own")) return t("siteOriginMine");
    return source;
}

QString siteHitSubtitle(const SiteHitFacts &hit) {
    QString placeLine = hit.place.value_or(QString());
    // A given place wins even when it is empty, and then no region or country is shown.
    if (!hit.place) {
        QStringList parts;
        for (const auto &part : {hit.region, hit.countryCode}) {
            const QString trimmed = part.value_or(QString()).trimmed();
            if (!trimmed.isEmpty()) parts << trimmed;
        }
        placeLine = parts.join(QStringLiteral(", "));
    }
    QStringList parts;
    if (!placeLine.isEmpty()) parts << placeLine;
    parts << siteOriginLabel(hit.source, hit.externalSource, hit.ownerName);
    if (hit.source == QLatin1String("own") && hit.lastDivedAt) {
        // The year is taken in local time, so a dive around New Year may count to a different year
        // than in UTC.
        const int year = QDateTime::fromMSecsSinceEpoch(hit.lastDivedAt->msecs()).toLocalTime().date().year();
        parts << t("siteLastDived", {{QStringLiteral("year"), QString::number(year)}});
    }
    // At most three names are shown; with five buddies the last two are dropped without a hint.
    if (!hit.alsoBuddy.isEmpty())
        parts << t("siteAlsoBuddy",
                   {{QStringLiteral("names"), hit.alsoBuddy.mid(0, 3).join(QStringLiteral(", "))}});
    return parts.join(QStringLiteral(" \u00B7 "));
}
