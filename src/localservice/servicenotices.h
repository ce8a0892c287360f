#pragma once

#include <QString>

namespace localservice {

class Service;

// Notices the service raises for reasons of its own rather than another diver's words: a
// trip shared or no longer shared, an item due for its service, a site taken into the
// catalogue. Their words, in the addressee's language (Dutch for any other), with "%1" and
// "%2" set to the names given.
enum class ServiceNoticeWords {
    TripShared,
    TripUnshared,
    EquipmentDue,
    EquipmentDueBody,
    SuggestionApproved,
    SuggestionApprovedBody,
};
QString serviceNoticeWords(Service &service, const QString &userId, ServiceNoticeWords words,
                           const QString &first = QString(), const QString &second = QString());

// What fell due since the account last asked for its notices: items whose service is due,
// and its catalogue suggestions, which the service itself reviews (it has no editors) and
// takes into the catalogue the first time their suggester asks after making them.
void raiseServiceNotices(Service &service, const QString &userId);

// The parts, kept beside what they read.
void raiseEquipmentDueNotices(Service &service, const QString &userId);
void approveCatalogSuggestions(Service &service, const QString &userId);

} // namespace localservice
