// Imports of dive-computer dumps ("pelarvinde.libdc/1"): the preview with matches
// against the logbook, the import of the picked dives, and the list of computers.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "libdc.h"
#include "milestones.h"
#include "multipart.h"
#include "router.h"
#include "service.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

const RouteOptions importForm{true, 32 * 1024 * 1024};

// A parsed upload form. Without `select` every dive in the dump is meant; an empty list, by
// contrast, picks none.
struct Upload {
    QString kind;
    Dump dump;
    std::optional<Json> select;
};

// Both upload routes start here, so they accept and refuse the same forms. It returns only a fully
// checked upload: a body that is no form throws 400, and a missing file, another format or a bad
// pick throws 422 before anything is written.
Upload readUpload(const Call &c) {
    const auto parts = parseMultipart(c.request.body, c.request.header("content-type"));
    if (!parts) throw HttpError(400, QStringLiteral("The body must be a multipart form"));
    const FormPart *kind = findPart(*parts, QStringLiteral("kind"));
    const FormPart *file = findPart(*parts, QStringLiteral("file"));
    if (!file || file->data.isEmpty()) throw HttpError(422, QStringLiteral("\"file\" is required"));
    Upload u;
    u.kind = kind ? QString::fromUtf8(kind->data).trimmed() : QString();
    requireJsonDepth(file->data);
    auto dump = readDump(file->data);
    // Logbooks of other programs are not read here.
    if (!dump)
        throw HttpError(422,
                        QStringLiteral("Only dumps in the format pelarvinde.libdc/1 can be imported here"));
    u.dump = std::move(*dump);
    if (const FormPart *select = findPart(*parts, QStringLiteral("select"))) {
        requireJsonDepth(select->data);
        // With exceptions off, malformed JSON gives a discarded value, which is no array and so
        // ends in the 422 below.
        Json picks = Json::parse(select->data.constBegin(), select->data.constEnd(), nullptr, false);
        if (!picks.is_array()) throw HttpError(422, QStringLiteral("\"select\" must be a JSON list"));
        for (const Json &p : picks) {
            // The object test comes first because value() throws on anything else. A missing index
            // reads as null and is refused, as is 1.0, which is not an integer.
            if (!p.is_object() || !p.value("index", Json()).is_number_integer())
                throw HttpError(422, QStringLiteral("\"select\" holds picks with an integer index"));
            const qint64 index = p["index"].get<qint64>();
            // With three dives only 0 to 2 pass. The import relies on this when it narrows the
            // index to int and uses it unchecked.
            if (index < 0 || index >= u.dump.dives.size())
                throw HttpError(422, QStringLiteral("\"select\" names a dive the file does not hold"));
        }
        u.select = picks;
    }
    return u;
}

// How a dump's dive relates to the logbook: "none", "identical" or "likely". `diveId` is filled
// for the last two only.
struct Match {
    QString kind = QStringLiteral("none");
    QString diveId;
};

// Tries the narrow test before the overlap test, since a near-equal dive would usually overlap too
// and then be reported as merely likely. A dive without a start time matches nothing.
Match matchOf(Service &s, const QString &userId, const DumpDive &d) {
    if (!d.startedAt) return {};
    // Start and duration must both be close: a stored 1800 s dive fits one of 1850 s from the
    // dump, but not one of 1861 s. A stored dive without a duration counts as 0 s.
    if (const auto r = s.store().row(
            QStringLiteral("SELECT id FROM dives WHERE user_id = ? AND ABS(started_at - ?) <= 60000"
                           " AND ABS(COALESCE(duration_s, 0) - ?) <= 60 LIMIT 1"),
            {userId, *d.startedAt, d.durationS}))
        return {QStringLiteral("identical"), (*r)[0].toString()};
    if (const auto other = overlappingDive(s, userId, *d.startedAt, d.durationS, QString()))
        return {QStringLiteral("likely"), *other};
    return {};
}

