/*
 * Turns the service's feed and the diver's own dives, sites and buddies into one kind of record,
 * TimelineEvent, and orders and shortens a list of them. The two loaders are coroutines that treat
 * failure differently: the feed loader turns it into a flag, the local loader throws it on to its
 * caller. That flag has the shape capTimelineEvents takes, which then shows an error card above
 * the events. Times that are missing become 0 or 1 millisecond, so the sorting there decides where
 * such events land.
 */
#include "features/globe/timeline/timelineevents.h"

#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"

#include <QHash>
#include <algorithm>

namespace {

using l10n::t;

// Cuts the first occurrence wherever it stands, not only at the start; a text without it comes
// back unchanged.
QString timelineWithout(const QString &text, const QString &prefix) {
    QString out = text;
    const qsizetype at = out.indexOf(prefix);
    if (at >= 0) out.remove(at, prefix.size());
    return out;
}

} // namespace

// Both spellings, "buddy_dive" and "buddy-dive", count as a dive. The feed loader sets its
// buddyDive flag for the underscore form alone.
bool TimelineEvent::isDive() const {
    return kind == QLatin1String("dive") || kind == QLatin1String("buddy_dive") ||
           kind == QLatin1String("buddy-dive") || kind == QLatin1String("seal");
}

QCoro::Task<TimelineFeedResult> loadFeedTimelineEvents(HttpPelarvindeApi *api, QString token) {
    TimelineFeedResult result;
    try {
        const QList<TimelineFeedCard> cards = co_await api->listTimelineFeed(token);
        for (const TimelineFeedCard &card : cards) {
            TimelineEvent e;
            e.id = card.id;
            e.kind = card.kind;
            e.title = card.title;
            e.at = card.at;
            e.siteId = card.siteId;
            e.diveId = card.diveId;
            e.position = card.position;
            e.url = card.url;
            e.chatLinkId = card.chatLinkId;
            e.disclosureId = card.disclosureId;
            e.avatarBytes = card.avatarBytes;
            e.imageUrl = card.imageUrl;
            e.heartCount = card.heartCount;
            e.hearted = card.hearted;
            const bool bodyKind = card.kind == QLatin1String("buddy_dive") || card.kind == QLatin1String("seal") ||
                                  card.kind == QLatin1String("sighting") || card.kind == QLatin1String("site_board");
            // These four kinds show the card's body, but an empty body falls back to the source,
            // as for the other kinds.
            e.subtitle = bodyKind && !card.body.isEmpty() ? card.body : card.source;
            // The name is what remains of the title once the fixed Dutch wording is cut: "Nieuw
            // bericht van Anna" gives "Anna". The event's own title keeps the full text.
            if (card.kind == QLatin1String("message"))
                e.personName = timelineWithout(card.title, QStringLiteral("Nieuw bericht van "));
            else if (card.kind == QLatin1String("share"))
                e.personName = timelineWithout(card.title, QStringLiteral("Brevetten gedeeld door "));
            else if (card.kind == QLatin1String("buddy_dive") || card.kind == QLatin1String("seal") ||
                     card.kind == QLatin1String("sighting"))
                e.personName = card.source;
            e.buddyDive = card.kind == QLatin1String("buddy_dive");
            e.hasProfile = card.hasProfile;
            e.professional = card.logLevel == QLatin1String("professional");
            result.items << e;
        }
    } catch (...) {
        // A fresh result also drops the cards converted before the failure, so a failed feed never
        // carries half a list.
        result = TimelineFeedResult{true, {}};
    }
    co_return result;
}

