/*
 * Holds the state behind the page of one dive site and turns it into rows, texts and actions.
 * start() shows what the memory cache has, then reload() asks the service for the main parts and,
 * on lanes of their own, for the life, the season and the board. Answers land in members such as
 * m_detail, m_dives and m_buddies; refreshRows() rebuilds the lists from them and emits changed,
 * after which the getters are read again. Until the detail arrives, many getters fall back to
 * m_opening. Actions run as detached coroutines that wait for a dialog or a request, drop stale
 * cache entries where the site changed, and reload.
 */
#include "features/sites/page/sitedetailpagestate.h"

#include "api/httppelarvindeapi.h"
#include "api/sharedtask.h"
#include "data/countries.h"
#include "data/dateformat.h"
#include "data/marlofeenscales.h"
#include "data/units.h"
#include "widgets/operators/nearbyoperatorsstate.h"
#include "widgets/season/seasonstripstate.h"
#include "features/sites/page/siteconditionscardstate.h"
#include "features/sites/page/sitepagerules.h"
#include "l10n/uicopy.h"
#include "location/geolocatorlocationsource.h"
#include "location/outsidelinks.h"
#include "offline/detailmemorycache.h"
#include "offline/logbookprefs.h"
#include "platform/assets.h"
#include "platform/detached.h"
#include "root/keyedlistmodel.h"

#include <QPointer>
#include <cmath>
#include <iterator>

