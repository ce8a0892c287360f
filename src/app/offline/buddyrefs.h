#pragma once

#include "api/json/json.h"

#include <QSet>
#include <QString>
#include <optional>

// Rewrites the references to one buddy in a dive payload or in a dive row's JSON form:
// "buddy_ids" (with the "buddy_names" entry at the same position when the two lists have
// the same length) and the single ids "divemaster_id" and "instructor_id". Without a
// new id, or with an empty one, the reference is removed; a single id then becomes null.
// A duplicate that the rewrite makes is dropped. True when anything changed.
bool rewriteBuddyRefs(Json &payload, const QString &oldId, const std::optional<QString> &newId);

// Removes every buddy reference of the payload that is not among the known ids. True
// when it removed any.
bool keepKnownBuddyRefs(Json &payload, const QSet<QString> &knownIds);
