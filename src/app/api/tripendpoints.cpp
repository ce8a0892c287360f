// Trips and categories: listing, writing and deleting them, the dives of a trip, who
// may view a trip and its public journal link, and the journal's moments.
#include "api/apipath.h"
#include "api/catalogwrites.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

// Serves both as the value isTrip compares with and as the kind given to groups read from the trip
// lists.
const QString tripKind = QStringLiteral("trip");

// The match is exact. Any other kind, an empty one included, is handled as a category by the
// methods that branch on this.
bool isTrip(const QString &kind) {
    return kind == tripKind;
}

// The group's own path, by its kind.
QString groupPath(const CatalogGroup &group, const QString &refusal) {
    return pathOf(isTrip(group.kind) ? "/trips/{}" : "/categories/{}", {group.id}, refusal);
}

// A service without journal sharing and a refused buddy are told apart from the rest.
QString tripShareMessage(int status, const char *key) {
    if (status == 404) return t("errTripShareUnavailable");
    if (status == 403) return t("errTripShareBuddy");
    return t(key);
}

// Builds the paths below one moment, which is addressed by trip, kind and id together. The suffix
// brings its own leading slash: "/comments" with a comment id gives
// /trips/{}/moments/{}/{}/comments/{}.
QString socialPath(const QString &tripId, const QString &momentKind, const QString &momentId,
                   const char *suffix, const QString &commentId = QString()) {
    const QString refusal = t("errTripMomentSocial");
    // isNull tells a left-out argument from an empty one. An empty but non-null id still takes the
    // longer pattern below and is not mistaken for the path of the whole list.
    if (commentId.isNull())
        return pathOf((QByteArray("/trips/{}/moments/{}/{}") + suffix).constData(),
                      {tripId, momentKind, momentId}, refusal);
    // The joined pattern is a temporary that lives until the end of this statement, so the pointer
    // from constData holds for the call. Keeping that pointer in a variable first would leave it
    // dangling.
    return pathOf((QByteArray("/trips/{}/moments/{}/{}") + suffix + "/{}").constData(),
                  {tripId, momentKind, momentId, commentId}, refusal);
}

Json parsedObject(const HttpResponse &r) {
    return json::parse(r.jsonBytes());
}

// The part of the body that creating and changing a moment have in common. Title and text are
// always sent, even when empty. The position is left to the callers, because only a change can
// clear it.
Json momentBody(const SurfaceMomentFields &moment) {
    Json body = Json::object();
    body["title"] = json::from(moment.title);
    body["body"] = json::from(moment.body);
    // Converted to UTC first, so the service gets the same point in time whatever zone the value
    // was entered in.
    body["occurred_at"] = json::from(moment.occurredAt.toUtc());
    return body;
}

} // namespace

