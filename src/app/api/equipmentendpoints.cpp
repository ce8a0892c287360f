// The diver's equipment: items, their service log and kit sets.
#include "api/apipath.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonlists.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

// Create and patch both use this text, for an id that gives no path and for an answer that
// decodeJson refuses.
QString itemRefusal() {
    return t("errEquipmentSave");
}

// The category's own fields first, in the editor's order; a named field the details
// already hold keeps its place there.
QByteArray itemBody(const EquipmentFields &f) {
    // Works on a copy, so the caller's details stay as they were. Details that are not an object,
    // such as null, start as an empty object, because the string keys below need one.
    Json body = f.details->is_object() ? f.details.get() : Json::object();
    // Written after the details, so the item's own name wins over a "name" the details may hold.
    body["name"] = json::from(f.name);
    json::putIf(body, "manufacturer", f.manufacturer);
    json::putIf(body, "kind", f.category);
    // An unset date writes no key at all, not a null. A "purchased_on" already in the details
    // therefore goes out unchanged.
    if (f.purchasedOn) body["purchased_on"] = json::from(f.purchasedOn->toIsoDay());
    if (f.servicedOn) body["serviced_on"] = json::from(f.servicedOn->toIsoDay());
    json::putIf(body, "notes", f.notes);
    return json::dump(body);
}

// Create and patch send the same three keys. A caller that changes just the name must still pass
// the current flag and the full list of ids, or the patch sends other values for them.
QByteArray kitSetBody(const QString &name, bool isDefault, const QStringList &itemIds) {
    const Json body = {
        {"name", json::from(name)}, {"is_default", isDefault}, {"equipment_ids", json::from(itemIds)}};
    return json::dump(body);
}

} // namespace

// Loads the list first and then completes the media item by item, each awaited before the next, so
// a long list takes correspondingly longer. An exception from one item's media ends the whole
// call, and the items already completed are lost with it.
QCoro::Task<QList<EquipmentItem>> HttpPelarvindeApi::listEquipment(QString accessToken) {
    // The token is copied here, not moved as in the other calls, because the loop below still
    // needs it for each item.
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/equipment"), accessToken);
    QList<EquipmentItem> items = json::strictRecords<EquipmentItem>(
        decodeJson(r, t("errEquipmentLoad")), "equipment");
    // Taken by reference so that the completed media lands in the list that is returned.
    for (auto &item : items)
        item.media = co_await hydrateEquipmentMedia(accessToken, item.media);
    co_return items;
}

QCoro::Task<QList<EquipmentKitSet>> HttpPelarvindeApi::listEquipmentSets(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/equipment-sets"), std::move(accessToken));
    co_return json::strictRecords<EquipmentKitSet>(decodeJson(r, t("kitSetLoadError")), "kit sets");
}

// Returns the record built from the service's answer, not the fields passed in.
QCoro::Task<EquipmentItem> HttpPelarvindeApi::createEquipment(QString accessToken, EquipmentFields fields) {
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/me/equipment"), std::move(accessToken), itemBody(fields));
    co_return EquipmentItem::fromJson(decodeJson(r, itemRefusal()));
}

QCoro::Task<EquipmentItem> HttpPelarvindeApi::patchEquipment(QString accessToken, QString itemId,
                                                             EquipmentFields fields) {
    // Built before the request, so an id that pathOf refuses ends the call with nothing sent.
    const QString path = pathOf("/me/equipment/{}", {itemId}, itemRefusal());
    const HttpResponse r = co_await sendJson("PATCH", path, std::move(accessToken), itemBody(fields));
    co_return EquipmentItem::fromJson(decodeJson(r, itemRefusal()));
}

QCoro::Task<> HttpPelarvindeApi::deleteEquipment(QString accessToken, QString itemId) {
    // pathOf takes the translated text here, while requireNoContent takes the key and looks the
    // text up itself on a refusal.
    AuthedRequest request{"DELETE", pathOf("/me/equipment/{}", {itemId}, t("errGearDelete"))};
    requireNoContent(co_await sendAuthed(std::move(accessToken), std::move(request)), "errGearDelete");
}