// One preview entry. The dive must have a start time, which is dereferenced here unchecked;
// preview() filters out those without one.
Json candidate(Service &s, const QString &userId, const Dump &dump, int index) {
    const DumpDive &d = dump.dives[index];
    Json out = {{"index", index},
                {"started_at", instantJson(*d.startedAt)},
                {"duration_s", d.durationS},
                {"max_depth_m", d.maxDepthM},
                {"mean_depth_m", d.meanDepthM},
                {"sample_count", d.points->size()},
                {"has_events", !d.events->empty()}};
    // Values the dump lacks are left out of the entry rather than sent as null.
    if (d.stopTimeS) out["stop_time_s"] = *d.stopTimeS;
    if (dump.model) out["computer_model"] = dump.model->toStdString();
    if (dump.serial) out["computer_serial"] = dump.serial->toStdString();
    Json cylinders = Json::array();
    for (const auto &[start, end] : d.cylinders)
        cylinders.push_back({{"start_bar", start}, {"end_bar", end}});
    out["cylinders"] = cylinders;
    const Match m = matchOf(s, userId, d);
    out["match"] = m.kind.toStdString();
    if (!m.diveId.isEmpty()) out["existing_dive_id"] = m.diveId.toStdString();
    return out;
}

// Keeps nothing for a later import, which takes the file again and repeats the matching.
Reply preview(Call &c) {
    const Upload u = readUpload(c);
    Json out = Json::array();
    // The index is the dive's place in the file, not in the answer: if the second of three dives
    // has no start time, the entries carry 0 and 2, and those are the numbers `select` expects.
    for (int i = 0; i < int(u.dump.dives.size()); ++i)
        if (u.dump.dives[i].startedAt) out.push_back(candidate(c.service, c.userId, u.dump, i));
    return Reply::json(200, out);
}

// The dive document made from the dump's values, used both for a new dive and to overwrite a
// matched one. The start time is not in it; callers store that in its own column.
Json diveDoc(const Dump &dump, const DumpDive &d) {
    Json doc = {{"duration_s", d.durationS},
                {"max_depth_m", std::min(d.maxDepthM, 400.0)},
                {"mean_depth_m", std::min(d.meanDepthM, 400.0)},
                {"log_level", "basic"},
                {"visibility", "private"}};
    if (d.stopTimeS) doc["stop_time_s"] = *d.stopTimeS;
    Json computer = {{"source", "libdivecomputer"}, {"vendor", nullptr}, {"sample_count", d.points->size()}};
    if (dump.model) computer["model"] = dump.model->toStdString();
    if (dump.serial) computer["serial"] = dump.serial->toStdString();
    doc["computers"] = Json::array({computer});
    Json cylinders = Json::array();
    int position = 0;
    for (const auto &[start, end] : d.cylinders)
        cylinders.push_back({{"position", position++},
                             {"use", "oc_gas"},
                             {"start_bar", start},
                             {"end_bar", end},
                             {"gasmix", {{"o2", 0.21}, {"he", 0}}}});
    // Left out when empty, so overwriting with a dump that has no cylinders keeps those already in
    // the logbook.
    if (!cylinders.empty()) doc["cylinders"] = cylinders;
    return doc;
}

