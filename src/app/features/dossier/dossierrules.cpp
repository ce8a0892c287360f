/*
 * Turns dossier records into the texts and choices that its screens show: titles and subtitles,
 * the people and schools a share can go to, and the entries of the suggest fields. The functions
 * keep no changing state and work from their arguments, the bound language and the agency, level
 * and country lists. For shares, sharePicksFrom() gathers the candidates and visibleSharePicks()
 * then narrows them to one audience.
 */
#include "features/dossier/dossierrules.h"

#include "data/countries.h"
#include "data/dateformat.h"
#include "data/diveagencies.h"
#include "l10n/uicopy.h"

#include <QHash>
#include <QSet>

using l10n::t;

namespace {

const QString dot = QStringLiteral(" · ");

// Blank parts are left out, so that joining the rest gives no stray dot.
void addPart(QStringList &parts, const std::optional<QString> &part) {
    if (part && !part->trimmed().isEmpty()) parts << *part;
}

NamedEntity choice(const QString &id, const QString &name, const char *kind, const QString &subtitle) {
    NamedEntity e;
    e.id = id;
    e.name = name;
    e.source = QString::fromLatin1(kind);
    e.subtitle = subtitle;
    return e;
}

// Makes a key for comparing. None and blank text both give an empty key, which the callers take as
// no value.
QString dossierFolded(const std::optional<QString> &text) {
    return text ? text->trimmed().toLower() : QString();
}

} // namespace

// Folds case and outer blanks before matching, so " Vrouw " gives "female". A word in none of the
// sets gives none, not "other".
std::optional<QString> normalizeSex(const std::optional<QString> &stored) {
    const QString s = dossierFolded(stored);
    if (s.isEmpty()) return std::nullopt;
    static const QSet<QString> male{QStringLiteral("male"), QStringLiteral("m"), QStringLiteral("man"),
                                    QStringLiteral("mannelijk")};
    static const QSet<QString> female{QStringLiteral("female"), QStringLiteral("f"), QStringLiteral("vrouw"),
                                      QStringLiteral("vrouwelijk"), QStringLiteral("woman")};
    static const QSet<QString> other{QStringLiteral("other"),    QStringLiteral("anders"),
                                     QStringLiteral("x"),        QStringLiteral("divers"),
                                     QStringLiteral("onbekend"), QStringLiteral("unknown")};
    if (male.contains(s)) return QStringLiteral("male");
    if (female.contains(s)) return QStringLiteral("female");
    if (other.contains(s)) return QStringLiteral("other");
    return std::nullopt;
}

QString certificationTitle(const CertificationItem &cert) {
    QStringList parts;
    addPart(parts, cert.agency);
    addPart(parts, cert.level);
    return parts.join(dot);
}

// Number 123 with both photos gives "123 · voorkant · achterkant".
QString certificationSubtitle(const CertificationItem &cert) {
    QStringList parts;
    addPart(parts, cert.number);
    // The card sides, like a share's state, read in Dutch in every language, as they are fixed.
    if (cert.front()) parts << QStringLiteral("voorkant");
    if (cert.back()) parts << QStringLiteral("achterkant");
    return parts.join(dot);
}

// At most two entries, the front before the back, whatever the order in the certification's media.
QList<CertificationMedia> certificationSides(const CertificationItem &cert) {
    QList<CertificationMedia> out;
    if (const auto front = cert.front()) out << *front;
    if (const auto back = cert.back()) out << *back;
    return out;
}

QString credentialTitle(const ProfessionalCredential &credential) {
    // Any role other than "instructor" gets the divemaster text.
    const bool instructor = credential.role == QLatin1String("instructor");
    const QString role = t(instructor ? "validationInstructor" : "validationDm");
    return role + dot + credential.agency;
}

QString disclosureTitle(const PersonalDisclosure &share) {
    return share.audienceLabel() + dot + share.granteeEmailMasked.value_or(QString());
}

QString disclosureSubtitle(const PersonalDisclosure &share, const Instant &now) {
    // Tested before the expiry, so a share that was revoked and has since expired still reads as
    // revoked.
    if (share.revokedAt) return t("validationRevoked");
    // Strictly less: at the very instant of expiry the share still shows its end date.
    if (share.expiresAt < now) return t("shareExpired");
    // Converted to local time first, so that the day shown is the user's own and not the UTC day.
    const QString date = formatDate(share.expiresAt.toDateTime().toLocalTime());
    if (share.kind == QLatin1String("medical")) return t("untilMedicalShort", {{QStringLiteral("date"), date}});
    return t("untilCerts", {{QStringLiteral("date"), date},
                            {QStringLiteral("count"), QString::number(share.certificationIds.size())}});
}

