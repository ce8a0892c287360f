/*
 * Converts between a store held in memory and its JSON text. Reading takes the elements one at a
 * time, so a damaged one costs only itself, and a `clean` flag passed down through the helpers
 * gathers whether anything was lost. Writing asks the store for tagged entries and builds text
 * only for tags that were not in the previous write. readStateOp and stateOpJson share their
 * member names and must be changed together.
 */
#include "offline/offlinestatefile.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "data/jsonparse.h"
#include "offline/memoryofflinestore.h"
#include "platform/clock.h"
#include "platform/platformservices.h"

namespace {

const char *const unknownOperation = "unknown operation";

// Null stands for an absent key and for a JSON null, so callers treat the two alike. The result
// points into `object` and must not outlive it.
const Json *member(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The array under the key; a member of another type counts as unreadable.
const Json *arrayMember(const Json &root, const char *key, bool &clean) {
    // An absent or null array is no fault: it gives no rows and leaves `clean` as it was.
    const Json *value = member(root, key);
    if (value && !value->is_array()) {
        clean = false;
        return nullptr;
    }
    return value;
}

// The element as it stands two levels deep in the state file.
std::string elementText(const Json &element) {
    // dump(2) indents as if the element stood at the top level, so four more spaces go before the
    // first line and after each line break. JSON escapes line breaks within strings, so this
    // touches the layout only.
    const std::string flat = element.dump(2);
    std::string out;
    out.reserve(flat.size() + flat.size() / 8 + 4);
    out += "    ";
    for (const char c : flat) {
        out += c;
        if (c == '\n') out += "    ";
    }
    return out;
}

} // namespace

// The checks that refuse an operation all come before anything is built. A refusal does not touch
// `clean`; readStateFile lowers it when it gets no operation back.
std::optional<OutboxOp> readStateOp(const Json &o, bool &clean) {
    const Json *id = member(o, "id");
    const Json *target = member(o, "dive_id");
    if (!id || !id->is_string() || !target || !target->is_string()) return std::nullopt;
    const Json *payload = member(o, "payload");
    if (payload && !payload->is_object()) return std::nullopt;
    const Json *fileName = member(o, "file_name");
    if (fileName && !fileName->is_string()) return std::nullopt;

    OutboxOp op;
    op.id = json::text(*id);
    op.diveId = json::text(*target);
    op.payload = payload ? JsonBox(*payload) : JsonBox::emptyObject();
    if (fileName) op.fileName = json::text(*fileName);

    const Json *status = member(o, "status");
    // Only the exact text "failed" sets the failed status; anything else leaves the status a new
    // OutboxOp starts with.
    if (status && status->is_string() && json::text(*status) == QLatin1String("failed"))
        op.status = OutboxStatus::failed;
    if (const Json *error = member(o, "error")) {
        if (error->is_string())
            op.error = json::text(*error);
        else
            clean = false;
    }
    const Json *created = member(o, "created_at");
    std::optional<Instant> at = created && created->is_string()
                                    ? Instant::parseIso(created->get_ref<const std::string &>())
                                    : std::nullopt;
    if (created && !created->is_string()) clean = false;
    // A time that is missing or cannot be parsed becomes the present one, so the operation still
    // has a creation time.
    op.createdAt = at ? *at : Instant::fromMsecs(platform::clock().nowMs());

    // A kind this version does not know is kept, as a failure that is never sent, so a
    // write of a newer version is neither lost nor replayed as something else.
    const Json *kind = member(o, "kind");
    op.kind = kind && kind->is_string() ? outboxKindFromName(json::text(*kind)) : OutboxKind::unknown;
    // This has to come after the status and error were read, since it overrides both. The kind is
    // kept as raw JSON whatever its type.
    if (op.kind == OutboxKind::unknown) {
        op.unknownKind = kind ? JsonBox(*kind) : JsonBox();
        op.status = OutboxStatus::failed;
        op.error = QString::fromLatin1(unknownOperation);
    }
    return op;
}

Json stateOpJson(const OutboxOp &op) {
    Json j = Json::object();
    j["id"] = json::from(op.id);
    // An unknown kind goes out as the JSON it came in as, so reading and writing the file again
    // does not change it.
    j["kind"] = op.kind == OutboxKind::unknown ? op.unknownKind.get() : json::from(outboxKindName(op.kind));
    j["dive_id"] = json::from(op.diveId);
    j["payload"] = op.payload.get();
    j["file_name"] = json::orNull(op.fileName);
    j["status"] = json::from(outboxStatusName(op.status));
    j["error"] = json::orNull(op.error);
    j["created_at"] = json::from(op.createdAt.toUtc());
    return j;
}

// False leaves `into` in one of two states: untouched when the text is no JSON object, or holding
// everything that could be read when only parts were skipped.
bool readStateFile(const QByteArray &text, MemoryOfflineStore &into) {
    Json root;
    if (!parseJsonText(text, root, kJsonStoredMaxDepth) || !root.is_object()) return false;
    bool clean = true;

    if (const Json *dives = arrayMember(root, "dives", clean)) {
        for (const Json &row : *dives) {
            try {
                // Thrown as the error that fromJson's failures are caught as, so both ways of
                // being unreadable end in the one handler and the loop goes on with the next row.
                if (!row.is_object()) throw JsonReadError("not an object");
                into.upsertDiveNow(DiveListItem::fromJson(row));
            } catch (const JsonReadError &) {
                clean = false;
            }
        }
    }
    for (const char *key : {"sites", "buddies"}) {
        QList<JsonBox> rows;
        if (const Json *list = arrayMember(root, key, clean)) {
            for (const Json &row : *list) {
                if (row.is_object())
                    rows << JsonBox(row);
                else
                    clean = false;
            }
        }
        // The string_view makes this compare characters; two plain char pointers would compare
        // addresses.
        if (key == std::string_view("sites"))
            into.replaceSitesNow(rows);
        else
            into.replaceBuddiesNow(rows);
    }
    if (const Json *outbox = arrayMember(root, "outbox", clean)) {
        for (const Json &element : *outbox) {
            // Operations are handed over in file order, which has to stay the queue order because
            // writes are sent in it.
            std::optional<OutboxOp> op = element.is_object() ? readStateOp(element, clean) : std::nullopt;
            if (op)
                into.appendLoaded(std::move(*op));
            else
                clean = false;
        }
    }
    return clean;
}

// Moves the texts that are still valid from m_elements to `used`, which then becomes the new
// cache. If tags 7 and 8 were written last time and the entry tagged 8 now has tag 9, the text of
// 7 is reused, 9 is built, and 8 is dropped with the old map. This relies on a changed entry
// getting a new tag, and on tags being unique across all four sections, as they share one map.
QByteArray StateFileWriter::text(const MemoryOfflineStore &store) {
    std::unordered_map<quint64, std::string> used;
    used.reserve(m_elements.size() + 16);
    QByteArray out;
    out.reserve(m_lastSize + 4096);

    auto section = [&](const char *name, const auto &entries, const auto &toJson, bool last) {
        out += "  \"";
        out += name;
        out += "\": [";
        bool first = true;
        for (const auto &entry : entries) {
            auto cached = m_elements.find(entry.tag);
            std::string element;
            if (cached != m_elements.end())
                element = std::move(cached->second);
            else
                element = elementText(toJson(entry.value));
            // The separator goes before each element, so no comma trails the last one; an empty
            // section stays on one line as [].
            out += first ? "\n" : ",\n";
            out.append(element.data(), qsizetype(element.size()));
            used.emplace(entry.tag, std::move(element));
            first = false;
        }
        if (!first) out += "\n  ";
        out += last ? "]\n" : "],\n";
    };

    out += "{\n";
    try {
        section(
            "dives", store.taggedDives(), [](const DiveListItem &row) { return row.toJson(); }, false);
        section(
            "sites", store.taggedSites(), [](const JsonBox &row) { return row.get(); }, false);
        section(
            "buddies", store.taggedBuddies(), [](const JsonBox &row) { return row.get(); }, false);
        section(
            "outbox", store.taggedOutbox(),
            [](const std::shared_ptr<OutboxOp> &op) { return stateOpJson(*op); }, true);
    } catch (...) {
        // Some kept texts have moved into `used` already; start over next time.
        m_elements.clear();
        throw;
    }
    out += "}";
    m_elements = std::move(used);
    m_lastSize = out.size();
    return out;
}