// Writes the calendar day as year, month and day with leading zeros: year 2024, month 3, day 7
// gives "2024-03-07". The day is the one toDateTime shows, with no zone conversion here. An
// invalid date would come out as "0000-00-00", so callers have to pass a real day.
QString jsonDay(const Instant &day) {
    const QDate date = day.toDateTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Reads one list for listCatalogGroups. The kind is handed to each group from the argument, so
// path and kind have to belong together. A status other than 200 gives an empty list.
QCoro::Task<QList<CatalogGroup>> HttpPelarvindeApi::catalogKind(QString token, QString path, QString kind) {
    QueryItems query{{QStringLiteral("q"), QString()}};
    const HttpResponse r = co_await authedGet(path, std::move(token), query);
    if (r.status != 200) co_return QList<CatalogGroup>{};
    const Json body = json::parse(r.jsonBytes());
    QList<CatalogGroup> groups;
    JsonFields(body, "CatalogGroups").forEachObject("items", [&](const Json &o) {
        groups << CatalogGroup::fromJson(o, kind);
    });
    co_return groups;
}

QCoro::Task<QList<CatalogGroup>> HttpPelarvindeApi::listCatalogGroups(QString accessToken) {
    // One after the other: the service is asked for one list at a time.
    QList<CatalogGroup> groups =
        co_await catalogKind(accessToken, QStringLiteral("/categories"), QStringLiteral("category"));
    // The token is copied for both calls and not moved, since the first request would otherwise
    // leave nothing for the second. If one of the lists is refused, the groups of the other are
    // still returned.
    groups << co_await catalogKind(accessToken, QStringLiteral("/trips"), tripKind);
    co_return groups;
}

// Creates a trip or a category, depending on the kind. The flags are sent for both, the dates for
// trips alone.
QCoro::Task<CatalogGroup> HttpPelarvindeApi::createCatalogGroup(QString accessToken, NewCatalogGroup group) {
    const bool trip = isTrip(group.kind);
    Json body = Json::object();
    body["name"] = json::from(group.name);
    body["locked"] = group.locked;
    body["printable"] = group.printable;
    body["displayed"] = group.displayed;
    body["calc_stats"] = group.calcStats;
    // A date that is not given is left out, as there is nothing stored yet to clear;
    // patchCatalogGroup sends null instead. Dates on a category are ignored.
    if (trip && group.startedOn) body["started_on"] = json::from(jsonDay(*group.startedOn));
    if (trip && group.endedOn) body["ended_on"] = json::from(jsonDay(*group.endedOn));
    const QString path = trip ? QStringLiteral("/trips") : QStringLiteral("/categories");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    // The kind of the result follows the branch taken here, so a group that came in with an
    // unknown kind goes back as "category".
    if (r.status == 201)
        co_return CatalogGroup::fromJson(parsedObject(r), trip ? tripKind : QStringLiteral("category"));
    // The refusal of a trip goes through quotaRuleMessage with the answer's body, and the plain
    // text is its fallback. Categories get a fixed text.
    if (trip) throw ApiException(quotaRuleMessage(r.jsonBytes(), t("errTripSave")));
    throw ApiException(t("errCatAdd"));
}

// Sends the name and all flags each time, not just what changed. The caller has to pass a complete
// group, or values it left at their defaults overwrite the stored ones.
QCoro::Task<CatalogGroup> HttpPelarvindeApi::patchCatalogGroup(QString accessToken, CatalogGroup group) {
    const bool trip = isTrip(group.kind);
    const QString refusal = t(trip ? "errTripSave" : "errCatEdit");
    Json body = Json::object();
    body["name"] = json::from(group.name);
    body["locked"] = group.locked;
    body["printable"] = group.printable;
    body["displayed"] = group.displayed;
    body["calc_stats"] = group.calcStats;
    // Always sent for a trip, so that a date removed in the editor is cleared.
    if (trip) {
        // A null is different from a missing key: it tells the service to remove the date.
        body["started_on"] = group.startedOn ? json::from(jsonDay(*group.startedOn)) : Json(nullptr);
        body["ended_on"] = group.endedOn ? json::from(jsonDay(*group.endedOn)) : Json(nullptr);
    }
    AuthedRequest request{"PATCH", groupPath(group, refusal), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(refusal);
    // The result keeps the kind the caller gave, which also chose the path.
    co_return CatalogGroup::fromJson(parsedObject(r), group.kind);
}

QCoro::Task<> HttpPelarvindeApi::deleteCatalogGroup(QString accessToken, CatalogGroup group, bool cascade) {
    const bool trip = isTrip(group.kind);
    const QString refusal = t(trip ? "errTripDelete" : "errCatDelete");
    QueryItems query;
    // The parameter is present only when cascading; there is no "cascade=0".
    if (cascade) query << qMakePair(QStringLiteral("cascade"), QStringLiteral("1"));
    AuthedRequest request{"DELETE", groupPath(group, refusal), query};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status == 204) co_return;
    // A conflict gets its own text, telling the user that dives still belong to the group. It is
    // the one refusal told apart from the rest.
    if (r.status == 409) throw ApiException(t(trip ? "errTripHasDives" : "errCatHasDives"));
    throw ApiException(refusal);
}

// Asks the service to turn a category into a trip. The clear_category flag is sent whether true or
// false. Refusals use the text for editing a category, here together with the status.
QCoro::Task<CategoryConvertResult>
HttpPelarvindeApi::convertCategoryToTrip(QString accessToken, QString categoryId, bool clearCategory) {
    Json body = Json::object();
    body["clear_category"] = clearCategory;
    const QString path = pathOf("/categories/{}/convert-to-trip", {categoryId}, t("errCatEdit"));
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200) throw ApiException(t("errCatEdit"), r.status);
    co_return CategoryConvertResult::fromJson(parsedObject(r));
}

