/*
 * Edits buddy references in place inside a JSON payload. rewriteBuddyRefs() replaces or removes
 * one id in the list and in the single fields, and keepKnownBuddyRefs() calls it once for each
 * unknown id it collected. A payload that is not an object is left alone and reported as
 * unchanged.
 */
#include "offline/buddyrefs.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

#include <QStringList>

namespace {

QString nameText(const Json &value) {
    if (value.is_null()) return {};
    return json::asText(value);
}

const char *const singleIds[] = {"divemaster_id", "instructor_id"};

} // namespace

bool rewriteBuddyRefs(Json &payload, const QString &oldId, const std::optional<QString> &newId) {
    if (!payload.is_object()) return false;
    const std::optional<QString> replacement = newId && !newId->isEmpty() ? newId : std::nullopt;
    bool changed = false;

    const auto ids = payload.find("buddy_ids");
    if (ids != payload.end() && ids->is_array()) {
        const auto names = payload.find("buddy_names");
        // Names are matched to ids by position alone, so lists of different length cannot be
        // paired; the names then stay untouched.
        const bool withNames = names != payload.end() && names->is_array() && names->size() == ids->size();
        QStringList outIds;
        QStringList outNames;
        bool marked = false;
        for (std::size_t i = 0; i < ids->size(); ++i) {
            const QString id = json::asText((*ids)[i]);
            const QString name = withNames ? nameText((*names)[i]) : QString();
            if (id == oldId) {
                marked = true;
                // The first occurrence keeps its place and name. With ids [a, b, c] and a replaced
                // by c, the result is [c, b]: c takes a's place and a's name, and the later c is
                // dropped.
                if (replacement && !outIds.contains(*replacement)) {
                    outIds << *replacement;
                    outNames << name;
                }
            } else if (!outIds.contains(id)) {
                outIds << id;
                outNames << name;
            }
        }
        // Nothing is written unless the old id was found, so duplicates in an unrelated list
        // survive and do not count as a change.
        if (marked) {
            changed = true;
            payload["buddy_ids"] = json::from(outIds);
            if (withNames) payload["buddy_names"] = json::from(outNames);
        }
    }

    for (const char *key : singleIds) {
        const auto it = payload.find(key);
        if (it == payload.end() || json::asText(*it) != oldId) continue;
        *it = replacement ? json::from(*replacement) : Json(nullptr);
        changed = true;
    }
    return changed;
}

bool keepKnownBuddyRefs(Json &payload, const QSet<QString> &knownIds) {
    if (!payload.is_object()) return false;
    // The ids are gathered first because each rewrite replaces the list that would otherwise be
    // iterated. An unknown id listed twice is harmless: the first rewrite removes both, the second
    // finds nothing.
    QStringList referenced;
    if (const auto ids = payload.find("buddy_ids"); ids != payload.end() && ids->is_array())
        for (const auto &id : *ids)
            referenced << json::asText(id);
    for (const char *key : singleIds) {
        const auto it = payload.find(key);
        if (it == payload.end() || it->is_null()) continue;
        const QString id = json::asText(*it);
        if (!id.isEmpty()) referenced << id;
    }
    bool changed = false;
    for (const auto &id : referenced)
        if (!knownIds.contains(id) && rewriteBuddyRefs(payload, id, std::nullopt)) changed = true;
    return changed;
}
