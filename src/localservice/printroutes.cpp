// Print preferences and print jobs: the preferences document kept per account, the two
// designs, and the job's snapshot built from the account's dives, sites, photos, buddies
// and signatures.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "groupswitches.h"
#include "libdc.h"
#include "router.h"
#include "service.h"
#include "store.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// The accepted design ids, used for the listing, for last_template and for template_id.
// putPrintPrefs names the same two again as overlay keys, so a new design has to be added there
// too.
const QStringList printTemplates{QStringLiteral("reef_folio"), QStringLiteral("night_ledger")};
constexpr int printProfilePoints = 120;
constexpr int printPhotosPerSite = 4;

Reply listPrintTemplates(Call &) {
    Json items = Json::array();
    for (const QString &id : printTemplates)
        items.push_back({{"id", id.toStdString()}, {"version", "1"}});
    return Reply::json(200, Json{{"items", items}});
}

Reply getPrintPrefs(Call &c) {
    const QVariant doc = c.service.store().value(QStringLiteral("SELECT doc FROM print_prefs WHERE user_id = ?"), {c.userId});
    // A 404 lets the client tell an account that saved nothing from one that saved an empty
    // document.
    if (doc.isNull()) return Reply::detail(404, QStringLiteral("No print preferences stored"));
    return Reply::json(200, Json::parse(doc.toString().toStdString(), nullptr, false));
}

// One overlay as stored: only objects of known keys with values of their kinds.
Json checkedOverlay(const Fields &overlay, const char *key) {
    // Null as a result means this design had no overlay, and the caller then leaves the key out.
    // An overlay given as {} stays an empty object, so the two remain distinct.
    const Json *value = overlay.optObject(key);
    if (!value) return nullptr;
    const Fields f(*value);
    Json out = Json::object();
    // Keys not named in these loops are dropped without an error. When optText yields nothing
    // although the key is there and not null, the value is refused rather than lost in silence.
    for (const char *name : {"accent", "cover_title", "cover_subtitle", "density", "paper_mode", "paper", "map_style",
                             "show_wordmark"})
        if (const auto text = f.optText(name, 200)) out[name] = text->toStdString();
        else if (f.has(name) && !f.isNull(name)) f.refuse(name, "must be a text");
    // The test is on whether a value was given, not on the value, so 0 photos is stored as 0. The
    // flags below work the same way, and a given false is kept.
    if (const auto photos = f.optInteger("photos", 0, 10)) out["photos"] = *photos;
    for (const char *name : {"show_toc", "show_stats", "show_coords", "include_price", "grid_on_cover"})
        if (const auto flag = f.optFlag(name)) out[name] = *flag;
    // A cover text sent as null has passed the loop above without being stored; here it is kept as
    // "". That preserves the difference between a title cleared on purpose and one not mentioned.
    for (const char *name : {"cover_title", "cover_subtitle"})
        if (!out.contains(name) && f.has(name)) out[name] = "";
    return out;
}

Reply putPrintPrefs(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    // The document is built anew from checked parts and replaces the stored one whole. A PUT that
    // leaves out a design's overlay therefore removes the one saved before, so the client has to
    // send everything it wants kept.
    Json doc = Json::object();
    // last_template is present in every stored document, as null when none was given.
    if (const auto last = f.optWord("last_template", printTemplates)) doc["last_template"] = last->toStdString();
    else doc["last_template"] = nullptr;
    Json overlay = Json::object();
    if (const Json *given = f.optObject("overlay")) {
        const Fields o(*given);
        for (const char *key : {"reef_folio", "night_ledger"}) {
            const Json checked = checkedOverlay(o, key);
            if (!checked.is_null()) overlay[key] = checked;
        }
    }
    doc["overlay"] = overlay;
    c.service.store().write([&] {
        // One row per account: the first PUT inserts and later ones overwrite, which needs user_id
        // to be unique in the table.
        c.service.store().exec(QStringLiteral("INSERT INTO print_prefs (user_id, doc, updated_at) VALUES (?, ?, ?)"
                                              " ON CONFLICT(user_id) DO UPDATE SET doc = excluded.doc,"
                                              " updated_at = excluded.updated_at"),
                               {c.userId, QString::fromStdString(doc.dump()), Service::now()});
    });
    // Answers with the checked document, not the request, so the client sees what was kept, as the
    // next GET will show it.
    return Reply::json(200, doc);
}

