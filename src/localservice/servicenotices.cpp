/*
 * Supplies the texts of service notices in the reader's language and raises the notices that have
 * become due for an account. A text is found by two indexes, the enum value for the row and the
 * language for the column, so the table, the enum and the language list must stay in step.
 */
#include "servicenotices.h"

#include "notices.h"
#include "service.h"

#include <iterator>

namespace localservice {

namespace {

// The position here is the column in the table below; a new language needs a text in the same
// place in every row.
const QStringList languages{QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"),
                            QStringLiteral("fr"), QStringLiteral("es")};

// One row per ServiceNoticeWords, in its order; the columns follow `languages`.
const char *const wordings[][5] = {
    {"%1 deelt de reis “%2” met je", "%1 shares the trip “%2” with you", "%1 teilt die Reise „%2“ mit dir",
     "%1 partage le voyage « %2 » avec vous", "%1 comparte el viaje «%2» contigo"},
    {"%1 deelt de reis “%2” niet meer met je", "%1 no longer shares the trip “%2” with you",
     "%1 teilt die Reise „%2“ nicht mehr mit dir", "%1 ne partage plus le voyage « %2 » avec vous",
     "%1 ya no comparte el viaje «%2» contigo"},
    {"Onderhoud nodig: %1", "Service due: %1", "Wartung fällig: %1", "Entretien à prévoir : %1",
     "Mantenimiento pendiente: %1"},
    {"Tijd voor een onderhoudsbeurt.", "Time for its service.", "Zeit für die Wartung.",
     "C'est l'heure de son entretien.", "Es hora de su mantenimiento."},
    {"“%1” staat nu in de catalogus", "“%1” is now in the catalogue", "„%1“ ist jetzt im Katalog",
     "« %1 » est maintenant dans le catalogue", "«%1» ya está en el catálogo"},
    {"Je voorstel is goedgekeurd.", "Your suggestion was approved.", "Dein Vorschlag wurde angenommen.",
     "Votre proposition a été acceptée.", "Tu propuesta ha sido aprobada."},
};
// Adding or dropping a row without moving the enum's SuggestionApprovedBody stops the build.
// Swapped rows are not noticed.
static_assert(std::size(wordings) == std::size_t(ServiceNoticeWords::SuggestionApprovedBody) + 1);

} // namespace

QString serviceNoticeWords(Service &service, const QString &userId, ServiceNoticeWords words,
                           const QString &first, const QString &second) {
    // An unlisted language gives -1, which becomes 0, so the Dutch column is the fallback.
    const qsizetype column = std::max<qsizetype>(languages.indexOf(noticeLanguage(service, userId)), 0);
    const QString text = QString::fromUtf8(wordings[std::size_t(words)][column]);
    // One pass, so a name holding "%2" stays as written.
    return text.contains(QLatin1String("%2"))   ? text.arg(first, second)
           : text.contains(QLatin1String("%1")) ? text.arg(first)
                                                : text;
}

// Both steps run inside a single store write, equipment first.
void raiseServiceNotices(Service &service, const QString &userId) {
    service.store().write([&] {
        raiseEquipmentDueNotices(service, userId);
        approveCatalogSuggestions(service, userId);
    });
}

} // namespace localservice