QCoro::Task<QList<ServiceLogEntry>> HttpPelarvindeApi::listServiceLog(QString accessToken, QString itemId) {
    // One text covers both an unusable id and a refused answer.
    const QString refusal = t("gearServiceLogLoadError");
    const QString path = pathOf("/me/equipment/{}/service-log", {itemId}, refusal);
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    co_return json::strictRecords<ServiceLogEntry>(decodeJson(r, refusal), "service log");
}

QCoro::Task<ServiceLogEntry> HttpPelarvindeApi::createServiceLog(QString accessToken, QString itemId,
                                                                 ServiceLogFields fields) {
    const QString refusal = t("gearServiceLogSaveError");
    const QString path = pathOf("/me/equipment/{}/service-log", {itemId}, refusal);
    // The service date is the one field that is written unconditionally; the others go through
    // putIf.
    Json body = {{"serviced_on", json::from(fields.servicedOn.toIsoDay())}};
    json::putIf(body, "what", fields.what);
    json::putIf(body, "by_whom", fields.byWhom);
    json::putIf(body, "price", fields.price);
    json::putIf(body, "currency", fields.currency);
    json::putIf(body, "notes", fields.notes);
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    // Has to come before decodeJson, which would word this refusal with the general text. The code
    // is searched in the raw body, so its place in the JSON does not matter. A 422 without it
    // falls through to decodeJson.
    if (r.status == 422 && r.body.contains("service_date_future"))
        throw ApiException(t("gearServiceDateFuture"));
    co_return ServiceLogEntry::fromJson(decodeJson(r, refusal));
}

// The parameters name the entry before the item, but the path wants the item first. Both are
// QString, so swapped ids would compile without a warning.
QCoro::Task<> HttpPelarvindeApi::deleteServiceLog(QString accessToken, QString entryId, QString itemId) {
    AuthedRequest request{
        "DELETE", pathOf("/me/equipment/{}/service-log/{}", {itemId, entryId}, t("gearServiceLogSaveError"))};
    requireNoContent(co_await sendAuthed(std::move(accessToken), std::move(request)),
                     "gearServiceLogSaveError");
}

QCoro::Task<EquipmentKitSet> HttpPelarvindeApi::createEquipmentSet(QString accessToken, QStringList itemIds,
                                                                   bool isDefault, QString name) {
    const HttpResponse r = co_await authedPost(QStringLiteral("/me/equipment-sets"), std::move(accessToken),
                                               kitSetBody(name, isDefault, itemIds));
    co_return EquipmentKitSet::fromJson(decodeJson(r, t("kitSetSaveError")));
}

// The id of the set stands between the item ids and the flag, unlike in createEquipmentSet, which
// has none. The body is the same as for a new set.
QCoro::Task<EquipmentKitSet> HttpPelarvindeApi::patchEquipmentSet(QString accessToken, QStringList itemIds,
                                                                  QString setId, bool isDefault,
                                                                  QString name) {
    const QString path = pathOf("/me/equipment-sets/{}", {setId}, t("kitSetSaveError"));
    const HttpResponse r =
        co_await sendJson("PATCH", path, std::move(accessToken), kitSetBody(name, isDefault, itemIds));
    co_return EquipmentKitSet::fromJson(decodeJson(r, t("kitSetSaveError")));
}

QCoro::Task<> HttpPelarvindeApi::deleteEquipmentSet(QString accessToken, QString setId) {
    AuthedRequest request{"DELETE", pathOf("/me/equipment-sets/{}", {setId}, t("kitSetSaveError"))};
    requireNoContent(co_await sendAuthed(std::move(accessToken), std::move(request)), "kitSetSaveError");
}
