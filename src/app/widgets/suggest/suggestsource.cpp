/*
 * Maps an entry's source word to the label for its row, and tells whether the subtitle already
 * carries that origin. Both functions compare the source exactly, case included, and fetch their
 * translated labels anew at each call, keeping none. Neither calls the other:
 * suggestSubtitleHasOrigin groups the sources on its own, so a new source word has to be
 * considered in both.
 */
#include "widgets/suggest/suggestsource.h"

#include "api/records/namedentity.h"
#include "api/siteorigin.h"
#include "l10n/uicopy.h"

namespace {
QString suggestCopy(const char *key) {
    return UiCopy::t(QString::fromLatin1(key));
}
} // namespace

QString suggestSourceLabel(const NamedEntity &entry) {
    const QString &source = entry.source;
    if (source == QLatin1String("country")) return entry.subtitle.value_or(entry.id);
    if (source == QLatin1String("own") || source == QLatin1String("user")) return suggestCopy("own");
    if (source == QLatin1String("catalog") || source == QLatin1String("external") ||
        source == QLatin1String("public"))
        return suggestCopy("siteOriginCatalog");
    if (source == QLatin1String("buddy") || source == QLatin1String("shared") ||
        source == QLatin1String("other"))
        return suggestCopy("buddy");
    if (source == QLatin1String("linked")) return suggestCopy("buddyLinked");
    if (source == QLatin1String("category")) return suggestCopy("category");
    if (source == QLatin1String("trip")) return suggestCopy("trip");
    if (source == QLatin1String("padi")) return QStringLiteral("PADI");
    if (source == QLatin1String("agency")) return suggestCopy("organization");
    // A source not listed above is shown as its raw word.
    return source;
}

bool suggestSubtitleHasOrigin(const NamedEntity &entry) {
    const QString subtitle = entry.subtitle.value_or(QString()).trimmed();
    static const QStringList withOrigin = {QStringLiteral("own"),      QStringLiteral("shared"),
                                           QStringLiteral("other"),    QStringLiteral("catalog"),
                                           QStringLiteral("external"), QStringLiteral("public")};
    if (subtitle.isEmpty() || !withOrigin.contains(entry.source)) return false;
    // Sources that share an origin are folded first: other becomes shared, external and public
    // become catalog. A public entry is thus tested against three catalogue names, an other entry
    // against what siteOriginLabel gives for shared and its owner name.
    QString source = entry.source;
    if (source == QLatin1String("other")) source = QStringLiteral("shared");
    if (source == QLatin1String("external") || source == QLatin1String("public"))
        source = QStringLiteral("catalog");
    QStringList candidates;
    if (source == QLatin1String("catalog"))
        candidates = {suggestCopy("siteOriginCatalog"), suggestCopy("catalogOdm"),
                      suggestCopy("catalogMarlofeen")};
    else
        candidates = {siteOriginLabel(source, QString(), entry.ownerName)};
    // contains is true for an empty string, so an empty candidate would match whatever the
    // subtitle says.
    for (const QString &candidate : candidates)
        if (!candidate.isEmpty() && subtitle.contains(candidate)) return true;
    return false;
}