// Finds the instructors and divemasters of the given dives among the buddies and adds the schools.
// The result lists instructors, then divemasters, then schools; anyone without an e-mail address
// is left out.
QList<SharePick> sharePicksFrom(const QList<BuddyFiche> &buddies, const QList<DiveSchool> &schools,
                                const QList<DiveListItem> &dives) {
    // Both maps point into buddies, which is not changed during this call, so the pointers hold.
    QHash<QString, const BuddyFiche *> byId;
    QHash<QString, const BuddyFiche *> byName;
    for (const BuddyFiche &b : buddies) {
        byId.insert(b.id, &b);
        const QString name = b.name.trimmed().toLower();
        // When two buddies share a name, the first in the list keeps it.
        if (!name.isEmpty() && !byName.contains(name)) byName.insert(name, &b);
    }
    QStringList instructors, divemasters;
    // Notes one person of a dive by buddy id. A given id wins, and the name is looked up only when
    // the id is missing or empty. An id that no buddy has is still noted here and falls out at the
    // byId lookup below.
    const auto note = [&](QStringList &into, const std::optional<QString> &id,
                          const std::optional<QString> &name) {
        QString found;
        if (id && !id->isEmpty()) {
            found = *id;
        } else {
            const QString key = dossierFolded(name);
            if (key.isEmpty()) return;
            if (const BuddyFiche *b = byName.value(key)) found = b->id;
        }
        // Keeps each id once, in the order in which the dives first mention it.
        if (!found.isEmpty() && !into.contains(found)) into << found;
    };
    for (const DiveListItem &dive : dives) {
        note(instructors, dive.instructorId, dive.instructorName);
        note(divemasters, dive.divemasterId, dive.divemasterName);
    }
    QList<SharePick> out;
    QSet<QString> seen;
    const auto add = [&](const QString &id, const QString &name, const std::optional<QString> &email,
                         const QString &role) {
        const QString address = email.value_or(QString()).trimmed();
        if (address.isEmpty()) return;
        const QString key = (role + QLatin1Char(':') + address).toLower();
        if (seen.contains(key)) return;
        seen.insert(key);
        out << SharePick{id, name, address, role};
    };
    for (const QString &id : instructors)
        if (const BuddyFiche *b = byId.value(id)) add(b->id, b->name, b->email, QStringLiteral("instructor"));
    for (const QString &id : divemasters)
        if (const BuddyFiche *b = byId.value(id)) add(b->id, b->name, b->email, QStringLiteral("divemaster"));
    for (const DiveSchool &school : schools)
        add(school.id, school.name, school.email, QStringLiteral("school"));
    return out;
}

QList<SharePick> visibleSharePicks(const QList<SharePick> &picks, const QString &audience) {
    QList<SharePick> out;
    for (const SharePick &p : picks) {
        // "school" shows only schools and "divemaster" shows divemasters as well as instructors.
        // Any other audience, an unknown one included, shows instructors only.
        const bool shown = audience == QLatin1String("school")       ? p.role == QLatin1String("school")
                           : audience == QLatin1String("divemaster") ? p.role != QLatin1String("school")
                                                                     : p.role == QLatin1String("instructor");
        if (shown) out << p;
    }
    return out;
}

// The code is both id and name, so picking an entry puts the code in the agency field; the full
// name is only the subtitle.
QList<NamedEntity> agencyChoices(const QString &query) {
    QList<NamedEntity> out;
    for (const DiveAgency &agency : agenciesMatching(query))
        out << choice(agency.code, agency.code, "agency", agency.fullName);
    return out;
}

// Offers PADI levels whatever the agency field holds. Another level can still be typed, because
// the editor saves the field's text and not the entry.
QList<NamedEntity> levelChoices(const QString &query) {
    QList<NamedEntity> out;
    for (const QString &level : padiRecreationalMatching(query))
        out << choice(level, level, "padi", QStringLiteral("PADI · Recreational"));
    return out;
}

QList<NamedEntity> countryChoices(const QString &query) {
    QList<NamedEntity> out;
    for (const WorldCountry *country : countriesMatching(query)) {
        // Tested before appending, so the list ends at 12 entries, the first ones that
        // countriesMatching() gives.
        if (out.size() == 12) break;
        out << choice(country->code, country->name(), "country", country->code);
    }
    return out;
}