namespace {

const QString odmSiteUrl = QStringLiteral("https://www.opendivemap.com");
const QString odblUrl = QStringLiteral("https://opendatacommons.org/licenses/odbl/1-0/");

// Fifteen significant digits drop trailing zeros, so 18.25 gives "18.25 m". A whole number has no
// point and gets one: 18 gives "18.0 m". A number written with an exponent is left without the
// extra ".0", which would land behind the exponent.
QString shortestMetres(double metres) {
    QString n = QString::number(metres, 'g', 15);
    if (!n.contains(QLatin1Char('.')) && !n.contains(QLatin1Char('e'))) n += QStringLiteral(".0");
    return n + QStringLiteral(" m");
}

// The host check matters as much as the scheme: "https:" with nothing behind it is refused, and so
// is "mailto:". The text is trimmed for the test, so whoever opens the address has to trim it too,
// as openOutside() does.
bool httpAddress(const QString &address) {
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

// An empty name counts as a missing one, so a blank translation does not hide the next choice. The
// scientific name comes last and is returned unchecked.
QString taxonName(const std::optional<QString> &nl, const std::optional<QString> &en, const QString &scientific) {
    if (nl && !nl->isEmpty()) return *nl;
    if (en && !en->isEmpty()) return *en;
    return scientific;
}

} // namespace

// The models and child states get this object as parent, which ties their lifetime to the page.
// The role names listed here must match the keys of the maps built in refreshLife() and
// refreshRows(). The services are moved into m_services first, so the body has to read the member
// and not the parameter.
SiteDetailPageState::SiteDetailPageState(SiteDetailServices services, SiteOpening opening, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_opening(std::move(opening))
    , m_lifeRows(new KeyedListModel("id", {"id", "name", "scientific", "line", "kingdom", "thumb", "group"}, this))
    , m_diveRows(new KeyedListModel("id", {"id", "date", "line", "verified", "people"}, this))
    , m_shareRows(new KeyedListModel("id", {"id", "initial", "name", "line"}, this))
    , m_conditions(new SiteConditionsCardState(this))
    , m_season(new SeasonStripState(this)) {
    setFailureKey("errSiteLoad");
    NearbyOperatorsState::Services operators;
    operators.api = m_services.api;
    operators.session = m_services.session;
    operators.focus = m_services.focusGlobe;
    m_operators = new NearbyOperatorsState(std::move(operators), QStringLiteral("site-detail-"), this);
    if (m_services.openTaxon) m_season->setTaxonOpener(m_services.openTaxon);
}

SiteDetailPageState::~SiteDetailPageState() = default;

// The cache comes first so that a known site is on screen before a request is answered. The reload
// then runs detached, and start() does not wait for it.
void SiteDetailPageState::start() {
    showCached();
    // showCached() has already come past this through refreshRows(). With the same site and place
    // the stored key makes this second call return without asking again.
    syncOperators();
    runDetached(reload(), "site page load");
}

// Both the getter function and the object it returns may be absent; either case means metric. The
// preference is read anew on each call, so a text built later follows a changed setting.
bool SiteDetailPageState::imperial() const {
    LogbookPrefs *prefs = m_services.prefs ? m_services.prefs() : nullptr;
    return prefs && prefs->imperial();
}

bool SiteDetailPageState::fahrenheit() const {
    LogbookPrefs *prefs = m_services.prefs ? m_services.prefs() : nullptr;
    return prefs && prefs->fahrenheit();
}

// Each bucket is looked up on its own, and a hit clears just the loading flag that belongs to it.
// A site with a cached detail but no cached board thus shows its header while the board still
// waits. Stale entries are shown as well; whether to ask again is decided by the loaders.
void SiteDetailPageState::showCached() {
    DetailMemoryCache &cache = detailCacheFor(*m_services.api);
    const QString id = siteId();
    if (auto site = cache.sites.get(id)) {
        m_detail = std::move(site);
        m_loading = false;
    }
    if (auto dives = cache.siteDives.get(id)) m_dives = *dives;
    if (auto life = cache.siteLife.get(id)) {
        m_life = std::move(life);
        m_lifeLoading = false;
    }
    std::optional<SiteSeason> season = cache.siteSeason.get(id);
    // The second argument tells the strip whether it is still waiting: true here when the cache
    // has no season, so the strip does not pass for an empty one before loadSeason() has answered.
    m_season->setSeason(season, !season.has_value(), imperial(), fahrenheit());
    if (auto board = cache.siteBoard.get(id)) {
        m_board = std::move(board);
        m_boardLoading = false;
    }
    refreshRows();
}

// Searches the complete lists, not just the rows shown, with the animals first. An id that is in
// neither list does nothing.
void SiteDetailPageState::openLife(const QString &taxonId) {
    if (!m_life || !m_services.openTaxon) return;
    for (const QList<SiteLifeItem> *group : {&m_life->animals, &m_life->plants})
        for (const SiteLifeItem &item : *group)
            if (item.taxon.id == taxonId) {
                m_services.openTaxon(item.taxon);
                return;
            }
}

// Takes at most ten of each group, so 14 animals and 3 plants give 13 rows. Without life data the
// model is emptied, which matters after the page has moved to another site. It does not emit
// changed; the callers do that.
void SiteDetailPageState::refreshLife() {
    QList<QVariantMap> rows;
    if (m_life) {
        for (qsizetype i = 0; i < m_life->animals.size() && i < 10; ++i)
            rows << SeasonStripState::taxonRow(m_life->animals[i], QStringLiteral("animals"));
        for (qsizetype i = 0; i < m_life->plants.size() && i < 10; ++i)
            rows << SeasonStripState::taxonRow(m_life->plants[i], QStringLiteral("plants"));
    }
    m_lifeRows->setRows(rows);
}

// The schools around the site shown: asked again only when the site or its place changed.
void SiteDetailPageState::syncOperators() {
    const QString id = siteId();
    const double lat = latitude(), lon = longitude();
    // An opening without a place waits for the detail's.
    if (!(m_detail && m_detail->latitude && m_detail->longitude) && lat == 0 && lon == 0) return;
    // Five decimals of a degree is about a metre of latitude, so smaller differences between the
    // opening's place and the detail's do not ask again: 52.123456 and 52.123458 both become
    // 52.12346. The id is part of the key because the page can turn into another site's.
    const QString key = QStringLiteral("%1|%2|%3").arg(id, QString::number(lat, 'f', 5), QString::number(lon, 'f', 5));
    if (m_operatorsKey == key) return;
    m_operatorsKey = key;
    m_operators->setOrigin(NearbyOperatorsOrigin{GeoPosition{lat, lon}, id});
}

// The common last step after the detail, dives, buddies, avatars or language change: it rebuilds
// the rows from the members and emits changed once at the end. Call it after the members are set,
// since the rows are copies and do not follow a later change by themselves.
void SiteDetailPageState::refreshRows() {
    syncOperators();
    if (hasTimezones() && !m_userProbed) {
        // Set before the probe starts, because this method runs many times in the life of a page
        // and the device's position is to be asked for once. The probe itself emits changed
        // without coming back here.
        m_userProbed = true;
        runDetached(probeUserPosition(), "site page user position");
    }
    refreshLife();
    // Sign-offs are shown just for sessions with dive validation. Without it the "verified" text
    // stays empty, even for dives that carry roles.
    const bool validation = m_services.session().diveValidation;
    QList<QVariantMap> dives;
    for (const DiveListItem &dive : m_dives) {
        const QVariantList avatars = divePeople(dive);
        QStringList people;
        for (const QVariant &person : avatars) people << person.toMap().value(QStringLiteral("name")).toString();
        QStringList parts;
        if (dive.maxDepthM) parts << shortestMetres(*dive.maxDepthM);
        // Whole minutes, with halves rounded away from zero: 2670 s is 44.5 minutes and shows as
        // "45 min".
        if (dive.durationS) parts << QString::number(std::llround(double(*dive.durationS) / 60.0)) + QStringLiteral(" min");
        if (!people.isEmpty()) parts << people.join(QStringLiteral(", "));
        QString verified;
        const QStringList roles = dive.validatedRoles();
        if (validation && !roles.isEmpty()) {
            QStringList named;
            // Two roles have a translated word. Another role is shown as the service wrote it, so
            // a new one still appears in the tooltip.
            for (const QString &role : roles)
                named << (role == QLatin1String("instructor") ? l10n::t("validationInstructor")
                          : role == QLatin1String("divemaster") ? l10n::t("validationDm")
                                                                 : role);
            verified = l10n::t("signOffTooltip", {{QStringLiteral("roles"), named.join(QStringLiteral(", "))}});
        }
        // The line names everybody on the dive, while the "people" list for the pictures is cut to
        // three. fillDiveAvatars() fetches for the first three buddy ids to match, so the two
        // limits belong together.
        dives << QVariantMap{{QStringLiteral("id"), dive.id},
                             {QStringLiteral("date"), formatDate(dive.startedAt.toLocal().toDateTime())},
                             {QStringLiteral("line"), parts.join(QStringLiteral("  ·  "))},
                             {QStringLiteral("verified"), verified},
                             {QStringLiteral("people"), QVariantList(avatars.mid(0, 3))}};
    }
    m_diveRows->setRows(dives);
    QList<QVariantMap> shares;
    if (m_detail)
        for (qsizetype i = 0; i < m_detail->shares.size(); ++i) {
            const SiteShare &share = m_detail->shares[i];
            QStringList parts{share.diveCount == 1 ? l10n::t("logbookOneDive")
                                                   : l10n::t("nDivesPlain", {{QStringLiteral("count"), QString::number(share.diveCount)}})};
            if (share.lastStartedAt) parts << formatDate(share.lastStartedAt->toLocal().toDateTime());
            if (share.lastMaxDepthM) parts << shortestMetres(*share.lastMaxDepthM);
            // The row's id is its position in the list. After a reload the same id can therefore
            // stand for another person, and it must not be kept as a reference to one. An empty
            // display name gets "?" as its initial.
            shares << QVariantMap{{QStringLiteral("id"), QString::number(i)},
                                  {QStringLiteral("initial"), share.displayName.isEmpty() ? QStringLiteral("?") : share.displayName.left(1)},
                                  {QStringLiteral("name"), share.displayName},
                                  {QStringLiteral("line"), parts.join(QStringLiteral("  ·  "))}};
        }
    m_shareRows->setRows(shares);
    // Without a detail the card is given no conditions, which clears it when runCopy() or
    // runLinkCatalog() empties the page. The units travel along, so a call after a changed
    // preference also rewords the card.
    m_conditions->setConditions(m_detail ? m_detail->conditions : std::nullopt, imperial(), fahrenheit());
    Q_EMIT changed();
}

namespace {

// The page lists the first ones only, even when an answer brings more.
QCoro::Task<QList<DiveListItem>> sitePageFirstDives(HttpPelarvindeApi *api, QString token, QString siteId) {
    constexpr int firstDives = 20;
    DiveListQuery query;
    query.siteId = siteId;
    query.limit = firstDives;
    const DiveListResult result = co_await api->listDives(token, query);
    co_return result.items.mid(0, firstDives);
}

// The answer, kept in the cache's `bucket` as it comes, even when the page went meanwhile.
template <typename T>
QCoro::Task<T> cachedAnswer(HttpPelarvindeApi *api, QCoro::Task<T> asking,
                            DetailCacheBucket<T> DetailMemoryCache::*bucket, QString siteId) {
    // Taken before the wait, because the api object may be destroyed while the request runs. The
    // raw pointer may be used again only after this guard has been checked.
    QPointer<QObject> lifetime(api->lifetime());
    T answer = co_await std::move(asking);
    // An answer that fails throws out of the wait above, so this line is not reached and the cache
    // keeps its older entry. The cache is looked up here, after the guard, and not held across the
    // wait.
    if (lifetime) (detailCacheFor(*api).*bucket).put(siteId, answer);
    co_return answer;
}

} // namespace

// The cache keeps what came even when the page went meanwhile; the buddies and the wish list
// are extras that the page shows without.
QCoro::Task<SiteDetailPageState::SitePageParts>
SiteDetailPageState::fetchSitePageParts(HttpPelarvindeApi *api, QString token, QString id) {
    QPointer<QObject> lifetime(api->lifetime());
    // This reference serves the lookups before the first wait. After a wait the guard has to be
    // checked and the cache asked for again, as the puts below do.
    DetailMemoryCache &cache = detailCacheFor(*api);
    // Freshness is judged per bucket: a fresh site with stale dives costs one request for the
    // dives. Cached copies go into the parts first, stale ones too, and an answer then replaces
    // them.
    const bool siteFresh = cache.sites.isFresh(id);
    const bool divesFresh = cache.siteDives.isFresh(id);
    SitePageParts parts;
    parts.site = cache.sites.get(id);
    parts.dives = cache.siteDives.get(id);
    // The four answers do not depend on each other: they are asked for at once.
    std::optional<SharedTask<SiteDetail>> siteAsk;
    if (!siteFresh) siteAsk = SharedTask<SiteDetail>::start(api->getSite(token, id));
    std::optional<SharedTask<QList<DiveListItem>>> divesAsk;
    if (!divesFresh) divesAsk = SharedTask<QList<DiveListItem>>::start(sitePageFirstDives(api, token, id));
    // The buddies and the horizon board have no freshness check here, so they are asked for on
    // each call.
    const auto buddiesAsk = SharedTask<QList<BuddyFiche>>::start(api->listBuddyFiches(token, false));
    const auto horizonAsk = SharedTask<HorizonBoard>::start(api->getHorizon(token));
    if (siteAsk) {
        // A failure here, or in the wait for the dives, leaves the coroutine and fails the whole
        // page load. That is the difference with the two extras further down, whose failures are
        // swallowed.
        SiteDetail loaded = co_await siteAsk->wait();
        if (!lifetime) co_return parts;
        detailCacheFor(*api).sites.put(id, loaded);
        parts.site = std::move(loaded);
    }
    if (divesAsk) {
        QList<DiveListItem> first = co_await divesAsk->wait();
        if (!lifetime) co_return parts;
        detailCacheFor(*api).siteDives.put(id, first);
        parts.dives = std::move(first);
    }
    // On failure the list stays empty. divePeople() then uses the names that the dives carry
    // themselves, without pictures.
    try {
        parts.buddies = co_await buddiesAsk.wait();
    } catch (...) {
    }
    // What is kept is the id of the board's entry, not that of the site, because
    // deleteHorizonSite() needs the entry. It stays unset when the site is not on the board and
    // also when the request fails.
    try {
        const HorizonBoard board = co_await horizonAsk.wait();
        for (const HorizonSiteView &view : board.sites)
            if (view.siteId == id) {
                parts.horizonEntry = view.id;
                break;
            }
    } catch (...) {
    }
    co_return parts;
}

// The two child states make their own texts, so they are told first. refreshRows() then rebuilds
// the translated parts of the rows, and its changed signal makes the getters be read again in the
// new language.
void SiteDetailPageState::retranslate() {
    m_conditions->retranslate();
    m_season->retranslate();
    refreshRows();
}

// Loads the site that siteId() names at this moment; an action that switches the page to another
// site has to set m_currentSiteId before calling. Without a token no request is made: the loading
// flags are ended, so that nothing waits forever, and the page shows the signed-out text.
QCoro::Task<> SiteDetailPageState::reload() {
    const Session session = m_services.session();
    if (!session.accessToken) {
        m_loading = m_lifeLoading = m_boardLoading = false;
        m_season->setLoading(false);
        m_loadError = l10n::t("notSignedIn");
        Q_EMIT changed();
        co_return;
    }
    const QString token = *session.accessToken;
    const QString id = siteId();
    // Life, season and board run detached beside the main parts. A slow or failing one holds up
    // neither the page nor the others, and each ends its own loading state.
    runDetached(loadLife(token, id), "site life");
    runDetached(loadSeason(token, id), "site season");
    if (session.communityBoard) {
        runDetached(loadBoard(token, id), "site board");
    } else {
        // With the board turned off for this session no request would ever end its wait, so the
        // flag is cleared here.
        m_boardLoading = false;
        Q_EMIT changed();
    }
    QCoro::Task<SitePageParts> fetching = fetchSitePageParts(m_services.api, token, id);
    // In place of the page, worded as the page's failure; the error text is not this page's.
    RunStyle inPlace{true, nullptr, [this](const QString &text) {
                         m_loading = false;
                         m_loadError = text;
                         Q_EMIT changed();
                     }};
    // A missing site or dive list leaves what the page already shows. Buddies and the horizon
    // entry are replaced in any case, so a failed extra clears them. The error text of an earlier
    // attempt goes before the rows are rebuilt.
    std::function<void(SitePageParts)> take = [this](SitePageParts parts) {
        if (parts.site) m_detail = std::move(parts.site);
        if (parts.dives) m_dives = std::move(*parts.dives);
        m_buddies = std::move(parts.buddies);
        m_horizonEntryId = std::move(parts.horizonEntry);
        m_loading = false;
        m_loadError.clear();
        refreshRows();
    };
    const bool shown = co_await load(std::move(fetching), std::move(take), std::move(inPlace));
    if (!shown) co_return;
    // The pictures come last because they are picked from m_dives and m_buddies, which the step
    // above has just filled.
    runDetached(fillDiveAvatars(token), "site dive avatars");
}

// Collects the picture ids of the first three buddies of each dive, leaving out buddies without a
// picture and pictures already held in m_avatarBytes. A second reload thus fetches only what is
// still missing.
QCoro::Task<> SiteDetailPageState::fillDiveAvatars(QString token) {
    QStringList mediaIds;
    for (const DiveListItem &dive : std::as_const(m_dives))
        for (qsizetype i = 0; i < dive.buddyIds.size() && i < 3; ++i)
            for (const BuddyFiche &buddy : std::as_const(m_buddies))
                if (buddy.id == dive.buddyIds[i] && buddy.avatarMediaId && !buddy.avatarMediaId->isEmpty() &&
                    !m_avatarBytes.contains(*buddy.avatarMediaId))
                    mediaIds << *buddy.avatarMediaId;
    // One buddy is often on several dives; without this the same picture would be fetched once for
    // each of them.
    mediaIds.removeDuplicates();
    if (mediaIds.isEmpty()) co_return;
    // The ticket is tested after each wait, before a member is touched. Once it no longer holds,
    // the rest of this fill is dropped.
    const Ticket ticket = beginLoad(m_avatarLane);
    HttpPelarvindeApi *api = m_services.api;
    QPointer<QObject> lifetime(api->lifetime());
    // The small picture, else the card when the service has no small one.
    const QStringList variants = {QStringLiteral("thumb"), QStringLiteral("card")};
    bool found = false;
    for (const QString &mediaId : std::as_const(mediaIds)) {
        std::optional<QByteArray> bytes;
        // Stops at the first variant that brings bytes. An error or an empty answer for "thumb"
        // moves on to "card"; if that gives nothing either, the id is not stored and a later
        // reload tries it again.
        for (const QString &variant : variants) {
            try {
                QCoro::Task<std::optional<QByteArray>> ask = api->getMediaBytes(token, mediaId, variant);
                bytes = co_await std::move(ask);
            } catch (...) {
                bytes.reset();
            }
            // This has to come straight after the wait and before the next use of api or
            // m_avatarBytes, since both may be gone by then.
            if (!ticket || !lifetime) co_return;
            if (bytes && !bytes->isEmpty()) break;
        }
        if (bytes && !bytes->isEmpty()) {
            m_avatarBytes.insert(mediaId, *bytes);
            found = true;
        }
    }
    // The rows are rebuilt once after the last picture, not once per picture, and not at all when
    // nothing came.
    if (found) refreshRows();
}

// Gives name and picture bytes per buddy id, in the order of the dive. The name is the buddy
// record's, else the dive's own name at the same position, else the general word. With two unknown
// ids and one name in the dive, the first gets that name and the second the general word.
QVariantList SiteDetailPageState::divePeople(const DiveListItem &dive) const {
    QVariantList people;
    for (qsizetype i = 0; i < dive.buddyIds.size(); ++i) {
        const BuddyFiche *known = nullptr;
        for (const BuddyFiche &buddy : m_buddies)
            if (buddy.id == dive.buddyIds[i]) {
                known = &buddy;
                break;
            }
        QString name = known ? known->name : QString();
        if (name.isEmpty()) name = i < dive.buddyNames.size() ? dive.buddyNames[i] : l10n::t("buddy");
        const QByteArray bytes =
            known && known->avatarMediaId ? m_avatarBytes.value(*known->avatarMediaId) : QByteArray();
        people << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("bytes"), bytes}};
    }
    // A dive can name people without giving ids. Those names are used as they are, with empty
    // bytes, and only when no id produced a person, so nobody is listed twice.
    if (people.isEmpty())
        for (const QString &name : dive.buddyNames)
            people << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("bytes"), QByteArray()}};
    return people;
}