QCoro::Task<QList<TimelineEvent>> loadLocalTimelineEvents(HttpPelarvindeApi *api, QString token,
                                                          QList<GlobeMarker> markers) {
    // A site that occurs twice among the markers keeps the later one, because insert replaces.
    QHash<QString, GlobeMarker> bySite;
    for (const GlobeMarker &m : markers)
        bySite.insert(m.siteId, m);
    DiveListQuery query;
    query.limit = 20;
    // QCoro tasks start when they are created, so the three requests overlap instead of waiting
    // for each other.
    QCoro::Task<DiveListResult> divesTask = api->listDives(token, query);
    QCoro::Task<QList<BuddyFiche>> buddiesTask = api->listBuddyFiches(token);
    QCoro::Task<QList<UserSite>> sitesTask = api->listMySites(token);
    // All three are awaited before a failure goes on, so none outlives this frame.
    std::exception_ptr failure;
    DiveListResult dives;
    QList<BuddyFiche> buddies;
    QList<UserSite> sites;
    try {
        dives = co_await std::move(divesTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        buddies = co_await std::move(buddiesTask);
    } catch (...) {
        // The first failure is the one kept; a later one is swallowed so that it cannot hide it.
        if (!failure) failure = std::current_exception();
    }
    try {
        sites = co_await std::move(sitesTask);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);

    QList<TimelineEvent> out;
    for (const DiveListItem &dive : dives.items) {
        TimelineEvent e;
        // The prefix keeps ids of different sources apart: dive 7 and site 7 become "own-7" and
        // "site-7".
        e.id = QStringLiteral("own-") + dive.id;
        e.kind = QStringLiteral("dive");
        // Without a number this stays empty, and the trim below removes the blank it may leave at
        // the label's edge.
        const QString number = dive.number ? QString::number(*dive.number) : QString();
        e.title = dive.siteName && !dive.siteName->isEmpty()
                      ? *dive.siteName
                      : t("diveNumberLabel", {{QStringLiteral("number"), number}}).trimmed();
        QStringList sub;
        if (dive.number) sub << QStringLiteral("#") + number;
        sub << t("ownDive");
        e.subtitle = sub.join(QStringLiteral(" · "));
        // The moment of logging goes before the moment of diving, so an old dive entered today
        // sorts as new.
        e.at = dive.createdAt.value_or(dive.startedAt);
        // The globe's marker wins over the dive's own coordinates, which count only when both are
        // there. With neither, the event has no position.
        if (dive.siteId && bySite.contains(*dive.siteId)) e.position = bySite.value(*dive.siteId).position;
        else if (dive.siteLatitude && dive.siteLongitude) e.position = GeoPosition{*dive.siteLatitude, *dive.siteLongitude};
        e.siteId = dive.siteId;
        e.diveId = dive.id;
        e.imageUrl = dive.photoUrl;
        e.heartCount = dive.heartCount;
        e.hearted = dive.hearted;
        e.hasProfile = dive.hasProfile;
        e.professional = dive.logLevel == QLatin1String("professional");
        out << e;
    }
    for (const UserSite &site : sites) {
        TimelineEvent e;
        e.id = QStringLiteral("site-") + site.id;
        e.kind = QStringLiteral("site");
        e.title = site.name;
        e.siteId = site.id;
        QStringList sub{t("timelineNewSite")};
        // A count of 0 adds nothing, and 1 has its own wording.
        if (site.diveCount == 1) sub << t("logbookOneDive");
        else if (site.diveCount > 1) sub << t("nDivesPlain", {{QStringLiteral("count"), QString::number(site.diveCount)}});
        e.subtitle = sub.join(QStringLiteral(" · "));
        // A site without dates gets 1 millisecond: behind everything with a real date, yet ahead
        // of the buddies at 0.
        e.at = site.createdAt.value_or(site.lastDivedAt.value_or(Instant::fromMsecs(1)));
        const auto marker = bySite.constFind(site.id);
        if (marker != bySite.constEnd()) e.position = marker->position;
        else if (site.latitude && site.longitude) e.position = GeoPosition{*site.latitude, *site.longitude};
        // A blank address counts as no photo, and the marker's photo steps in.
        if (site.photoUrl && !site.photoUrl->trimmed().isEmpty()) e.imageUrl = site.photoUrl;
        else if (marker != bySite.constEnd()) e.imageUrl = marker->photoUrl;
        out << e;
    }
    for (const BuddyFiche &buddy : buddies) {
        TimelineEvent e;
        e.id = QStringLiteral("buddy-") + buddy.id;
        e.kind = QStringLiteral("buddy");
        e.title = buddy.name;
        e.personName = buddy.name;
        QStringList sub{QStringLiteral("Buddy")};
        if (buddy.city && !buddy.city->isEmpty()) sub << *buddy.city;
        e.subtitle = sub.join(QStringLiteral(" · "));
        // Buddies carry no date here. Time 0 sorts them last, so they are the first to fall off
        // when the list is cut.
        e.at = Instant::fromMsecs(0);
        e.avatarBytes = buddy.avatarBytes;
        out << e;
    }
    co_return out;
}

QList<TimelineEvent> capTimelineEvents(QList<TimelineEvent> events, bool feedFailed) {
    // Equal times are ordered by id, so the same events keep the same order whatever order they
    // arrived in.
    std::stable_sort(events.begin(), events.end(), [](const TimelineEvent &a, const TimelineEvent &b) {
        if (a.at != b.at) return a.at > b.at;
        return a.id < b.id;
    });
    // Added after sorting, since its time of 0 would send it to the end, and before the cut, so it
    // takes one of the 16 places: 20 events and a failed feed give the card and 15 events.
    if (feedFailed) {
        TimelineEvent error;
        error.id = QStringLiteral("feed-error");
        error.kind = QStringLiteral("feed_error");
        error.title = t("timelineFeedError");
        error.subtitle = t("timelineFeedErrorHint");
        error.at = Instant::fromMsecs(0);
        events.prepend(error);
    }
    // The size check matters: resize on a shorter list would fill it up with blank events.
    if (events.size() > 16) events.resize(16);
    return events;
}