// Creates a trip from a name alone and returns the short entity, where createCatalogGroup sends
// flags and dates and returns the full group. Both word a refusal through quotaRuleMessage.
QCoro::Task<NamedEntity> HttpPelarvindeApi::createTrip(QString accessToken, QString name) {
    Json body = Json::object();
    body["name"] = json::from(name);
    const HttpResponse r =
        co_await authedPost(QStringLiteral("/trips"), std::move(accessToken), json::dump(body));
    if (r.status != 201) throw ApiException(quotaRuleMessage(r.jsonBytes(), t("errTripSave")));
    const Json answer = parsedObject(r);
    JsonFields f(answer, "trip");
    NamedEntity trip;
    trip.id = f.requiredText("id");
    trip.name = f.requiredText("name");
    // Set here and not read from the answer.
    trip.source = QStringLiteral("trips");
    co_return trip;
}

// Leaves sending and reading the answer to postNamed, so it has no quota wording of its own as
// createTrip does.
QCoro::Task<NamedEntity> HttpPelarvindeApi::createCategory(QString accessToken, QString name) {
    Json body = Json::object();
    body["name"] = json::from(name);
    co_return co_await postNamed(std::move(accessToken), QStringLiteral("/categories"), json::dump(body));
}

// Common end of assignDivesToTrip and detachDivesFromTrip. The body is the same for both, and the
// path alone decides whether the dives are added or taken out.
QCoro::Task<qint64> HttpPelarvindeApi::tripDiveIds(QString token, QString path, QStringList diveIds) {
    Json body = Json::object();
    body["dive_ids"] = json::from(diveIds);
    const HttpResponse r = co_await authedPost(path, std::move(token), json::dump(body));
    if (r.status != 200) throw ApiException(t("errTripAssign"), r.status);
    const Json answer = parsedObject(r);
    // Returns the count the service reports, not the number of ids sent. An answer without the
    // field counts as 0.
    co_return JsonFields(answer, "TripDives").integerOr("updated", 0);
}

// The path is built before the request, with the same refusal text tripDiveIds uses for a bad
// status.
QCoro::Task<qint64> HttpPelarvindeApi::assignDivesToTrip(QString accessToken, QString tripId,
                                                         QStringList diveIds) {
    const QString path = pathOf("/trips/{}/dives", {tripId}, t("errTripAssign"));
    co_return co_await tripDiveIds(std::move(accessToken), path, std::move(diveIds));
}

// Differs from assignDivesToTrip only by the /detach at the end of the path; the trip is named
// here too.
QCoro::Task<qint64> HttpPelarvindeApi::detachDivesFromTrip(QString accessToken, QString tripId,
                                                           QStringList diveIds) {
    const QString path = pathOf("/trips/{}/dives/detach", {tripId}, t("errTripAssign"));
    co_return co_await tripDiveIds(std::move(accessToken), path, std::move(diveIds));
}

// Lists trips others have shared with the account. A status other than 200 gives an empty list, so
// a refusal looks like having none.
QCoro::Task<QList<CatalogGroup>> HttpPelarvindeApi::listSharedTrips(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/trips/shared"), std::move(accessToken));
    if (r.status != 200) co_return QList<CatalogGroup>{};
    const Json body = json::parse(r.jsonBytes());
    QList<CatalogGroup> trips;
    JsonFields(body, "SharedTrips").forEachObject("items", [&](const Json &o) {
        // The shared mark is set here on every trip of this list, whatever the answer says, so the
        // trips can be told from those of listCatalogGroups.
        CatalogGroup::Changes shared;
        shared.shared = true;
        trips << CatalogGroup::fromJson(o, tripKind).copyWith(shared);
    });
    co_return trips;
}

// Stays silent when refused: no path or no 200 gives an empty list, though adding or removing a
// viewer throws.
QCoro::Task<QList<TripViewer>> HttpPelarvindeApi::listTripViewers(QString accessToken, QString tripId) {
    const auto path = apiPath("/trips/{}/viewers", {tripId});
    if (!path) co_return QList<TripViewer>{};
    const HttpResponse r = co_await authedGet(*path, std::move(accessToken));
    if (r.status != 200) co_return QList<TripViewer>{};
    const Json body = json::parse(r.jsonBytes());
    co_return JsonFields(body, "TripViewers").records<TripViewer>("items");
}