// Shows the cached life at once and stops there if it is still fresh. A stale copy stays on screen
// while a new answer is fetched, and cachedAnswer() stores that answer whether or not the page is
// still there to show it.
QCoro::Task<> SiteDetailPageState::loadLife(QString token, QString siteId) {
    HttpPelarvindeApi *api = m_services.api;
    if (auto cached = detailCacheFor(*api).siteLife.get(siteId)) {
        m_life = std::move(cached);
        m_lifeLoading = false;
        refreshLife();
        Q_EMIT changed();
        if (detailCacheFor(*api).siteLife.isFresh(siteId)) {
            (void)beginLoad(m_lifeLane);
            co_return;
        }
    }
    QCoro::Task<SiteLife> fetching = api->getSiteLife(token, siteId);
    QCoro::Task<SiteLife> asking =
        cachedAnswer<SiteLife>(api, std::move(fetching), &DetailMemoryCache::siteLife, siteId);
    // Shared by success and failure: both must end the wait and rebuild the rows, and on success
    // m_life has been replaced just before.
    const auto show = [this] {
        m_lifeLoading = false;
        refreshLife();
        Q_EMIT changed();
    };
    // A failure keeps what the cache gave.
    RunStyle quiet{false, nullptr, {}};
    quiet.afterFailure = show;
    std::function<void(SiteLife)> take = [this, show](SiteLife life) {
        m_life = std::move(life);
        show();
    };
    (void)co_await load(m_lifeLane, std::move(asking), std::move(take), std::move(quiet));
}