// A missing key, a null and a number sent as text all give no value, so callers can skip bad
// figures without a type error being thrown.
std::optional<double> numberIn(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// Returns null for a missing key, so that one is_null() test by the caller covers both absent and
// null.
Json copyIf(const Json &from, const char *key) {
    const auto it = from.find(key);
    return it == from.end() ? Json(nullptr) : *it;
}

// The defaults here are the same as those createPrintJob falls back on when the request leaves an
// option out; change them in both places.
struct JobChoice {
    bool includeDives = true;
    bool includeSites = true;
    bool includePrice = false;
    bool includeBuddyNames = true;
    bool includeShared = false;
    // Dives filed under a trip or category that is not printable go in only when asked for.
    bool includeNonprintable = false;
    qint64 photosPerDive = 2;
    // Unset means the caller made no choice, and the printable dives or all sites are taken. A
    // list that is set but empty selects nothing.
    std::optional<QStringList> diveIds;
    std::optional<QStringList> siteIds;
};

// The photos of an entity that are images and stored, in their order.
QStringList photoIds(Store &db, const char *entity, const QString &id, qint64 limit) {
    QStringList out;
    // SQLite reads a negative LIMIT as no limit, so without this return a negative number would
    // fetch every photo. Zero saves the query.
    if (limit <= 0) return out;
    for (const Row &r :
         db.rows(QStringLiteral("SELECT m.id FROM media_links l JOIN media m ON m.id = l.media_id"
                                " WHERE l.entity_type = ? AND l.entity_id = ? AND m.state = 'stored'"
                                " AND m.content_type LIKE 'image/%' ORDER BY l.sort_order, l.created_at"
                                " LIMIT ?"),
                 {QString::fromLatin1(entity), id, limit}))
        out << r[0].toString();
    return out;
}

// The snapshot carries references and no image data; the reader fetches each photo by its id. The
// order of the ids is kept.
Json photoRefs(const QStringList &ids) {
    Json out = Json::array();
    for (const QString &id : ids)
        out.push_back({{"media_id", id.toStdString()}, {"variant", "card"}});
    return out;
}

// The statement must select the scientific, English and Dutch names in that order, since the
// columns are read by position. A missing common name leaves its key out.
Json sightingsOf(Store &db, const QString &sql, const QVariantList &binds) {
    Json out = Json::array();
    for (const Row &r : db.rows(sql, binds)) {
        Json s = {{"scientific_name", r[0].toString().toStdString()}};
        if (!r[1].isNull()) s["vernacular_en"] = r[1].toString().toStdString();
        if (!r[2].isNull()) s["vernacular_nl"] = r[2].toString().toStdString();
        out.push_back(s);
    }
    return out;
}

// Turns one row from diveRows into the form a print design reads. The row must have id and
// started_at, which are read without a check. Most other figures are copied only when present,
// while cylinders, party, spark, spark_events, photos and sightings are lists that are there even
// when empty.
Json printDive(Store &db, const Json &row, const QHash<QString, Row> &sites, const JobChoice &choice) {
    const QString id = QString::fromStdString(row["id"].get<std::string>());
    Json d = {{"id", row["id"]}, {"started_at", row["started_at"]}, {"log_level", row.value("log_level", Json("basic"))}};
    // Nulls are not copied, so a key's presence means it has a value. The totals in createPrintJob
    // lean on this when they test with contains().
    for (const char *key : {"number", "duration_s", "max_depth_m", "mean_depth_m", "site_id", "site_name", "site_country_code",
                            "site_latitude", "site_longitude", "rating", "notes", "air_temp_c", "water_temp_c",
                            "visibility_hor_m", "operator_name", "surface_interval_s", "stop_time_s", "suit",
                            "category_name", "trip_name"})
        if (const Json v = copyIf(row, key); !v.is_null()) d[key] = v;
    if (choice.includePrice)
        for (const char *key : {"price_amount", "price_currency"})
            if (const Json v = copyIf(row, key); !v.is_null()) d[key] = v;
    // Stored in millilitres a minute and printed in litres: 15000 becomes 15.0.
    if (const auto sac = numberIn(row, "sac_ml_min")) d["sac_l_min"] = *sac / 1000.0;
    d["coords_precise"] = row.contains("site_latitude") && row.contains("site_longitude");
    // The region comes from the account's own sites. A dive at a site outside that table keeps the
    // site fields of its row but gets no region.
    if (row.contains("site_id") && row["site_id"].is_string()) {
        const auto site = sites.constFind(QString::fromStdString(row["site_id"].get<std::string>()));
        if (site != sites.constEnd() && !(*site)[2].isNull()) d["site_region"] = (*site)[2].toString().toStdString();
    }
    Json cylinders = Json::array();
    if (const auto it = row.find("cylinders"); it != row.end() && it->is_array())
        for (const Json &c : *it) {
            if (!c.is_object()) continue;
            Json out = Json::object();
            for (const char *key : {"position", "size_l", "start_bar", "end_bar", "work_pressure_bar", "material", "description"})
                if (const Json v = copyIf(c, key); !v.is_null()) out[key] = v;
            // A value above 1 is taken as a percentage: 32 becomes 0.32, while 0.32 stays as it
            // is. Exactly 1.0 counts as a fraction, so pure oxygen stored as 1.0 is not divided.
            if (const auto mix = c.find("gasmix"); mix != c.end() && mix->is_object()) {
                // Fractions, whichever way the dive stored them.
                for (const char *key : {"o2", "he"})
                    if (auto v = numberIn(*mix, key)) out[key] = *v > 1.0 ? *v / 100.0 : *v;
            }
            cylinders.push_back(out);
        }
    d["cylinders"] = cylinders;
    Json party = Json::array();
    // Without buddy names the party stays an empty list, so not even the number of companions
    // shows.
    if (choice.includeBuddyNames)
        if (const auto it = row.find("party"); it != row.end() && it->is_array())
            for (const Json &m : *it)
                party.push_back({{"role", m.value("role", Json("buddy"))},
                                 {"name", m.value("name", Json("")).is_string() ? m["name"] : Json("")},
                                 {"validated", m.value("validation_status", Json("")) == "confirmed"}});
    d["party"] = party;
    Json spark = Json::array();
    Json events = Json::array();
    // Only the profile with the lowest position is drawn when a dive has several. A dive without
    // one keeps spark and spark_events empty.
    if (const auto profile = db.row(QStringLiteral("SELECT points, events FROM dive_profiles WHERE dive_id = ?"
                                                   " ORDER BY position LIMIT 1"),
                                    {id})) {
        // Thinned to keep the snapshot small, with printProfilePoints as the target. Points
        // lacking a numeric t or d are dropped, and t is cut to a whole number, so 12.7 becomes
        // 12.
        const Json points = thinPoints(Json::parse((*profile)[0].toString().toStdString(), nullptr, false), printProfilePoints);
        if (points.is_array())
            for (const Json &p : points)
                if (p.is_object() && numberIn(p, "t") && numberIn(p, "d"))
                    spark.push_back({{"t", qint64(*numberIn(p, "t"))}, {"d", *numberIn(p, "d")}});
        const Json given = Json::parse((*profile)[1].toString().toStdString(), nullptr, false);
        if (given.is_array())
            for (const Json &e : given) {
                if (!e.is_object()) continue;
                // The time may stand under "t" or "time_s", and "t" wins if both are numbers. The
                // test is on presence, so an event at 0 is kept; one without a time or with a type
                // that is no text is left out.
                const auto t = numberIn(e, "t") ? numberIn(e, "t") : numberIn(e, "time_s");
                const Json type = e.value("type", Json(""));
                if (t && type.is_string()) events.push_back({{"t", qint64(*t)}, {"type", type}});
            }
    }
    d["spark"] = spark;
    d["spark_events"] = events;
    d["photos"] = photoRefs(photoIds(db, "dive", id, choice.photosPerDive));
    d["sightings"] = sightingsOf(db,
                                 QStringLiteral("SELECT t.scientific_name, t.vernacular_en, t.vernacular_nl FROM dive_sightings s"
                                                " JOIN taxa t ON t.id = s.taxon_id WHERE s.dive_id = ? ORDER BY s.created_at"),
                                 {id});
    // Holds because createPrintJob picks the ids from the caller's own dives alone.
    d["owner_is_viewer"] = true;
    return d;
}

// Builds the whole job in one pass and returns it: it reads the choices, loads the sites, picks
// and converts the dives, builds the site pages and adds up the totals. The order matters, since
// printDive looks up regions in the sites, the site pages may follow from the dives, and the
// totals need both. The function stores no job, so job_id is a fresh id on every call.
Reply createPrintJob(Call &c) {
    const Json body = c.body();
    const Fields f(body);
    Store &db = c.service.store();
    JobChoice choice;
    const QString templateId = f.optWord("template_id", printTemplates).value_or(QStringLiteral("reef_folio"));
    choice.includeDives = f.optFlag("include_dives").value_or(true);
    choice.includeSites = f.optFlag("include_sites").value_or(true);
    choice.includePrice = f.optFlag("include_price").value_or(false);
    choice.includeBuddyNames = f.optFlag("include_buddy_names").value_or(true);
    choice.includeShared = f.optFlag("include_shared").value_or(false);
    choice.photosPerDive = f.optInteger("photos_per_dive", 0, 10).value_or(2);
    f.optInteger("photos_per_site", 0, 10);
    f.optInteger("profile_points", 0, 1000);
    choice.includeNonprintable = f.optFlag("include_nonprintable_categories").value_or(false);
    f.optFlag("include_buddy_photos");
    choice.diveIds = f.optTextList("dive_ids", 5000);
    choice.siteIds = f.optTextList("site_ids", 5000);
    const QString paper = f.optWord("paper", {QStringLiteral("a4"), QStringLiteral("letter")}).value_or(QStringLiteral("a4"));
    const QString locale =
        f.optWord("locale", {QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                             QStringLiteral("es")})
            .value_or(QStringLiteral("en"));

    // The sites of the account, for regions, names and the site pages.
    QHash<QString, Row> sites;
    // A QHash has no order of its own, so the ids are kept here as well, sorted by name as the
    // query returns them.
    QStringList siteOrder;
    for (const Row &r : db.rows(QStringLiteral("SELECT id, name, region, country_code, water_type, altitude_class,"
                                               " latitude, longitude FROM sites WHERE user_id = ? ORDER BY name, id"),
                                {c.userId})) {
        sites.insert(r[0].toString(), r);
        siteOrder << r[0].toString();
    }

    // The account's dives the job may hold, in logbook order.
    const QString printableHere = choice.includeNonprintable
                                      ? QStringLiteral("1")
                                      : switchOnFor(GroupSwitch::printable, QStringLiteral("f.trip_id"),
                                                    QStringLiteral("f.category_id"));
    QStringList diveIds;
    if (choice.includeDives) {
        QStringList own;
        // The %1 becomes either "1", which lets every dive through, or the printable condition.
        // That condition refers to trip and category through the alias f, so both queries that use
        // it must call dive_figures f.
        for (const Row &r :
             db.rows(QStringLiteral("SELECT f.dive_id FROM dive_figures f WHERE f.user_id = ? AND %1"
                                    " ORDER BY f.started_at, f.dive_id")
                         .arg(printableHere),
                     {c.userId}))
            own << r[0].toString();
        // Asked-for ids that are not the caller's, or not printable under the present choice, are
        // left out without an error. The request's order is kept and repeats are dropped: with own
        // dives a and b, the list b, x, b, a gives b, a. The set only makes the lookup quick.
        if (choice.diveIds) {
            const QSet<QString> known(own.cbegin(), own.cend());
            for (const QString &id : *choice.diveIds)
                if (known.contains(id) && !diveIds.contains(id)) diveIds << id;
        } else {
            diveIds = own;
        }
    }
    Json dives = Json::array();
    if (!diveIds.isEmpty()) {
        const Json rows = diveRows(c.service, c.userId, diveIds, true, &c.request);
        // Entries that are not objects are skipped, so the dive count in the totals is taken from
        // this list and not from the ids.
        for (const Json &row : rows)
            if (row.is_object()) dives.push_back(printDive(db, row, sites, choice));
    }

    QStringList siteIds;
    // Chosen sites come first, then the sites of chosen dives, then all sites by name, those
    // without dives included. With dive_ids given but include_dives false, the dive list is empty
    // and so no site pages follow.
    if (choice.includeSites) {
        if (choice.siteIds) {
            for (const QString &id : *choice.siteIds)
                if (sites.contains(id) && !siteIds.contains(id)) siteIds << id;
        } else if (choice.diveIds) {
            // Chosen dives without chosen sites: the sites those dives were made at.
            for (const Json &d : dives)
                if (d.contains("site_id") && d["site_id"].is_string()) {
                    const QString id = QString::fromStdString(d["site_id"].get<std::string>());
                    if (sites.contains(id) && !siteIds.contains(id)) siteIds << id;
                }
        } else {
            siteIds = siteOrder;
        }
    }
    Json siteList = Json::array();
    for (const QString &id : siteIds) {
        // operator[] would insert an empty row for an unknown id. Each id in siteIds has been
        // checked against this hash or was listed along with it, so that does not happen; keep the
        // check when adding another source of ids.
        const Row &r = sites[id];
        Json s = {{"id", id.toStdString()}, {"name", r[1].toString().toStdString()}};
        if (!r[3].isNull()) s["country_code"] = r[3].toString().toStdString();
        if (!r[2].isNull()) s["region"] = r[2].toString().toStdString();
        if (!r[4].isNull()) s["water_type"] = r[4].toString().toStdString();
        if (!r[5].isNull()) s["altitude_class"] = r[5].toString().toStdString();
        // Both coordinates are needed; a site with only one is treated as having no position.
        const bool precise = !r[6].isNull() && !r[7].isNull();
        s["coords_precise"] = precise;
        if (precise) {
            s["latitude"] = r[6].toDouble();
            s["longitude"] = r[7].toDouble();
        }
        // Minus one stands for no depth known, so that a real depth of 0 is still written out
        // below.
        double deepest = -1;
        // Looks at all the caller's printable dives here, whatever dive_ids or include_dives say.
        // A job with one chosen dive at a site with five printable ones still reports a count of 5
        // and the depth and numbers of all five.
        const QList<Row> atSite =
            db.rows(QStringLiteral("SELECT f.started_at, f.dive_id, f.max_depth_m FROM dive_figures f"
                                   " WHERE f.user_id = ? AND f.site_id = ? AND %1"
                                   " ORDER BY f.started_at, f.dive_id")
                        .arg(printableHere),
                    {c.userId, id});
        QList<QPair<qint64, QString>> places;
        for (const Row &d : atSite) {
            places.append({d[0].toLongLong(), d[1].toString()});
            if (!d[2].isNull()) deepest = std::max(deepest, d[2].toDouble());
        }
        // The numbers come back keyed by dive and are listed in order of start time. A dive
        // missing from the answer would appear as 0.
        const QHash<QString, qint64> numberOf = diveNumbers(c.service, c.userId, places);
        Json numbers = Json::array();
        for (const auto &[start, dive] : std::as_const(places))
            numbers.push_back(numberOf.value(dive));
        s["own_printable_dive_count"] = qint64(atSite.size());
        if (deepest >= 0) s["depth_max_m"] = deepest;
        s["dive_numbers"] = numbers;
        s["photos"] = photoRefs(photoIds(db, "site", id, printPhotosPerSite));
        // DISTINCT lists a species once, however many dives at this site recorded it.
        s["logged_life"] = sightingsOf(
            db,
            QStringLiteral("SELECT DISTINCT t.scientific_name, t.vernacular_en, t.vernacular_nl FROM dive_sightings x"
                           " JOIN dives d ON d.id = x.dive_id JOIN taxa t ON t.id = x.taxon_id"
                           " WHERE d.user_id = ? AND d.site_id = ? ORDER BY t.scientific_name"),
            {c.userId, id});
        siteList.push_back(s);
    }

    // The totals of what the job holds.
    QSet<QString> placeIds(siteIds.cbegin(), siteIds.cend());
    QSet<QString> countries;
    qint64 seconds = 0;
    std::optional<double> deepest;
    // Adds the dives' places to those of the site pages, with sets so that nothing counts twice:
    // pages for A and B with dives at B and C make 3 sites.
    for (const Json &d : dives) {
        if (d.contains("site_id") && d["site_id"].is_string()) placeIds.insert(QString::fromStdString(d["site_id"].get<std::string>()));
        if (d.contains("site_country_code") && d["site_country_code"].is_string())
            countries.insert(QString::fromStdString(d["site_country_code"].get<std::string>()));
        if (d.contains("duration_s") && d["duration_s"].is_number()) seconds += d["duration_s"].get<qint64>();
        // Stays unset until some dive has a depth, and max_depth_m is then left out instead of
        // being reported as 0.
        if (const auto depth = numberIn(d, "max_depth_m")) deepest = std::max(deepest.value_or(0.0), *depth);
    }
    // A country counts for having a site page in the job, even if none of the printed dives was
    // made there.
    for (const Json &s : siteList)
        if (s.contains("country_code")) countries.insert(QString::fromStdString(s["country_code"].get<std::string>()));
    Json stats = {{"dive_count", qint64(dives.size())},
                  {"site_count", qint64(placeIds.size())},
                  {"country_count", qint64(countries.size())},
                  {"total_duration_s", seconds}};
    if (deepest) stats["max_depth_m"] = *deepest;

    // Follows the order of personName but stops before the e-mail address: an account without any
    // name gets no display_name, so its address does not end up in print.
    const auto me = db.row(QStringLiteral("SELECT COALESCE(NULLIF(TRIM(display_name), ''),"
                                          " NULLIF(TRIM(COALESCE(first_name, '') || ' ' || COALESCE(last_name, '')), ''))"
                                          " FROM users WHERE id = ?"),
                           {c.userId});
    Json diver = {{"units", "metric"}, {"temp_scale", "c"}};
    if (me && !(*me)[0].isNull()) diver["display_name"] = (*me)[0].toString().toStdString();
    const Json snapshot = {{"job_id", newId().toStdString()},
                           {"generated_at", instantJson(Service::now())},
                           {"template_id", templateId.toStdString()},
                           {"template_version", "1"},
                           {"locale", locale.toStdString()},
                           {"paper", paper.toStdString()},
                           {"field_mode", "standard"},
                           {"include_shared", choice.includeShared},
                           {"diver", diver},
                           {"stats", stats},
                           {"dives", dives},
                           {"sites", siteList}};
    return Reply::json(201, snapshot);
}

} // namespace

// Reading and saving the preferences share one path and differ by method. The designs and the job
// have paths of their own.
void addPrintRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/print-templates"), listPrintTemplates);
    r.add("GET", QStringLiteral("/me/print-prefs"), getPrintPrefs);
    r.add("PUT", QStringLiteral("/me/print-prefs"), putPrintPrefs);
    r.add("POST", QStringLiteral("/me/print-jobs"), createPrintJob);
}

} // namespace localservice