// Accepts 200 as well as 201. The general text is the same one tripShareMessage gives for 403, so
// only a 404 reads differently here.
QCoro::Task<TripViewer> HttpPelarvindeApi::addTripViewer(QString accessToken, QString tripId,
                                                         QString userId) {
    Json body = Json::object();
    body["user_id"] = json::from(userId);
    const QString path = pathOf("/trips/{}/viewers", {tripId}, t("errTripShareBuddy"));
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200 && r.status != 201)
        throw ApiException(tripShareMessage(r.status, "errTripShareBuddy"), r.status);
    co_return TripViewer::fromJson(parsedObject(r));
}

// Both ids are part of the path and no body is sent. 200 and 204 both count as removed, and
// refusals are worded as in addTripViewer.
QCoro::Task<> HttpPelarvindeApi::removeTripViewer(QString accessToken, QString tripId, QString userId) {
    AuthedRequest request{"DELETE", pathOf("/trips/{}/viewers/{}", {tripId, userId}, t("errTripShareBuddy"))};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200 && r.status != 204)
        throw ApiException(tripShareMessage(r.status, "errTripShareBuddy"), r.status);
}

// Reads the link with GET; mintTripJournalLink posts to the same path and revokeTripJournalLink
// deletes it. A refusal throws and is not returned as an empty link.
QCoro::Task<TripJournalLink> HttpPelarvindeApi::getTripJournalLink(QString accessToken, QString tripId) {
    const QString path = pathOf("/trips/{}/journal-link", {tripId}, t("errTripShareMint"));
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    if (r.status != 200) throw ApiException(tripShareMessage(r.status, "errTripShareMint"), r.status);
    co_return TripJournalLink::fromJson(parsedObject(r));
}

// Posts without a body. Both 200 and 201 are taken as success, and the link is read from the
// answer either way.
QCoro::Task<TripJournalLink> HttpPelarvindeApi::mintTripJournalLink(QString accessToken, QString tripId) {
    const QString path = pathOf("/trips/{}/journal-link", {tripId}, t("errTripShareMint"));
    const HttpResponse r = co_await authedPost(path, std::move(accessToken));
    if (r.status != 200 && r.status != 201)
        throw ApiException(tripShareMessage(r.status, "errTripShareMint"), r.status);
    co_return TripJournalLink::fromJson(parsedObject(r));
}

// The given text is used only when the status is neither 404 nor 403: a 500 shows
// errTripShareRevoke, while a 403 shows the text about the buddy.
QCoro::Task<> HttpPelarvindeApi::revokeTripJournalLink(QString accessToken, QString tripId) {
    AuthedRequest request{"DELETE", pathOf("/trips/{}/journal-link", {tripId}, t("errTripShareRevoke"))};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200 && r.status != 204)
        throw ApiException(tripShareMessage(r.status, "errTripShareRevoke"), r.status);
}

// Never reports a failed request: the status of the answer is not looked at and exceptions are
// swallowed. The caller still waits until the request has ended.
QCoro::Task<> HttpPelarvindeApi::markTripJournalShared(QString accessToken, QString tripId) {
    const auto path = apiPath("/trips/{}/journal-link/shared", {tripId});
    if (!path) co_return;
    try {
        (void)co_await authedPost(*path, std::move(accessToken));
    } catch (...) {
        // Only a notice to the service; nobody is told when it does not arrive.
    }
}

// A failed load throws with its status, so that it is not shown as a trip without moments.
QCoro::Task<TripMomentList> HttpPelarvindeApi::listTripMoments(QString accessToken, QString tripId) {
    const QString path = pathOf("/trips/{}/moments", {tripId}, t("errTripMomentLoad"));
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errTripMomentLoad"), r.status);
    co_return TripMomentList::fromJson(parsedObject(r));
}