// Follows the same path as loadLife(), but the page keeps no season of its own: it lives in the
// strip. That is why the cached copy is held in a local and captured, so that a failed request can
// hand it to the strip again with the loading state ended.
QCoro::Task<> SiteDetailPageState::loadSeason(QString token, QString siteId) {
    HttpPelarvindeApi *api = m_services.api;
    const std::optional<SiteSeason> cached = detailCacheFor(*api).siteSeason.get(siteId);
    if (cached) {
        m_season->setSeason(cached, false, imperial(), fahrenheit());
        if (detailCacheFor(*api).siteSeason.isFresh(siteId)) {
            (void)beginLoad(m_seasonLane);
            co_return;
        }
    }
    QCoro::Task<SiteSeason> fetching = api->getSiteSeason(token, siteId);
    QCoro::Task<SiteSeason> asking =
        cachedAnswer<SiteSeason>(api, std::move(fetching), &DetailMemoryCache::siteSeason, siteId);
    const auto show = [this](std::optional<SiteSeason> season) {
        m_season->setSeason(season, false, imperial(), fahrenheit());
    };
    // A failure keeps what the cache gave, or ends the strip's wait without one.
    RunStyle quiet{false, nullptr, {}};
    quiet.afterFailure = [show, cached] { show(cached); };
    std::function<void(SiteSeason)> take = [show](SiteSeason season) { show(std::move(season)); };
    (void)co_await load(m_seasonLane, std::move(asking), std::move(take), std::move(quiet));
}

// The same path again for the board. Its getters read m_board directly and no list model is
// involved, so emitting changed is enough and refreshRows() is not needed.
QCoro::Task<> SiteDetailPageState::loadBoard(QString token, QString siteId) {
    HttpPelarvindeApi *api = m_services.api;
    if (auto cached = detailCacheFor(*api).siteBoard.get(siteId)) {
        m_board = std::move(cached);
        m_boardLoading = false;
        Q_EMIT changed();
        if (detailCacheFor(*api).siteBoard.isFresh(siteId)) {
            (void)beginLoad(m_boardLane);
            co_return;
        }
    }
    QCoro::Task<SiteBoard> fetching = api->getSiteBoard(token, siteId);
    QCoro::Task<SiteBoard> asking =
        cachedAnswer<SiteBoard>(api, std::move(fetching), &DetailMemoryCache::siteBoard, siteId);
    // A failure keeps what the cache gave.
    RunStyle quiet{false, nullptr, {}};
    quiet.afterFailure = [this] {
        m_boardLoading = false;
        Q_EMIT changed();
    };
    std::function<void(SiteBoard)> take = [this](SiteBoard board) {
        m_board = std::move(board);
        m_boardLoading = false;
        Q_EMIT changed();
    };
    (void)co_await load(m_boardLane, std::move(asking), std::move(take), std::move(quiet));
}

// The header, title and origin.

QString SiteDetailPageState::name() const { return m_detail ? m_detail->name : m_opening.label; }

// Stands in for the origin text while the detail is on its way, and just for openings of layer
// "other". Once m_detail is there it is empty and originText() names the owner.
QString SiteDetailPageState::buddyLine() const {
    if (m_detail || m_opening.layer != QLatin1String("other")) return {};
    const QString owner = m_opening.ownerName.value_or(QString()).trimmed();
    return owner.isEmpty() ? l10n::t("buddy") : l10n::t("buddy") + QStringLiteral(" · ") + owner;
}

// An empty code in the detail counts as missing and falls back to the opening's. The result can
// still be unset or empty, so callers go through value_or().
std::optional<QString> SiteDetailPageState::countryCodeUsed() const {
    if (m_detail && m_detail->countryCode && !m_detail->countryCode->isEmpty()) return m_detail->countryCode;
    return m_opening.countryCode;
}

// Unlike the country code, the region is not mixed: once the detail is there its region counts,
// even when it is empty. A code that is not in the country list adds nothing, so the line may hold
// one part or none.
QString SiteDetailPageState::placeLine() const {
    QStringList parts;
    const QString region = (m_detail ? m_detail->region : m_opening.region).value_or(QString()).trimmed();
    if (!region.isEmpty()) parts << region;
    if (const WorldCountry *country = countryByCode(countryCodeUsed().value_or(QString()))) parts << country->name();
    return parts.join(QStringLiteral(", "));
}

// The detail's country record goes before the plain code, because it is the same record that the
// emoji and the picture of the flag come from.
QString SiteDetailPageState::flagCode() const {
    if (hasCountry() && !m_detail->country->code.isEmpty()) return m_detail->country->code;
    return countryCodeUsed().value_or(QString());
}

QString SiteDetailPageState::flagEmoji() const {
    return hasCountry() ? m_detail->country->flagEmoji.value_or(QString()) : QString();
}

QString SiteDetailPageState::flagPng() const { return hasCountry() ? m_detail->country->flagPng.value_or(QString()) : QString(); }

// A detail without a latitude uses the opening's, and longitude() does the same on its own. A real
// 0 in the detail counts as given, whereas syncOperators() reads an opening at 0, 0 as having no
// place.
double SiteDetailPageState::latitude() const {
    return m_detail && m_detail->latitude ? *m_detail->latitude : m_opening.latitude;
}

double SiteDetailPageState::longitude() const {
    return m_detail && m_detail->longitude ? *m_detail->longitude : m_opening.longitude;
}

// The compass words go in as east, north, south, west, ahead of the latitude and longitude; mixing
// them up would compile and show a wrong place. The mark for an approximate place waits for the
// detail, since the opening does not say how precise it is.
QString SiteDetailPageState::coordsLine() const {
    QString line = sitepage::formatDms(l10n::t("compassE"), l10n::t("compassN"), l10n::t("compassS"), l10n::t("compassW"),
                                       latitude(), longitude());
    if (m_detail && !m_detail->precise) line += QStringLiteral("  ·  ") + l10n::t("approx");
    return line;
}

bool SiteDetailPageState::coordsUncertain() const { return m_detail && m_detail->catalog && m_detail->catalog->coordsUncertain; }

// A name of nothing but spaces counts as missing. The order is the detail, the opening, then a
// general word, so the sentences built around it never have a gap.
QString SiteDetailPageState::ownerName() const {
    if (m_detail && m_detail->ownerName && !m_detail->ownerName->trimmed().isEmpty()) return *m_detail->ownerName;
    if (m_opening.ownerName && !m_opening.ownerName->trimmed().isEmpty()) return *m_opening.ownerName;
    return l10n::t("aBuddy");
}

// Reads copiedFrom without a check; the caller must know that both the detail and its origin are
// there, as originText() does. A missing name gives the anonymous wording for a catalogue site and
// the general word for a buddy.
QString SiteDetailPageState::copyOfText() const {
    const SiteCopiedFrom &from = *m_detail->copiedFrom;
    if (from.isCatalog())
        return from.name && !from.name->isEmpty() ? l10n::t("siteCopyOfCatalog", {{QStringLiteral("site"), *from.name}})
                                                  : l10n::t("siteCopyOfCatalogAnon");
    const QString owner = from.ownerName && !from.ownerName->isEmpty() ? *from.ownerName : l10n::t("aBuddy");
    return l10n::t("siteCopyOfBuddy", {{QStringLiteral("name"), owner}});
}

QString SiteDetailPageState::originKey() const {
    return m_detail ? QStringLiteral("site-detail-origin-") + m_detail->source : QString();
}

