// The account's equipment: the items with their own fields, and kit sets, named groups of
// items that the dive editor applies at once.
#include "accounts.h"
#include "dives.h"
#include "fields.h"
#include "notices.h"
#include "router.h"
#include "service.h"
#include "servicenotices.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <limits>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Keys the service works out itself; a body cannot set them.
const char *const derivedItemKeys[] = {"id",
                                       "media",
                                       "dive_count",
                                       "dives_since_service",
                                       "dives_until_service",
                                       "next_service_on",
                                       "service_due",
                                       "service_due_reason",
                                       "service_log_count"};

// An item's document: the written keys, checked for form. Values are texts, numbers,
// flags, null, or one level of object (a gas mix).
Json itemDoc(const Json &body) {
    // The name is read on its own and stored trimmed. The loop below skips that key, so the raw
    // value from the body cannot overwrite the trimmed one.
    const Fields f(body);
    Json doc = Json::object();
    doc["name"] = f.text("name", 200).trimmed().toStdString();
    // The limit counts every key in the body, including those dropped further down: 80 pass, 81
    // are refused.
    if (body.size() > 80) throw HttpError(422, QStringLiteral("Too many fields"));
    for (auto it = body.begin(); it != body.end(); ++it) {
        const std::string &key = it.key();
        // A key longer than 64 bytes is dropped without an error, unlike a value that is too long,
        // which refuses the whole request.
        if (key == "name" || key.size() > 64) continue;
        bool derived = false;
        for (const char *d : derivedItemKeys)
            derived = derived || key == d;
        // Derived keys are skipped rather than refused, so a client can send back an item just as
        // itemJson gave it. The skip has to come before the form checks: "media" is a list and
        // would otherwise end in a 422.
        if (derived) continue;
        const Json &v = it.value();
        // The size is in UTF-8 bytes, not characters, so a text of accented letters reaches 4000
        // sooner than its length suggests.
        if (v.is_string() && v.get_ref<const std::string &>().size() > 4000)
            throw HttpError(422, QStringLiteral("\"%1\" is too long").arg(QString::fromStdString(key)));
        // One level means that {"o2": 32, "he": 0} passes, while an object or a list inside the
        // object is refused.
        if (v.is_object()) {
            for (const auto &inner : v.items())
                if (inner.value().is_structured())
                    throw HttpError(
                        422, QStringLiteral("\"%1\" must be a flat object").arg(QString::fromStdString(key)));
        } else if (v.is_array()) {
            throw HttpError(422,
                            QStringLiteral("\"%1\" must not be a list").arg(QString::fromStdString(key)));
        }
        // A null is not stored, so in the document a cleared field and a field never sent look the
        // same.
        if (v.is_null()) continue;
        doc[key] = v;
    }
    return doc;
}

// Reads a day from the first ten characters, so "2024-05-01T10:00:00Z" gives 2024-05-01. A missing
// key, a value that is not text or an unreadable day gives an invalid QDate, which callers must
// test with isValid().
QDate dayOf(const Json &doc, const char *key) {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return {};
    return QDate::fromString(QString::fromStdString(it->get<std::string>()).left(10), Qt::ISODate);
}