Reply import(Call &c) {
    const Upload u = readUpload(c);
    QList<QPair<int, bool>> picks;
    if (u.select) {
        // Only a JSON true asks for overwriting; 1 or "true" does not.
        for (const Json &p : *u.select)
            picks.append({int(p["index"].get<qint64>()), p.value("overwrite", Json(false)) == true});
    } else {
        // Without a selection nothing is overwritten, so dives that match the logbook are skipped.
        for (int i = 0; i < int(u.dump.dives.size()); ++i)
            picks.append({i, false});
    }
    Service &s = c.service;
    Store &db = s.store();
    qint64 created = 0;
    qint64 skipped = 0;
    const QString job = newId();
    db.write([&] {
        QSet<int> seen;
        for (const auto &[index, overwrite] : picks) {
            const DumpDive &d = u.dump.dives[index];
            // A repeated index counts as skipped, even if its first pick was itself skipped. Picks
            // 2, 2 and 5, where 5 has no start time and 2 is new, give one created and two
            // skipped.
            if (seen.contains(index) || !d.startedAt) {
                ++skipped;
                continue;
            }
            seen.insert(index);
            // Looked up afresh, as the logbook may have changed since a preview. A pick marked to
            // overwrite that matches nothing is simply inserted.
            const Match m = matchOf(s, c.userId, d);
            QString id;
            if (m.kind != QLatin1String("none")) {
                if (!overwrite) {
                    ++skipped;
                    continue;
                }
                // The dive it matches takes the computer's values; the rest of it stays.
                id = m.diveId;
                const auto r = db.row(QStringLiteral("SELECT doc FROM dives WHERE id = ?"), {id});
                Json doc = Json::parse((*r)[0].toString().toStdString(), nullptr, false);
                // Named: a range over a temporary's items() would outlive the temporary.
                const Json computer = diveDoc(u.dump, d);
                // Each top-level key is replaced whole, so `computers` becomes the single entry
                // from this dump. The two excluded keys hold defaults for new dives; copying them
                // would, for one, turn a shared dive private.
                for (const auto &[key, value] : computer.items())
                    if (key != "log_level" && key != "visibility") doc[key] = value;
                // The start and duration columns change together with the document, because later
                // matching reads the columns and not the document.
                db.exec(QStringLiteral("UPDATE dives SET started_at = ?, duration_s = ?, doc = ?, updated_at "
                                       "= ? WHERE id = ?"),
                        {*d.startedAt, d.durationS, QString::fromStdString(doc.dump()), Service::now(), id});
            } else {
                id = newId();
                insertDive(s, c.userId, id, *d.startedAt, diveDoc(u.dump, d));
            }
            // Runs for new and overwritten dives alike, once `id` names an existing row.
            storeDiveProfile(s, id, u.dump.serial, u.dump.model, *d.points, *d.events);
            // Overwritten dives are counted as created too.
            ++created;
        }
        const Json stats = {{"dives_created", created},
                            {"dives_skipped", skipped},
                            {"dives_review", 0},
                            {"dives_storage_full", 0},
                            {"storage_full", false}};
        // The values go in by position, so their order must follow the table's columns.
        db.exec(QStringLiteral("INSERT INTO import_jobs VALUES (?, ?, ?, 'done', ?, ?)"),
                {job, c.userId, u.kind.isEmpty() ? QStringLiteral("libdivecomputer") : u.kind,
                 QString::fromStdString(stats.dump()), Service::now()});
    });
    // Built after the write has returned, so the unlocks are worked out with the imported dives in
    // place.
    return Reply::json(201, withUnlocks(c.service, c.userId, Json{{"id", job.toStdString()},
                                 {"kind", u.kind.toStdString()},
                                 {"status", "done"},
                                 {"error", nullptr},
                                 {"stats",
                                  {{"dives_created", created},
                                   {"dives_skipped", skipped},
                                   {"dives_review", 0},
                                   {"dives_storage_full", 0},
                                   {"storage_full", false}}}}));
}

// A fixed list, built on the first call. Neither the preview nor the import consults it, so adding
// a model here does not change what can be imported.
Reply computers(Call &) {
    static const Json vendors = Json::array({
        {{"id", "shearwater"},
         {"label", "Shearwater"},
         {"models", {"Perdix", "Perdix 2", "Peregrine", "Teric", "Petrel 3"}}},
        {{"id", "suunto"},
         {"label", "Suunto"},
         {"models", {"D5", "Eon Core", "Eon Steel", "Zoop Novo", "Vyper Novo"}}},
        {{"id", "garmin"}, {"label", "Garmin"}, {"models", {"Descent Mk2", "Descent Mk3", "Descent G1"}}},
        {{"id", "mares"}, {"label", "Mares"}, {"models", {"Puck Pro", "Quad", "Smart", "Genius"}}},
        {{"id", "uwatec"},
         {"label", "Scubapro / Uwatec"},
         {"models", {"G2", "Aladin Sport", "Galileo Luna", "Smart Z"}}},
        {{"id", "oceanic"}, {"label", "Oceanic"}, {"models", {"Geo 4.0", "Veo 4.0", "Pro Plus 4"}}},
    });
    return Reply::json(200, vendors);
}

} // namespace

void addImportRoutes(Router &r) {
    r.add("POST", QStringLiteral("/imports/preview"), preview, importForm);
    r.add("POST", QStringLiteral("/imports"), import, importForm);
    r.add("GET", QStringLiteral("/imports/computers"), computers);
}

void addClientRoutes(Router &r) {
    // No other build of the desktop client is offered here.
    r.add(
        "GET", QStringLiteral("/client/update"),
        [](Call &c) {
            // The caller's own version comes back as the latest one; without a `version` in the
            // query it is empty.
            return Reply::json(
                200, Json{{"update", "none"},
                          {"latest_version", c.request.queryValue(QStringLiteral("version")).toStdString()},
                          {"download_url", ""},
                          {"notes", ""}});
        },
        RouteOptions{false, 1024});
}

} // namespace localservice