// A source other than "catalog" or "shared" is treated as the user's own site, the same split that
// originText() makes.
QString SiteDetailPageState::originIcon() const {
    if (!m_detail) return {};
    if (m_detail->source == QLatin1String("catalog")) return QStringLiteral("book");
    if (m_detail->source == QLatin1String("shared")) return QStringLiteral("people");
    return QStringLiteral("place");
}

// The external source is compared in lower case, so "OpenDiveMap" matches as well; one that is not
// known gets the general catalogue text. For an own site the origin of a copy is added behind a
// dot.
QString SiteDetailPageState::originText() const {
    if (!m_detail) return {};
    if (m_detail->source == QLatin1String("catalog")) {
        const QString raw = m_detail->externalSource.value_or(QString()).toLower();
        if (raw == QLatin1String("opendivemap")) return l10n::t("catalogOdm");
        if (raw == QLatin1String("marlofeen")) return l10n::t("catalogMarlofeen");
        return l10n::t("siteOriginCatalog");
    }
    if (m_detail->source == QLatin1String("shared")) return l10n::t("siteOriginFromBuddy", {{QStringLiteral("name"), ownerName()}});
    QString text = l10n::t("siteOriginMine");
    if (m_detail->copiedFrom) text += QStringLiteral(" · ") + copyOfText();
    return text;
}

bool SiteDetailPageState::originOpens() const { return m_detail && m_detail->copiedFrom && m_detail->copiedFrom->siteId; }

QString SiteDetailPageState::diveCountText() const {
    const qint64 count = m_detail ? m_detail->ownDiveCount : m_opening.diveCount;
    return l10n::t("nOfYourDives", {{QStringLiteral("count"), QString::number(count)}});
}

// The first two cases explain why the site cannot be edited. An own site gets a hint only while
// showSetPin() holds: one text when there is a rough place to correct, another when there is no
// place yet.
QString SiteDetailPageState::originHint() const {
    if (!m_detail) return {};
    if (m_detail->source == QLatin1String("catalog")) return l10n::t("siteCatalogReadOnly");
    if (m_detail->source == QLatin1String("shared")) return l10n::t("siteBuddyReadOnly", {{QStringLiteral("name"), ownerName()}});
    if (showSetPin()) return m_detail->latitude && m_detail->longitude ? l10n::t("sitePinApprox") : l10n::t("siteNoPinYet");
    return {};
}

// Meant for a copy of a buddy's site whose place was given imprecisely. The code behind canEdit()
// reads m_detail directly, so it counts on canEdit() being false while there is no detail.
bool SiteDetailPageState::showSetPin() const {
    return canEdit() && m_detail->copiedFrom && m_detail->copiedFrom->isBuddy() && !m_detail->copiedFrom->precise;
}

bool SiteDetailPageState::showCopy() const {
    return m_detail && !canEdit() &&
           (m_detail->source == QLatin1String("catalog") || m_detail->source == QLatin1String("shared"));
}

bool SiteDetailPageState::suggestPending() const {
    return m_detail && m_detail->source == QLatin1String("catalog") && m_detail->suggestChangePending;
}

// The counterpart of suggestPending(): a pending suggestion turns this one off, so the two are
// never true together.
bool SiteDetailPageState::showSuggest() const {
    return m_detail && m_detail->source == QLatin1String("catalog") && m_detail->canSuggestChange &&
           !m_detail->suggestChangePending;
}

// Before the detail comes, the opening's layer and dive count decide. Afterwards either a positive
// count or a loaded dive is enough: a count of 0 with two dives from the cache still gives true.
bool SiteDetailPageState::canLinkToCatalog() const {
    const bool editable = m_detail ? m_detail->canEdit() : m_opening.layer == QLatin1String("own");
    if (!editable) return false;
    const qint64 count = m_detail ? m_detail->ownDiveCount : m_opening.diveCount;
    return count > 0 || !m_dives.isEmpty();
}

// The facts.

QString SiteDetailPageState::countryName() const {
    // The app's own country list goes first and the name sent by the service is the fallback for a
    // code the list does not know.
    if (!hasCountry()) return {};
    if (const WorldCountry *c = countryByCode(m_detail->country->code)) return c->name();
    return m_detail->country->name;
}

// Missing facts are left out with their separator. A calling code "31" becomes "+31", and no more
// than three languages are named.
QString SiteDetailPageState::countryFacts() const {
    if (!hasCountry()) return {};
    const SiteCountry &c = *m_detail->country;
    QStringList parts;
    if (c.capital && !c.capital->isEmpty()) parts << l10n::t("capitalLabel", {{QStringLiteral("name"), *c.capital}});
    if (!c.currencies.isEmpty()) parts << c.currencies.join(QStringLiteral(", "));
    if (c.callingCode && !c.callingCode->isEmpty()) parts << QStringLiteral("+") + *c.callingCode;
    if (!c.languages.isEmpty()) parts << c.languages.mid(0, 3).join(QStringLiteral(", "));
    return parts.join(QStringLiteral("  ·  "));
}

// The result is optional twice: the outer one is empty when whileOpen() gives nothing back, the
// inner one when the device has no position. In both cases no member is touched. The source is a
// local of the coroutine, so it lives until the wait is over.
QCoro::Task<> SiteDetailPageState::probeUserPosition() {
    const GeolocatorLocationSource source;
    QCoro::Task<std::optional<DeviceLocation>> locating = source.current();
    const std::optional<std::optional<DeviceLocation>> located = co_await whileOpen(std::move(locating));
    if (!located || !*located) co_return;
    m_userPosition = GeoPosition{(*located)->latitude, (*located)->longitude};
    Q_EMIT changed();
}

// Compares the site's clock with the device's. Offsets are in minutes: two hours ahead of UTC is
// 7200 seconds and becomes 120. The site's offset is asked for today's date, and the map values
// next to it come from the same longitudes.
QVariantMap SiteDetailPageState::timezone() const {
    if (!hasTimezones()) return {};
    const QDateTime now = QDateTime::currentDateTime();
    const int device = now.offsetFromUtc() / 60;
    const int site = sitepage::siteTimeOffset(countryCode(), now.date(), countryRegion(), timezones(), latitude(), longitude());
    // The measured position is kept apart from the estimate below. The choice whether to mark the
    // user gets the measured one or nothing, while drawing falls back to a longitude derived from
    // the device's offset.
    const std::optional<double> userKnown =
        m_userPosition ? std::optional<double>(m_userPosition->longitude) : std::nullopt;
    const bool marked = sitepage::timezoneShowYouLine(userKnown, device, site, longitude());
    const double userLon = userKnown.value_or(sitepage::timezoneOffsetToLon(device));
    return {{QStringLiteral("label"), sitepage::formatUtcOffset(site) + QStringLiteral("  ·  ") + sitepage::timezoneDeltaCopy(site, device)},
            {QStringLiteral("small"), l10n::t("siteTzHere") + QStringLiteral(": ") + sitepage::formatUtcOffset(site) +
                                          QStringLiteral("   ·   ") + l10n::t("siteTzYou") + QStringLiteral(": ") +
                                          sitepage::formatUtcOffset(device)},
            {QStringLiteral("siteBand"), sitepage::timezoneSolarBand(longitude())},
            {QStringLiteral("userBand"), sitepage::timezoneSolarBand(userLon)},
            {QStringLiteral("marked"), marked},
            {QStringLiteral("siteX"), sitepage::timezoneLonToX(longitude(), 1)},
            {QStringLiteral("siteY"), sitepage::timezoneLatToY(latitude(), 1)},
            {QStringLiteral("userX"), sitepage::timezoneLonToX(userLon, 1)},
            {QStringLiteral("equatorY"), sitepage::timezoneLatToY(0, 1)},
            {QStringLiteral("utcX"), sitepage::timezoneLonToX(0, 1)},
            {QStringLiteral("world"), platform::assetUrl(QStringLiteral("globe/earth-day.jpg"))}};
}