QCoro::Task<TripMoment> HttpPelarvindeApi::createSurfaceMoment(QString accessToken, QString tripId,
                                                               SurfaceMomentFields moment) {
    Json body = momentBody(moment);
    // A coordinate that is not given is left out; nothing is stored yet that a null could clear.
    json::putIf(body, "latitude", moment.latitude);
    json::putIf(body, "longitude", moment.longitude);
    const QString path = pathOf("/trips/{}/moments", {tripId}, t("errTripMomentSave"));
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status == 201) co_return TripMoment::fromJson(parsedObject(r));
    // Only a 403 is read for a quota reason; other statuses get the plain text. Both carry the
    // status on.
    if (r.status == 403) throw ApiException(quotaRuleMessage(r.jsonBytes(), t("errTripMomentSave")), 403);
    throw ApiException(t("errTripMomentSave"), r.status);
}

// The three outcomes for the position are set, keep and clear. Since a missing coordinate already
// means keep, clearing needs a flag of its own.
QCoro::Task<TripMoment> HttpPelarvindeApi::patchSurfaceMoment(QString accessToken, QString tripId,
                                                              QString momentId, SurfaceMomentFields moment,
                                                              bool clearLocation) {
    Json body = momentBody(moment);
    // The flag wins over coordinates in the moment: with clearLocation set and latitude 59.3
    // given, null is sent for both.
    if (clearLocation) {
        body["latitude"] = nullptr;
        body["longitude"] = nullptr;
    } else {
        json::putIf(body, "latitude", moment.latitude);
        json::putIf(body, "longitude", moment.longitude);
    }
    const QString path = pathOf("/trips/{}/moments/{}", {tripId, momentId}, t("errTripMomentSave"));
    AuthedRequest request{"PATCH", path, {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errTripMomentSave"), r.status);
    co_return TripMoment::fromJson(parsedObject(r));
}

// Takes 200 and 204 as deleted. A refusal uses the text for saving a moment.
QCoro::Task<> HttpPelarvindeApi::deleteSurfaceMoment(QString accessToken, QString tripId, QString momentId) {
    AuthedRequest request{"DELETE",
                          pathOf("/trips/{}/moments/{}", {tripId, momentId}, t("errTripMomentSave"))};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200 && r.status != 204) throw ApiException(t("errTripMomentSave"), r.status);
}

// The kind goes into the path along with the id, while changing or deleting a surface moment needs
// the id alone.
QCoro::Task<TripMomentSocial> HttpPelarvindeApi::getTripMomentSocial(QString accessToken, QString tripId,
                                                                     QString momentKind, QString momentId) {
    const QString path = socialPath(tripId, momentKind, momentId, "/social");
    const HttpResponse r = co_await authedGet(path, std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errTripMomentSocial"), r.status);
    co_return TripMomentSocial::fromJson(parsedObject(r));
}

QCoro::Task<TripMomentComment> HttpPelarvindeApi::createTripMomentComment(QString accessToken, QString tripId,
                                                                          QString momentKind,
                                                                          QString momentId, QString body) {
    Json payload = Json::object();
    // The text is sent as given; neither trimming nor a check for an empty comment happens here.
    payload["body"] = json::from(body);
    const QString path = socialPath(tripId, momentKind, momentId, "/comments");
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(payload));
    if (r.status != 201) throw ApiException(t("errTripMomentSocial"), r.status);
    co_return TripMomentComment::fromJson(parsedObject(r));
}

// The comment id makes socialPath append a further segment, which aims the request at one comment
// and not at the list. Only 204 counts as deleted.
QCoro::Task<> HttpPelarvindeApi::deleteTripMomentComment(QString accessToken, QString tripId,
                                                         QString momentKind, QString momentId,
                                                         QString commentId) {
    AuthedRequest request{"DELETE", socialPath(tripId, momentKind, momentId, "/comments", commentId)};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 204) throw ApiException(t("errTripMomentSocial"), r.status);
}

// Sets or removes the reaction with one request. The answer has the same form as that of
// getTripMomentSocial, so the caller gets the new state without asking again.
QCoro::Task<TripMomentSocial> HttpPelarvindeApi::putTripMomentReaction(QString accessToken, QString tripId,
                                                                       QString momentKind, QString momentId,
                                                                       std::optional<QString> reaction) {
    Json body = Json::object();
    // The key is always sent: no reaction becomes a null, not a missing field.
    body["kind"] = json::orNull(reaction);
    AuthedRequest request{
        "PUT", socialPath(tripId, momentKind, momentId, "/reactions"), {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errTripMomentSocial"), r.status);
    co_return TripMomentSocial::fromJson(parsedObject(r));
}
