#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/certification.h"
#include "api/records/disclosure.h"
#include "api/records/divelistitem.h"
#include "api/records/diveschool.h"
#include "api/records/namedentity.h"
#include "api/records/personalrecords.h"
#include "data/instant.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// The rules of the personal dossier's screens that need no window.

// "male", "female" or "other" for the spellings people and older records use; none else.
std::optional<QString> normalizeSex(const std::optional<QString> &stored);

// A certification's row: agency and level; number and which card sides have a photo.
QString certificationTitle(const CertificationItem &cert);
QString certificationSubtitle(const CertificationItem &cert);
// The certification's first photo of each side, front first; none when it has neither.
QList<CertificationMedia> certificationSides(const CertificationItem &cert);

// A professional credential's row title: its role and its agency.
QString credentialTitle(const ProfessionalCredential &credential);

// A share's row: the audience and the masked address; whether it is withdrawn, ended, or
// until when it runs (and, for certifications, how many it names).
QString disclosureTitle(const PersonalDisclosure &share);
QString disclosureSubtitle(const PersonalDisclosure &share, const Instant &now);

// A recipient from the logbook: a buddy who was an instructor or divemaster on a dive,
// or a dive school.
struct SharePick {
    QString id;
    QString name;
    QString email;
    QString role; // "instructor", "divemaster" or "school"
    bool operator==(const SharePick &) const = default;
};
// Instructors first, then divemasters, then schools; one pick per role and address
// (letter case ignored), the first kept.
QList<SharePick> sharePicksFrom(const QList<BuddyFiche> &buddies, const QList<DiveSchool> &schools,
                                const QList<DiveListItem> &dives);
// The picks an audience offers: schools for "school", instructors for "instructor", and
// divemasters with instructors for "divemaster".
QList<SharePick> visibleSharePicks(const QList<SharePick> &picks, const QString &audience);

// Choices for the organisation, level and country fields.
QList<NamedEntity> agencyChoices(const QString &query);
QList<NamedEntity> levelChoices(const QString &query);
QList<NamedEntity> countryChoices(const QString &query);