// The level is an index into this list, so the order of the keys is part of the meaning: 2 gives
// "cond_mild". No level, a negative one or one above 5 gives an empty text, which currentStat()
// takes as a sign to try the catalogue.
QString SiteDetailPageState::currentLabel(std::optional<qint64> level) {
    // The dive editor's current options of these levels, as it words them.
    static const char *const keys[] = {"cond_none", "cond_none_to_mild", "cond_mild", "cond_mild_to_medium",
                                       "cond_medium", "cond_medium_to_strong"};
    if (!level || *level < 0 || *level >= qint64(std::size(keys))) return {};
    return l10n::t(keys[*level]);
}

// Returns value and hint. The value is the mean depth, else the catalogue's class, else a dash.
// The range wins the hint when both ends are known, so a site without a mean but with a minimum
// and maximum shows the catalogue's class above the range, without the note that the value is
// typical.
QStringList SiteDetailPageState::depthStat() const {
    if (!m_detail) return {QStringLiteral("—"), QStringLiteral(" ")};
    const auto &cat = m_detail->catalog;
    QString value = QStringLiteral("—");
    if (m_detail->depthMeanM) value = formatDepth(m_detail->depthMeanM, imperial());
    else if (cat && cat->typicalDepthClass)
        value = marlofeenScaleLabelCompact(QStringLiteral("avg_depth_class"), int(*cat->typicalDepthClass));
    QString hint = QStringLiteral(" ");
    if (m_detail->depthMinM && m_detail->depthMaxM)
        hint = formatDepth(m_detail->depthMinM, imperial()) + QStringLiteral("–") + formatDepth(m_detail->depthMaxM, imperial());
    else if (!m_detail->depthMeanM && cat && cat->typicalDepthClass)
        hint = l10n::t("typicalCatalog");
    return {value, hint};
}

// A measured mean goes before the catalogue's class, and only the class gets the note that it is a
// typical value. The mean goes through formatDepth(), so it follows the same unit choice as the
// depths.
QStringList SiteDetailPageState::visibilityStat() const {
    if (!m_detail) return {QStringLiteral("—"), QStringLiteral(" ")};
    const auto &cat = m_detail->catalog;
    if (m_detail->visibilityMeanM) return {formatDepth(m_detail->visibilityMeanM, imperial()), QStringLiteral(" ")};
    if (cat && cat->typicalVisibility)
        return {marlofeenScaleLabelCompact(QStringLiteral("visibility"), int(*cat->typicalVisibility)), l10n::t("typicalCatalog")};
    return {QStringLiteral("—"), QStringLiteral(" ")};
}

// A level that has no label falls through to the catalogue's class. With a level of 7, for
// example, the class is shown with a blank hint, because the note about typical values is added
// just when no level was given at all.
QStringList SiteDetailPageState::currentStat() const {
    if (!m_detail) return {QStringLiteral("—"), QStringLiteral(" ")};
    const QString label = currentLabel(m_detail->currentTypical);
    if (!label.isEmpty()) return {label, QStringLiteral(" ")};
    const auto &cat = m_detail->catalog;
    if (cat && cat->typicalCurrent)
        return {marlofeenScaleLabelCompact(QStringLiteral("current"), int(*cat->typicalCurrent)),
                m_detail->currentTypical ? QStringLiteral(" ") : l10n::t("typicalCatalog")};
    return {QStringLiteral("—"), QStringLiteral(" ")};
}

// The keys and values of these chips are worded by the marlofeen scales, so a catalogue record of
// another source gives none.
QStringList SiteDetailPageState::typicalChips() const {
    QStringList out;
    if (!m_detail || !m_detail->catalog || m_detail->catalog->source != QLatin1String("marlofeen")) return out;
    for (const auto &[key, value] : m_detail->catalog->chips())
        out << marlofeenChipText(key, int(value));
    return out;
}

QStringList SiteDetailPageState::featureChips() const {
    return m_detail && m_detail->catalog ? m_detail->catalog->odmFactChips() : QStringList();
}

// The board.

QStringList SiteDetailPageState::boardChips() const {
    QStringList out;
    // boardEmpty() has to come before the board is read, here and in the methods below, because
    // they use m_board without a check of their own. The two counts differ: an anonymous count of
    // 0 still gives a chip when the service sent it, while the user's own count needs at least
    // one.
    if (boardEmpty()) return out;
    const SiteBoard &b = *m_board;
    if (b.logCount) out << l10n::t("nAnonLogs", {{QStringLiteral("count"), QString::number(*b.logCount)}});
    if (b.ownLogCount > 0) out << l10n::t("nOfYours", {{QStringLiteral("count"), QString::number(b.ownLogCount)}});
    for (const SiteBoardBand &band : b.visibilityBands) out << l10n::t("visibilityBand", {{QStringLiteral("band"), band.band}});
    for (const SiteBoardBand &band : b.waterTempBands)
        out << l10n::t("waterBand", {{QStringLiteral("band"), formatTempBandLabel(band.band, fahrenheit())}});
    return out;
}

// Runs parallel to boardTaxa(): the same list in the same order, so index i in one belongs to
// index i in the other. Filter or sort both or neither. The key uses the scientific name and so
// stays the same in each language.
QStringList SiteDetailPageState::boardTaxonKeys() const {
    QStringList out;
    if (!boardEmpty())
        for (const SiteBoardTaxon &t : m_board->topTaxa) out << QStringLiteral("site-detail-board-taxon-") + t.scientificName;
    return out;
}

QStringList SiteDetailPageState::boardTaxa() const {
    QStringList out;
    if (!boardEmpty())
        for (const SiteBoardTaxon &t : m_board->topTaxa)
            out << taxonName(t.vernacularNl, t.vernacularEn, t.scientificName) + QStringLiteral(" · ") + QString::number(t.count);
    return out;
}

QStringList SiteDetailPageState::boardBuddies() const {
    QStringList out;
    if (!boardEmpty())
        for (const SiteBoardBuddy &b : m_board->buddies) out << b.displayName + QStringLiteral(" · ") + QString::number(b.diveCount);
    return out;
}

// Notes, sources, photos.

QString SiteDetailPageState::notes() const {
    if (!m_detail || !m_detail->catalog || !m_detail->catalog->notes) return {};
    return sitepage::notesShown(*m_detail->catalog->notes, m_notesExpanded);
}

bool SiteDetailPageState::notesCut() const {
    return m_detail && m_detail->catalog && m_detail->catalog->notes && sitepage::notesCut(*m_detail->catalog->notes, m_notesExpanded);
}

// Works one way: a second call does nothing and emits nothing. notes() and notesCut() both read
// the flag, so one signal updates the text and the control beside it.
void SiteDetailPageState::expandNotes() {
    if (m_notesExpanded) return;
    m_notesExpanded = true;
    Q_EMIT changed();
}

// When there is a catalogue record, its source counts, even an empty one; the external source is
// read only without a record. Matching ignores case and outer spaces, but an unknown source is
// shown as it was written. With no source word at all, a site whose own source is "catalog" still
// gets the general label.
QString SiteDetailPageState::catalogSourceLabel(const std::optional<SiteDetail> &detail) {
    if (!detail) return {};
    const QString raw = detail->catalog ? detail->catalog->source : detail->externalSource.value_or(QString());
    const QString word = raw.trimmed().toLower();
    if (!word.isEmpty()) {
        if (word == QLatin1String("opendivemap")) return l10n::t("sourceOdm");
        if (word == QLatin1String("marlofeen")) return l10n::t("sourceMarlofeen");
        if (word == QLatin1String("catalog")) return l10n::t("catalogSource");
        return l10n::t("sourceColonRaw", {{QStringLiteral("source"), raw}});
    }
    if (detail->source == QLatin1String("catalog")) return l10n::t("catalogSource");
    return {};
}