// The next service from the interval and the last service (the newest log entry, or the
// item's own date): the date, the dives left, and whether and why it is due now. Gives the
// day counted from.
QDate addServiceFigures(Service &s, const QString &userId, const QString &id, Json &out) {
    // The item's own fields must already be in "out", since the dates and intervals are read from
    // there and the results are written back into the same object.
    QDate last = dayOf(out, "serviced_on");
    // MAX compares texts, which works because createServiceLog stores days as yyyy-MM-dd, where
    // text order is date order. With no log entries it gives NULL, which becomes an invalid date
    // here.
    const QDate logged = QDate::fromString(
        s.store()
            .value(QStringLiteral("SELECT MAX(serviced_on) FROM equipment_service_log WHERE equipment_id = ?"),
                   {id})
            .toString(),
        Qt::ISODate);
    // The later of the two days wins: with 2024-01-10 on the item and 2024-06-01 in the log,
    // counting starts at 2024-06-01.
    if (logged.isValid() && (!last.isValid() || logged > last)) last = logged;
    // The purchase day stands in only when no service is known at all, so a new item's first
    // interval runs from the day it was bought.
    if (!last.isValid()) last = dayOf(out, "purchased_on");
    // Starts are kept in milliseconds; a day without a service counts every dive.
    const qint64 since =
        s.store()
            .value(QStringLiteral("SELECT COUNT(*) FROM dive_equipment WHERE user_id = ? AND equipment_id = ?"
                                  " AND started_at >= ?"),
                   {userId, id,
                    last.isValid() ? last.startOfDay(QTimeZone::utc()).toMSecsSinceEpoch()
                                   : std::numeric_limits<qint64>::min()})
            .toLongLong();
    out["dives_since_service"] = since;
    // Read before anything is added: a member added to the object moves the others.
    const auto wholeOf = [&out](const char *key) -> std::optional<qint64> {
        // Only a JSON integer counts as an interval. 12 is taken, while 12.0 or "12" is treated as
        // if no interval were set. The value is returned as a copy, so no iterator into "out"
        // outlives the call.
        const auto it = out.find(key);
        if (it == out.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<qint64>();
    };
    const std::optional<qint64> months = wholeOf("service_every_months");
    const std::optional<qint64> dives = wholeOf("service_every_dives");
    // Today is taken in UTC, like the start of day used for counting dives above.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    bool due = false;
    std::string reason;
    // Without a day to count from, no date can be worked out, so next_service_on stays absent and
    // the item cannot be due by date.
    if (months && last.isValid()) {
        // addMonths falls back to the last day of a shorter month: 2024-01-31 plus one month is
        // 2024-02-29. The item is due on that day itself, not the day after.
        const QDate next = last.addMonths(int(*months));
        out["next_service_on"] = next.toString(Qt::ISODate).toStdString();
        if (next <= today) {
            due = true;
            reason = "date";
        }
    }
    if (dives) {
        // With an interval of 100 dives, 60 dives since the service leave 40. At 130 the
        // difference is -30, which is held at 0 and makes the item due. If the date has already
        // made it due, the reason stays "date".
        const qint64 left = std::max<qint64>(0, *dives - since);
        out["dives_until_service"] = left;
        if (left == 0 && !due) {
            due = true;
            reason = "dives";
        }
    }
    // The flag is written in both cases, but the reason only when the item is due, so readers must
    // check that the reason is there.
    out["service_due"] = due;
    if (due) out["service_due_reason"] = reason;
    return last;
}

// The retired flag becomes the moment of retirement, kept from before when it was set.
void applyRetired(Json &doc, const Json &before) {
    const auto flag = doc.find("retired");
    // Without the flag the document is left alone, so a retired_at that came in with the body
    // stays as sent.
    if (flag == doc.end()) return;
    // Anything other than a true boolean, such as the text "true", counts as not retired. The
    // value is read before the erase, which makes the iterator invalid.
    const bool retired = flag->is_boolean() && flag->get<bool>();
    // The flag itself is not stored. Retirement lives in retired_at alone, which is what the due
    // queries test.
    doc.erase("retired");
    if (!retired) {
        doc.erase("retired_at");
        return;
    }
    const auto kept = before.find("retired_at");
    // An item retired earlier keeps its first moment however often it is saved, even if the body
    // sends another one. createItem passes an empty object as "before", so there the moment is
    // now.
    doc["retired_at"] = kept != before.end() && kept->is_string()
                            ? *kept
                            : Json(QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString());
}

// A new item's last service cannot come before its purchase.
void checkItemDates(const Json &doc) {
    // The check needs both days, so one that is missing or unreadable lets the item pass, as do
    // equal days. A second-hand item is exempt, since an earlier owner may have had it serviced.
    const QDate bought = dayOf(doc, "purchased_on");
    const QDate serviced = dayOf(doc, "serviced_on");
    const auto used = doc.find("second_hand");
    const bool secondHand = used != doc.end() && used->is_boolean() && used->get<bool>();
    if (!secondHand && bought.isValid() && serviced.isValid() && serviced < bought)
        throw HttpError(422, QStringLiteral("service_before_purchase"),
                        QStringLiteral("The last service lies before the purchase"));
}

// Builds the item as clients see it: first the stored fields, then the figures worked out from
// other tables. The caller passes the document text, so create and patch can answer with what they
// just wrote without reading it again.
Json itemJson(Service &s, const QString &userId, const QString &id, const QString &docText) {
    Json out = Json::object();
    out["id"] = id.toStdString();
    // Parsing does not throw here. Text that cannot be parsed gives a value that is not an object,
    // and the answer then holds only the id and the computed figures.
    const Json doc = Json::parse(docText.toStdString(), nullptr, false);
    if (doc.is_object())
        for (auto it = doc.begin(); it != doc.end(); ++it)
            out[it.key()] = it.value();
    out["media"] = Json::array();
    // The media must belong to the same user and be in the "stored" state, so a link alone is not
    // enough for an entry to appear.
    for (const Row &m : s.store().rows(
             QStringLiteral("SELECT m.id, m.content_type, m.title FROM media_links l JOIN media m ON m.id = l.media_id"
                            " WHERE l.entity_type = 'personal_equipment' AND l.entity_id = ? AND m.user_id = ?"
                            " AND m.state = 'stored' ORDER BY l.sort_order, l.created_at, m.id"),
             {id, userId})) {
        Json media = {{"id", m[0].toString().toStdString()}, {"content_type", m[1].toString().toStdString()}};
        if (!m[2].isNull()) media["title"] = m[2].toString().toStdString();
        out["media"].push_back(media);
    }
    // This counts all dives with the item, while dives_since_service counts from the last service
    // or purchase.
    out["dive_count"] =
        s.store()
            .value(
                QStringLiteral("SELECT COUNT(*) FROM dive_equipment WHERE user_id = ? AND equipment_id = ?"),
                {userId, id})
            .toLongLong();
    out["service_log_count"] =
        s.store()
            .value(QStringLiteral("SELECT COUNT(*) FROM equipment_service_log WHERE equipment_id = ?"), {id})
            .toLongLong();
    // This has to come after the stored fields are copied, because it reads the intervals and
    // dates from "out".
    addServiceFigures(s, userId, id, out);
    return out;
}

// Gives the item's document and doubles as the ownership check: an unknown id and another user's
// item end the same way. Some callers use it only for that check and ignore the text.
QString itemDocText(Call &c, const QString &id) {
    const auto r = c.service.store().row(
        QStringLiteral("SELECT doc FROM equipment WHERE id = ? AND user_id = ?"), {id, c.userId});
    // notFound() must not return, since the next line reads the row without another test.
    if (!r) notFound();
    return (*r)[0].toString();
}

Reply listItems(Call &c) {
    Json out = Json::array();
    // Names are sorted without regard to the case of ASCII letters, and equal names by creation.
    // Each item costs five more queries inside itemJson.
    for (const Row &r : c.service.store().rows(
             QStringLiteral("SELECT id, doc FROM equipment WHERE user_id = ?"
                            " ORDER BY json_extract(doc, '$.name') COLLATE NOCASE, created_at"),
             {c.userId}))
        out.push_back(itemJson(c.service, c.userId, r[0].toString(), r[1].toString()));
    return Reply::json(200, out);
}

Reply createItem(Call &c) {
    const Json body = c.body();
    Json parsed = itemDoc(body);
    // The retired flag has to be turned into retired_at before the dump below, or the flag itself
    // would end up in the stored text.
    applyRetired(parsed, Json::object());
    checkItemDates(parsed);
    const QString doc = QString::fromStdString(parsed.dump());
    const QString id = newId();
    c.service.store().exec(
        QStringLiteral("INSERT INTO equipment (id, user_id, doc, created_at) VALUES (?, ?, ?, ?)"),
        {id, c.userId, doc, Service::now()});
    return Reply::json(201, itemJson(c.service, c.userId, id, doc));
}

// The client sends the whole item every time, so a field left out is one the user cleared.
Reply patchItem(Call &c) {
    const QString id = c.param("item");
    // The old document is needed for its retired_at, and reading it also proves that the item
    // belongs to the user. The UPDATE below filters by id alone and relies on this.
    const Json before = Json::parse(itemDocText(c, id).toStdString(), nullptr, false);
    const Json body = c.body();
    Json parsed = itemDoc(body);
    // If the old text did not parse to an object, an empty one takes its place, so the lookup of
    // retired_at simply finds nothing.
    applyRetired(parsed, before.is_object() ? before : Json::object());
    checkItemDates(parsed);
    const QString doc = QString::fromStdString(parsed.dump());
    c.service.store().exec(QStringLiteral("UPDATE equipment SET doc = ? WHERE id = ?"), {doc, id});
    return Reply::json(200, itemJson(c.service, c.userId, id, doc));
}

// Reads a stored JSON list of ids. Text that is not a list gives no ids, and entries that are not
// texts are skipped.
QStringList idList(const QString &text) {
    QStringList ids;
    const Json list = Json::parse(text.toStdString(), nullptr, false);
    if (list.is_array())
        for (const Json &e : list)
            if (e.is_string()) ids << QString::fromStdString(e.get<std::string>());
    return ids;
}

// The counterpart of idList; no ids give "[]", which reads back as an empty list.
QString idListText(const QStringList &ids) {
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return QString::fromStdString(list.dump());
}

Reply deleteItem(Call &c) {
    const QString id = c.param("item");
    // Called only for its ownership check, which must come before the deletes that filter by item
    // id alone.
    itemDocText(c, id);
    Store &db = c.service.store();
    db.write([&] {
        // Kit sets lose the item; dives keep naming what was worn then.
        for (const Row &r :
             db.rows(QStringLiteral("SELECT id, equipment_ids FROM equipment_sets WHERE user_id = ?"),
                     {c.userId})) {
            QStringList ids = idList(r[1].toString());
            // removeAll gives the number of ids taken out, so only sets that held the item are
            // written again.
            if (ids.removeAll(id) > 0)
                db.exec(QStringLiteral("UPDATE equipment_sets SET equipment_ids = ? WHERE id = ?"),
                        {idListText(ids), r[0]});
        }
        // This removes the links to the media, not the media rows they point to.
        db.exec(QStringLiteral("DELETE FROM media_links WHERE entity_type = 'personal_equipment'"
                               " AND entity_id = ?"),
                {id});
        db.exec(QStringLiteral("DELETE FROM equipment WHERE id = ?"), {id});
    });
    return Reply::empty(204);
}

// The row must have the column order of kitSetRows: id, name, is_default, equipment_ids. The
// position is not stored; it is the set's index in that query's order.
Json kitSetJson(Service &s, const QString &userId, const Row &r, int position) {
    const QStringList ids = idList(r[3].toString());
    Json out = {{"id", r[0].toString().toStdString()},
                {"name", r[1].toString().toStdString()},
                {"is_default", r[2].toBool()},
                {"equipment_ids", Json::array()},
                {"items", Json::array()},
                {"position", position}};
    for (const QString &id : ids) {
        out["equipment_ids"].push_back(id.toStdString());
        const auto item = s.store().row(
            QStringLiteral("SELECT doc FROM equipment WHERE id = ? AND user_id = ?"), {id, userId});
        // An id whose item is not found stays in equipment_ids but adds nothing to items, so the
        // two lists can differ in length and should not be matched by index.
        if (item) out["items"].push_back(itemJson(s, userId, id, (*item)[0].toString()));
    }
    return out;
}

QList<Row> kitSetRows(Service &s, const QString &userId) {
    // The id breaks ties between equal creation times and keeps positions stable between reads.
    // Deleting a set moves the later ones down by one.
    return s.store().rows(QStringLiteral("SELECT id, name, is_default, equipment_ids FROM equipment_sets"
                                         " WHERE user_id = ? ORDER BY created_at, id"),
                          {userId});
}

// Loads all of the user's sets rather than one row, because the position comes from the place in
// the full list: the third set created has position 2.
Json kitSetById(Service &s, const QString &userId, const QString &id) {
    const QList<Row> rows = kitSetRows(s, userId);
    for (int i = 0; i < int(rows.size()); ++i)
        if (rows[i][0].toString() == id) return kitSetJson(s, userId, rows[i], i);
    notFound();
}

Reply listKitSets(Call &c) {
    Json out = Json::array();
    const QList<Row> rows = kitSetRows(c.service, c.userId);
    for (int i = 0; i < int(rows.size()); ++i)
        out.push_back(kitSetJson(c.service, c.userId, rows[i], i));
    return Reply::json(200, out);
}

// After readKitSet the ids hold no duplicates, and each was found among the user's own items.
struct KitSetInput {
    QString name;
    bool isDefault = false;
    QStringList ids;
};

KitSetInput readKitSet(Call &c, const Json &body) {
    const Fields f(body);
    KitSetInput in;
    in.name = f.text("name", 200).trimmed();
    // A flag left out means false and a list left out means empty. A patch therefore replaces the
    // whole set: sending only a name clears its items and its default mark.
    in.isDefault = f.optFlag("is_default").value_or(false);
    in.ids = f.optTextList("equipment_ids", 200).value_or(QStringList());
    // The first place of each id is kept, so a, b, a becomes a, b. It also saves looking up the
    // same id twice below.
    in.ids.removeDuplicates();
    // One unknown or foreign id refuses the whole set, before anything has been written.
    for (const QString &id : in.ids)
        if (!c.service.store().row(QStringLiteral("SELECT 1 FROM equipment WHERE id = ? AND user_id = ?"),
                                   {id, c.userId}))
            throw HttpError(422, QStringLiteral("equipment_ids"), QStringLiteral("Unknown equipment item"));
    return in;
}

void writeKitSet(Call &c, const QString &id, const KitSetInput &in, bool create) {
    Store &db = c.service.store();
    // The old default is cleared before the set is written; the other way round, the clearing
    // would also take the mark off this set. Saving the current default without the mark leaves
    // the user with no default, as no other set is promoted.
    db.write([&] {
        // One default kit at most.
        if (in.isDefault)
            db.exec(QStringLiteral("UPDATE equipment_sets SET is_default = 0 WHERE user_id = ?"), {c.userId});
        // The UPDATE filters by id alone, so the caller must have checked ownership first, as
        // patchKitSet does.
        if (create)
            db.exec(QStringLiteral("INSERT INTO equipment_sets (id, user_id, name, is_default, equipment_ids,"
                                   " created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                    {id, c.userId, in.name, int(in.isDefault), idListText(in.ids), Service::now()});
        else
            db.exec(QStringLiteral(
                        "UPDATE equipment_sets SET name = ?, is_default = ?, equipment_ids = ? WHERE id = ?"),
                    {in.name, int(in.isDefault), idListText(in.ids), id});
    });
}

Reply createKitSet(Call &c) {
    const Json body = c.body();
    const KitSetInput in = readKitSet(c, body);
    const QString id = newId();
    writeKitSet(c, id, in, true);
    // The set is read back because its position and the full items are not part of the input.
    return Reply::json(201, kitSetById(c.service, c.userId, id));
}

Reply patchKitSet(Call &c) {
    const QString id = c.param("set");
    // The later statements use the id without the user, so this check must stay ahead of them.
    requireOwn(c.service, "equipment_sets", id, c.userId);
    const Json body = c.body();
    // readKitSet finishes before writeKitSet starts, so a refused body leaves the stored set as it
    // was.
    writeKitSet(c, id, readKitSet(c, body), false);
    return Reply::json(200, kitSetById(c.service, c.userId, id));
}

Reply deleteKitSet(Call &c) {
    const QString id = c.param("set");
    requireOwn(c.service, "equipment_sets", id, c.userId);
    // Only the grouping goes; the items in the set are left as they are.
    c.service.store().exec(QStringLiteral("DELETE FROM equipment_sets WHERE id = ?"), {id});
    return Reply::empty(204);
}

// The service history of one item, newest service first.
const QString serviceLogColumns =
    QStringLiteral("id, equipment_id, serviced_on, what, by_whom, price, currency, notes");

// Reads columns by number, so the order in serviceLogColumns and the indexes here must change
// together.
Json serviceLogJson(const Row &r) {
    Json out = {{"id", r[0].toString().toStdString()},
                {"equipment_id", r[1].toString().toStdString()},
                {"serviced_on", r[2].toString().toStdString()}};
    // The empty slot stands for price, which is a number and handled separately. It keeps the
    // others in line with their columns: "currency" at index 3 is column 6. Columns that are NULL
    // are left out of the answer.
    const char *texts[] = {"what", "by_whom", nullptr, "currency", "notes"};
    for (int i = 0; i < 5; ++i)
        if (texts[i] && !r[3 + i].isNull()) out[texts[i]] = r[3 + i].toString().toStdString();
    if (!r[5].isNull()) out["price"] = r[5].toDouble();
    return out;
}

Reply listServiceLog(Call &c) {
    const QString item = c.param("item");
    // The log query knows only the item, so this is where another user's history is kept out.
    itemDocText(c, item);
    Json out = Json::array();
    for (const Row &r :
         c.service.store().rows(QStringLiteral("SELECT %1 FROM equipment_service_log WHERE equipment_id = ?"
                                               " ORDER BY serviced_on DESC, created_at DESC")
                                    .arg(serviceLogColumns),
                                {item}))
        out.push_back(serviceLogJson(r));
    return Reply::json(200, out);
}

Reply createServiceLog(Call &c) {
    const QString item = c.param("item");
    const Json itemDocument = Json::parse(itemDocText(c, item).toStdString(), nullptr, false);
    const Json body = c.body();
    const Fields f(body);
    // A time after the day is cut off, and only the plain day is stored. The sorting of the log
    // and the MAX in addServiceFigures depend on that form.
    const QDate day = QDate::fromString(f.text("serviced_on", 32).left(10), Qt::ISODate);
    if (!day.isValid()) f.refuse("serviced_on", "must be a day as yyyy-MM-dd");
    // A day ahead of UTC is still today somewhere.
    if (day > QDateTime::currentDateTimeUtc().date().addDays(1))
        throw HttpError(422, QStringLiteral("service_date_future"),
                        QStringLiteral("The service date lies in the future"));
    // The same rule as in checkItemDates, here for the day of the new entry: a service on the day
    // of purchase passes, and second-hand items are exempt.
    if (itemDocument.is_object()) {
        const QDate bought = dayOf(itemDocument, "purchased_on");
        const auto used = itemDocument.find("second_hand");
        const bool secondHand = used != itemDocument.end() && used->is_boolean() && used->get<bool>();
        if (!secondHand && bought.isValid() && day < bought)
            throw HttpError(422, QStringLiteral("service_before_purchase"),
                            QStringLiteral("The service date lies before the purchase"));
    }
    const auto text = [&](const char *key, int max) {
        // A text that is blank after trimming is stored as NULL, so serviceLogJson leaves it out
        // instead of giving an empty string.
        const auto v = f.optText(key, max);
        return orNullVariant(v && !v->trimmed().isEmpty() ? std::optional<QString>(v->trimmed())
                                                          : std::nullopt);
    };
    // A price left out is stored as NULL, which keeps it apart from a service that cost 0.
    const auto price = f.optNumber("price", 0, 1e9);
    const QString id = newId();
    c.service.store().exec(
        QStringLiteral("INSERT INTO equipment_service_log (id, equipment_id, serviced_on, what,"
                       " by_whom, price, currency, notes, created_at)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, item, day.toString(Qt::ISODate), text("what", 500), text("by_whom", 200),
         price ? QVariant(*price) : QVariant(), text("currency", 8), text("notes", 4000), Service::now()});
    // The entry is read back through the same columns as the list, so both answers have the same
    // shape.
    const auto r = c.service.store().row(
        QStringLiteral("SELECT %1 FROM equipment_service_log WHERE id = ?").arg(serviceLogColumns), {id});
    return Reply::json(201, serviceLogJson(*r));
}

Reply deleteServiceLog(Call &c) {
    const QString item = c.param("item");
    itemDocText(c, item);
    // Both ids must match, so an entry belonging to another item counts as not found. Nothing else
    // needs updating: the due figures are worked out from the log on each read, and fall back to
    // the next newest service.
    if (c.service.store().exec(
            QStringLiteral("DELETE FROM equipment_service_log WHERE id = ? AND equipment_id = ?"),
            {c.param("entry"), item}) == 0)
        notFound();
    return Reply::empty(204);
}

} // namespace

// Lists the items that are due now, leaving out retired ones. The figures go into a parsed copy,
// and nothing is written to the store.
Json gearDueOf(Service &service, const QString &userId) {
    Json out = Json::array();
    for (const Row &r : service.store().rows(
             QStringLiteral("SELECT id, doc FROM equipment WHERE user_id = ? AND json_extract(doc, '$.retired_at')"
                            " IS NULL ORDER BY json_extract(doc, '$.name') COLLATE NOCASE, created_at"),
             {userId})) {
        const QString id = r[0].toString();
        Json item = Json::parse(r[1].toString().toStdString(), nullptr, false);
        if (!item.is_object()) continue;
        addServiceFigures(service, userId, id, item);
        if (!item.value("service_due", false)) continue;
        Json due = {{"id", id.toStdString()},
                    {"name", item.value("name", std::string())},
                    {"dives_since_service", item.value("dives_since_service", qint64(0))}};
        if (item.contains("service_due_reason")) due["reason"] = item["service_due_reason"];
        // The date is missing when the item has no interval in months, for instance when it is due
        // by dives alone.
        if (item.contains("next_service_on")) due["next_service_on"] = item["next_service_on"];
        out.push_back(std::move(due));
    }
    return out;
}

void raiseEquipmentDueNotices(Service &service, const QString &userId) {
    Store &db = service.store();
    // An item with neither interval can never become due, so the query leaves it out and saves
    // working out its figures.
    for (const Row &r : db.rows(QStringLiteral("SELECT id, doc FROM equipment WHERE user_id = ? AND "
                                               "json_extract(doc, '$.retired_at') IS NULL"
                                               " AND (json_extract(doc, '$.service_every_months') IS NOT NULL"
                                               " OR json_extract(doc, '$.service_every_dives') IS NOT NULL)"),
                                {userId})) {
        const QString id = r[0].toString();
        Json item = Json::parse(r[1].toString().toStdString(), nullptr, false);
        if (!item.is_object()) continue;
        const QDate last = addServiceFigures(service, userId, id, item);
        if (!item.value("service_due", false)) continue;
        // Told once per service: a service logged later starts the next round.
        const QString key = QStringLiteral("equipment_due_told:") + id;
        // The round is named after the day counted from. If 2024-03-01 was told and a service is
        // logged for 2025-03-02, the texts differ, and the next time the item is due it is told
        // again. Without any day the round is "-", told once until a day is known.
        const QString round = last.isValid() ? last.toString(Qt::ISODate) : QStringLiteral("-");
        const auto told = db.row(QStringLiteral("SELECT value FROM service_state WHERE key = ?"), {key});
        if (told && (*told)[0].toString() == round) continue;
        const QString name = QString::fromStdString(item.value("name", std::string()));
        Json payload = {{"equipment_id", id.toStdString()}, {"name", name.toStdString()}};
        if (item.contains("service_due_reason")) payload["reason"] = item["service_due_reason"];
        // The notice comes before the round is stored. If raising it throws, the round stays
        // untold and the next run tries again.
        raiseNotice(service, userId, QStringLiteral("equipment_service_due"),
                    serviceNoticeWords(service, userId, ServiceNoticeWords::EquipmentDue, name),
                    serviceNoticeWords(service, userId, ServiceNoticeWords::EquipmentDueBody), payload);
        db.exec(QStringLiteral("INSERT OR REPLACE INTO service_state (key, value) VALUES (?, ?)"),
                {key, round});
    }
}

// The names in braces must match what the handlers pass to c.param: "item", "set" and "entry".
void addEquipmentRoutes(Router &r) {
    r.add("GET", QStringLiteral("/me/equipment"), listItems);
    r.add("POST", QStringLiteral("/me/equipment"), createItem);
    r.add("PATCH", QStringLiteral("/me/equipment/{item}"), patchItem);
    r.add("DELETE", QStringLiteral("/me/equipment/{item}"), deleteItem);
    r.add("GET", QStringLiteral("/me/equipment-sets"), listKitSets);
    r.add("POST", QStringLiteral("/me/equipment-sets"), createKitSet);
    r.add("PATCH", QStringLiteral("/me/equipment-sets/{set}"), patchKitSet);
    r.add("DELETE", QStringLiteral("/me/equipment-sets/{set}"), deleteKitSet);
    r.add("GET", QStringLiteral("/me/equipment/{item}/service-log"), listServiceLog);
    r.add("POST", QStringLiteral("/me/equipment/{item}/service-log"), createServiceLog);
    r.add("DELETE", QStringLiteral("/me/equipment/{item}/service-log/{entry}"), deleteServiceLog);
}

} // namespace localservice