QString SiteDetailPageState::notesSource() const {
    const QString label = catalogSourceLabel(m_detail);
    return label.isEmpty() ? l10n::t("catalogSource") : label;
}

// Looks the other way round from catalogSourceLabel(): the external source goes first and the
// catalogue record is the fallback.
bool SiteDetailPageState::openDiveMapFooter() const {
    if (!m_detail) return false;
    const QString word = m_detail->externalSource ? *m_detail->externalSource
                                                  : m_detail->catalog ? m_detail->catalog->source : QString();
    return word.toLower() == QLatin1String("opendivemap");
}

QString SiteDetailPageState::odmAttribution() const {
    const QString a = m_detail && m_detail->catalog ? m_detail->catalog->attribution.value_or(QString()).trimmed() : QString();
    return a.isEmpty() ? QStringLiteral("OpenDiveMap contributors") : a;
}

// Keeps the source from being named twice: the footer names it for OpenDiveMap sites, and notes
// have notesSource() beside them. This line is for what remains.
QString SiteDetailPageState::catalogSourceLine() const {
    if (!m_detail || openDiveMapFooter()) return {};
    const bool notes = m_detail->catalog && m_detail->catalog->notes && !m_detail->catalog->notes->isEmpty();
    return notes ? QString() : catalogSourceLabel(m_detail);
}

bool SiteDetailPageState::aboutLinked() const {
    return hasAbout() && m_detail->about->url && httpAddress(*m_detail->about->url);
}

// The main picture goes first and is skipped in the gallery, so it does not appear twice. The
// opening's picture serves until the detail brings one, and also when the detail has none.
QStringList SiteDetailPageState::photos() const {
    QStringList out;
    const QString hero = (m_detail && m_detail->heroUrl ? m_detail->heroUrl : m_opening.heroUrl).value_or(QString());
    if (!hero.isEmpty()) out << hero;
    if (m_detail)
        for (const QString &url : m_detail->gallery)
            if (url != hero) out << url;
    return out;
}

// The routes and actions.

void SiteDetailPageState::openOutside(const QString &address) {
    // The one gate for addresses that come with the site's data: anything but http or https with a
    // host is dropped without a message, as is everything when no opener was given.
    if (!httpAddress(address) || !m_services.openUrl) return;
    m_services.openUrl(QUrl(address.trimmed()));
}

void SiteDetailPageState::openAbout() {
    if (aboutLinked()) openOutside(*m_detail->about->url);
}

void SiteDetailPageState::openOdmSite() { openOutside(odmSiteUrl); }
void SiteDetailPageState::openOdmLicence() { openOutside(odblUrl); }

void SiteDetailPageState::openDirections() {
    runDetached(openSiteDirections(name(), latitude(), longitude()), "site directions");
}

// Prefers the name in the detail's country record and uses the country list just when that is
// missing, the reverse of countryName().
void SiteDetailPageState::openTripadvisor() {
    QString country;
    if (hasCountry() && !m_detail->country->name.isEmpty()) country = m_detail->country->name;
    else if (const WorldCountry *c = countryByCode(countryCodeUsed().value_or(QString()))) country = c->name();
    // The leading colons are needed: inside this class the plain name finds the method itself,
    // which takes no arguments and hides the free function.
    runDetached(::openTripadvisor(country, name()), "site review search");
}

// The check on canEdit() is also what runEdit() relies on, since it reads m_detail right away.
void SiteDetailPageState::editSite(bool focusPin) {
    if (!canEdit() || !m_services.editSite) return;
    runDetached(runEdit(focusPin), "site editor");
}

// Copies the part that both types share through SitePlace, then sets the two fields outside it by
// hand, the dive count under another name. A field that the editor needs and that is not in
// SitePlace must be added here.
QCoro::Task<> SiteDetailPageState::runEdit(bool focusPin) {
    UserSite site;
    static_cast<SitePlace &>(site) = static_cast<const SitePlace &>(*m_detail);
    site.diveCount = m_detail->ownDiveCount;
    site.copiedFrom = m_detail->copiedFrom;
    QCoro::Task<bool> editing = m_services.editSite(site, focusPin);
    const std::optional<bool> saved = co_await whileOpen(std::move(editing));
    if (!saved || !*saved) co_return;
    // Needed before the reload: fetchSitePageParts() skips the request for an entry that is still
    // fresh, and the page would show the site as it was before the edit.
    detailCacheFor(*m_services.api).invalidateSite(siteId());
    co_await reload();
}

void SiteDetailPageState::newDive() {
    if (!m_services.newDive) return;
    runDetached(m_services.newDive(siteId(), name()), "new dive at site");
}

void SiteDetailPageState::openDive(const QString &diveId) {
    if (!m_services.openDive) return;
    for (const DiveListItem &dive : m_dives)
        if (dive.id == diveId) {
            runDetached(runOpenDive(dive), "dive at site");
            return;
        }
}

// Takes the dive by value because m_dives can be replaced while the dive is open, which would
// leave a reference dangling. A dive without a site id or name of its own gets those of this page.
QCoro::Task<> SiteDetailPageState::runOpenDive(DiveListItem dive) {
    const QString site = dive.siteId.value_or(siteId());
    const QString label = dive.siteName.value_or(name());
    QCoro::Task<bool> opening = m_services.openDive(dive, site, label);
    const std::optional<bool> saved = co_await whileOpen(std::move(opening));
    if (!saved || !*saved) co_return;
    if (m_services.requestGlobeReload) m_services.requestGlobeReload();
    co_await reload();
}

// The place and, without a name, the title of this page go along as a first view of the other
// site. A missing place becomes 0, 0, which syncOperators() on that page reads as a reason to wait
// for the detail.
void SiteDetailPageState::openSource() {
    if (!originOpens() || !m_services.openSite) return;
    const SiteCopiedFrom &from = *m_detail->copiedFrom;
    SiteOpening next;
    next.siteId = *from.siteId;
    next.layer = from.isCatalog() ? QStringLiteral("external") : QStringLiteral("other");
    next.latitude = m_detail->latitude.value_or(0);
    next.longitude = m_detail->longitude.value_or(0);
    next.label = from.name && !from.name->isEmpty() ? *from.name : name();
    next.ownerName = from.ownerName;
    runDetached(m_services.openSite(next), "site origin");
}

// runCopy() reads m_detail and calls askCopy without a check, so both are tested here, together
// with the sign-in and a copy that is still running.
void SiteDetailPageState::makeCopy() {
    if (!m_services.session().accessToken || !m_detail || m_copying || !m_services.askCopy) return;
    runDetached(runCopy(), "site copy");
}

// The caller hears of the copy even when the page went meanwhile.
QCoro::Task<SiteCopyResult> SiteDetailPageState::copySite(HttpPelarvindeApi *api, QString token, QString from,
                                                          bool move,
                                                          std::function<void(SiteCopyResult, bool)> copied) {
    SiteCopyResult copy = co_await api->copySite(token, from, move);
    // Comes after the answer and before the page handles it. A request that fails throws past this
    // line, so the callback hears of successes only.
    if (copied) copied(copy, move);
    co_return copy;
}

QCoro::Task<> SiteDetailPageState::runCopy() {
    // Falls back to the loaded dives when the detail counts none: a count of 0 with three dives
    // loaded asks about three.
    const qint64 count = m_detail->ownDiveCount >= 1 ? m_detail->ownDiveCount : m_dives.size();
    const bool catalog = m_detail->source == QLatin1String("catalog");
    const QString from = m_detail->id;
    QCoro::Task<std::optional<bool>> asking = m_services.askCopy(catalog, count);
    // Three outcomes are packed in here: no outer value when the wait gave nothing, no inner value
    // when the question was not answered, and otherwise whether the dives should move along.
    const std::optional<std::optional<bool>> answer = co_await whileOpen(std::move(asking));
    if (!answer || !*answer) co_return;
    // Read again after the dialog, because the user may have been signed out while it was open;
    // the check in makeCopy() says nothing about this moment.
    const Session session = m_services.session();
    if (!session.accessToken) co_return;
    m_copying = true;
    Q_EMIT changed();
    const bool move = count >= 1 && **answer;
    HttpPelarvindeApi *api = m_services.api;
    QCoro::Task<SiteCopyResult> copying = copySite(api, *session.accessToken, from, move, m_services.copied);
    RunStyle style = inSnack("errSiteCopy");
    // act() must not leave the flag set after a failure, or makeCopy() would refuse from then on.
    // On success the step below clears it.
    style.afterFailure = [this] {
        m_copying = false;
        Q_EMIT changed();
    };
    // Turns this page into the page of the copy. Both sites leave the cache, since dives may have
    // moved from one to the other. The id is switched and the old parts are emptied before
    // refreshRows(), so that nothing of the source site is shown under the new id while the reload
    // runs.
    std::function<void(SiteCopyResult)> take = [this, api, from](SiteCopyResult copy) {
        detailCacheFor(*api).invalidateSite(from);
        detailCacheFor(*api).invalidateSite(copy.site.id);
        m_currentSiteId = copy.site.id;
        m_detail.reset();
        m_dives.clear();
        m_life.reset();
        m_board.reset();
        m_loading = true;
        m_copying = false;
        refreshRows();
        if (m_services.snack)
            m_services.snack(copy.movedDives < 1
                                 ? l10n::t("siteCopyMade")
                                 : l10n::t("siteCopyMadeMoved",
                                           {{QStringLiteral("n"), QString::number(copy.movedDives)}}));
    };
    const bool copied = co_await act(std::move(copying), std::move(take), std::move(style));
    // Waits until the step above has set the new id, because reload() reads siteId() at its start.
    if (copied) co_await reload();
}

// Both dialogs are checked up front, as runLinkCatalog() calls them without looking; a link that
// could be picked but not confirmed is thus not offered.
void SiteDetailPageState::linkCatalog() {
    if (!m_services.session().accessToken || !m_services.pickCatalogSite || !m_services.confirmLink) return;
    runDetached(runLinkCatalog(), "site catalogue link");
}

// Two questions come before the request: which catalogue site, and whether it is right. Leaving
// either one ends the coroutine with nothing changed. The session is read after both, as time has
// passed by then.
QCoro::Task<> SiteDetailPageState::runLinkCatalog() {
    QCoro::Task<std::optional<NamedEntity>> picking = m_services.pickCatalogSite();
    const std::optional<std::optional<NamedEntity>> picked = co_await whileOpen(std::move(picking));
    if (!picked || !*picked) co_return;
    const NamedEntity chosen = **picked;
    const QString from = m_detail ? m_detail->name : m_opening.label;
    QCoro::Task<bool> confirming = m_services.confirmLink(from, chosen.name);
    const std::optional<bool> sure = co_await whileOpen(std::move(confirming));
    if (!sure || !*sure) co_return;
    const Session session = m_services.session();
    if (!session.accessToken) co_return;
    // Fixed before the request, because the step on success sets m_currentSiteId and still needs
    // the old id for the cache and for the comparison.
    const QString ownId = siteId();
    HttpPelarvindeApi *api = m_services.api;
    QCoro::Task<NamedEntity> linking = api->linkSiteToCatalog(*session.accessToken, ownId, chosen.id);
    std::function<void(NamedEntity)> take = [this, api, ownId, chosen](NamedEntity linked) {
        // Both pages now count the linked dives differently.
        detailCacheFor(*api).invalidateSite(ownId);
        detailCacheFor(*api).invalidateSite(chosen.id);
        // The service may answer with another site than the one linked. Then the old parts are
        // emptied, as after a copy. With the same id they stay on screen until the reload replaces
        // them.
        if (linked.id != ownId) {
            m_detail.reset();
            m_dives.clear();
            m_life.reset();
            m_board.reset();
            m_loading = true;
        }
        m_currentSiteId = linked.id;
        refreshRows();
    };
    RunStyle style = inSnack("errCatalogLink");
    const bool linked = co_await act(std::move(linking), std::move(take), std::move(style));
    if (linked) co_await reload();
}

void SiteDetailPageState::suggestChange() {
    if (!m_services.session().accessToken || !m_detail || !m_services.suggestChange || m_suggesting) return;
    runDetached(runSuggest(), "site suggestion");
}

QCoro::Task<> SiteDetailPageState::runSuggest() {
    // Set before the first wait, so a second press while the form is open is refused by
    // suggestChange().
    m_suggesting = true;
    QCoro::Task<bool> suggesting = m_services.suggestChange(*m_detail);
    const std::optional<bool> sent = co_await whileOpen(std::move(suggesting));
    // No value means that the wait gave nothing back, and the coroutine leaves without touching a
    // member. Otherwise the flag is cleared first, for a sent and for a cancelled form alike, so
    // that the form can be opened again.
    if (!sent) co_return;
    m_suggesting = false;
    if (!*sent) co_return;
    if (m_services.snack) m_services.snack(l10n::t("siteSuggestSent"));
    // Drops just the detail, which carries the pending mark that suggestPending() and
    // showSuggest() read. The dives and the other buckets stay and need no new request.
    detailCacheFor(*m_services.api).sites.invalidate(siteId());
    co_await reload();
}

// One control for both directions: m_horizonEntryId decides whether runHorizon() removes or adds.
// The busy flag keeps a second press from acting on an entry that is about to change.
void SiteDetailPageState::toggleHorizon() {
    if (!m_services.session().accessToken || m_horizonBusy) return;
    runDetached(runHorizon(), "site horizon");
}

// The board's entry for the site after the change; none once it is off the board.
QCoro::Task<std::optional<QString>> SiteDetailPageState::changeHorizon(HttpPelarvindeApi *api, QString token,
                                                                       QString siteId,
                                                                       std::optional<QString> entry) {
    // Removing takes the id of the board's entry, while adding takes the id of the site. Swapping
    // them would compile, as both are strings.
    if (entry) {
        (void)co_await api->deleteHorizonSite(token, *entry);
        co_return std::nullopt;
    }
    // Adding returns the whole board, so the new entry is found by its site. That id is what a
    // later removal needs; if the site is not on the board, the result is none.
    const HorizonBoard board = co_await api->addHorizonSite(token, siteId);
    for (const HorizonSiteView &view : board.sites)
        if (view.siteId == siteId) co_return view.id;
    co_return std::nullopt;
}

QCoro::Task<> SiteDetailPageState::runHorizon() {
    // Read without a check because toggleHorizon() has just made sure that there is a token.
    const QString token = *m_services.session().accessToken;
    m_horizonBusy = true;
    Q_EMIT changed();
    QCoro::Task<std::optional<QString>> changing =
        changeHorizon(m_services.api, token, siteId(), m_horizonEntryId);
    RunStyle style = inSnack("errorLoginFailed");
    style.afterFailure = [this] {
        m_horizonBusy = false;
        Q_EMIT changed();
    };
    // The entry changes only after the service has agreed. A failure ends the busy state and keeps
    // the old entry, so the control still shows what the board holds.
    std::function<void(std::optional<QString>)> take = [this](std::optional<QString> entry) {
        m_horizonEntryId = std::move(entry);
        m_horizonBusy = false;
        Q_EMIT changed();
    };
    (void)co_await act(std::move(changing), std::move(take), std::move(style));
}

// Sends the failure text to the snack bar, or nowhere when none was given. The caller adds
// afterFailure itself if it has a busy flag to clear, as runCopy() and runHorizon() do.
ScreenState::RunStyle SiteDetailPageState::inSnack(const char *failureKey) {
    // Beside the page: the page's own controls show that the change runs.
    return RunStyle{false, failureKey, [this](const QString &text) {
                        if (m_services.snack) m_services.snack(text);
                    }};
}
