/*
 * Turns the globe's current selection into the texts, rows and loads of its panel. Each change in
 * the controller runs follow(), which compares the selection with the previous one, gives the
 * operators block its origin and starts the loads of own dives, shared dives and area season that
 * are due. Most getters read the controller afresh on each call, and changed() tells the view to
 * ask again. A load notes its key first (m_loadedSite, m_sharedSite or m_seasonBbox), and its
 * coroutine drops the answer when that key has moved on.
 */
#include "features/globe/panel/selectionpanelstate.h"

#include "api/httppelarvindeapi.h"
#include "data/countries.h"
#include "data/dateformat.h"
#include "data/units.h"
#include "features/globe/panel/globenearby.h"
#include "features/globe/globeareas.h"
#include "l10n/uicopy.h"
#include "offline/logbookprefs.h"
#include "platform/detached.h"
#include "widgets/operators/nearbyoperatorsstate.h"
#include "widgets/season/seasonstripstate.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

using l10n::t;

// These names must match the keys diveRow() fills in; diveId is also the key of both dive models.
const QList<QByteArray> panelDiveRoles{"diveId", "numberText", "siteText", "subText", "depthText", "durationText",
                                        "tappable"};

QString panelCount(qint64 n) {
    return QString::number(n);
}

// "1 location", "2 locations": the count with its noun in the form the count takes.
QString locationCount(qint64 n) {
    return panelCount(n) + QLatin1Char(' ') + t(n == 1 ? "locationOne" : "locationMany");
}

QVariantMap panelChip(const QString &icon, const QString &text) {
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}};
}

// The day is taken in the device's time zone: a dive at 23:30 UTC shows the next day's date at
// UTC+2.
QString panelLocalDate(const Instant &at, bool withYear) {
    const QDateTime local = at.toDateTime().toLocalTime();
    return withYear ? formatDate(local) : formatMonthDay(local);
}

// The id is the site id, which is what markerFor() searches by.
QVariantMap panelPickerRow(const GlobeMarker &m, const QString &subtitle) {
    return {{QStringLiteral("id"), m.siteId},
            {QStringLiteral("label"), m.label},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("photo"), m.photoUrl.value_or(QString())}};
}

// Two selections with the same string count as the same one in follow(). The leading letter keeps
// the three kinds apart. Dive counts and cluster members are left out, so a cluster whose members
// arrive later is still the same selection. All values go into one arg() call, so a percent sign
// in a label is not taken for a placeholder.
QString panelSelectionIdentity(const GlobeSelection &s) {
    if (const auto *site = std::get_if<GlobeSiteSelection>(&s))
        return QStringLiteral("s|%1|%2|%3|%4")
            .arg(site->siteId, QString::number(site->position.latitude, 'g', 12),
                 QString::number(site->position.longitude, 'g', 12), site->label);
    if (const auto *cluster = std::get_if<GlobeClusterSelection>(&s))
        return QStringLiteral("c|%1|%2|%3")
            .arg(cluster->siteId, QString::number(cluster->position.latitude, 'g', 12),
                 QString::number(cluster->position.longitude, 'g', 12));
    const auto &place = std::get<GlobeRegionSelection>(s);
    return QStringLiteral("p|%1|%2|%3|%4")
        .arg(place.label, place.placeKind, QString::number(place.position.latitude, 'g', 12),
             QString::number(place.position.longitude, 'g', 12));
}

// The schools of a site are looked for at the site and name it; an area's at its middle.
std::optional<NearbyOperatorsOrigin> panelOperatorsOrigin(const std::optional<GlobeSelection> &selection) {
    if (!selection) return std::nullopt;
    if (const auto *site = std::get_if<GlobeSiteSelection>(&*selection))
        return NearbyOperatorsOrigin{site->position, site->siteId};
    if (const auto *cluster = std::get_if<GlobeClusterSelection>(&*selection))
        return NearbyOperatorsOrigin{cluster->position, {}};
    return NearbyOperatorsOrigin{std::get<GlobeRegionSelection>(*selection).position, {}};
}

} // namespace

SelectionPanelState::SelectionPanelState(Services services, GlobeSelectionController *controller, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_controller(controller)
    , m_diveModel(new KeyedListModel("diveId", panelDiveRoles, this))
    , m_sharedModel(new KeyedListModel("diveId", panelDiveRoles, this)) {
    NearbyOperatorsState::Services operators;
    operators.api = m_services.api;
    operators.session = m_services.session;
    // The operators state keeps this callback, so it holds a guarded pointer and does nothing once
    // the controller is gone.
    const QPointer<GlobeSelectionController> globe(controller);
    operators.focus = [globe](GeoPosition at) {
        if (globe) globe->requestFocus(at);
    };
    m_operators = new NearbyOperatorsState(std::move(operators), QString(), this);
    m_season = new SeasonStripState(this);
    m_season->setLittleDataKey(QStringLiteral("littleSeasonDataArea"));
    if (controller) connect(controller, &GlobeSelectionController::changed, this, &SelectionPanelState::follow);
    // Picks up a selection made before the connection above existed.
    follow();
}

const GlobeSiteSelection *SelectionPanelState::site() const {
    return m_controller ? m_controller->siteSelection() : nullptr;
}

const GlobeClusterSelection *SelectionPanelState::cluster() const {
    return m_controller ? m_controller->clusterSelection() : nullptr;
}

// The pointer looks into the controller's own selection, so it must not be kept across a co_await
// or a call that can change the selection.
const GlobeRegionSelection *SelectionPanelState::place() const {
    if (!m_controller || !m_controller->selection()) return nullptr;
    return std::get_if<GlobeRegionSelection>(&*m_controller->selection());
}

QString SelectionPanelState::kind() const {
    if (site()) return QStringLiteral("site");
    if (cluster()) return QStringLiteral("cluster");
    if (place()) return QStringLiteral("place");
    return {};
}

// Falls back to metric when there is no prefs callback or it returns null.
bool SelectionPanelState::imperial() const {
    LogbookPrefs *prefs = m_services.prefs ? m_services.prefs() : nullptr;
    return prefs && prefs->imperial();
}

// Runs on every notification of the controller, also when only members or markers changed, so each
// step below checks for itself whether there is anything to do.
void SelectionPanelState::follow() {
    if (!m_controller) return;
    const auto &selection = m_controller->selection();
    // The identities are compared only when both selections exist; the first test has already
    // settled the case where just one does.
    const bool newValue = selection.has_value() != m_lastSelection.has_value() ||
                          (selection && panelSelectionIdentity(*selection) != panelSelectionIdentity(*m_lastSelection));
    // Stored before anything below can notify, so a nested follow() compares with this selection
    // and not with the one before it.
    m_lastSelection = selection;
    if (!selection) {
        // The panel's life ends with the selection: the next one starts afresh.
        m_tab = QStringLiteral("timeline");
        // Emptying the keys also turns away answers still on their way, because the load
        // coroutines compare their site id with these and an empty optional equals no id.
        m_loadedSite.reset();
        m_sharedSite.reset();
        m_dives.clear();
        m_shared.clear();
        m_total = 0;
        m_loading = false;
        m_sharedLoading = false;
        m_seasonBbox.reset();
        applyDiveRows();
        Q_EMIT changed();
        return;
    }
    // A cluster that only receives its members keeps its identity, so the operators block is not
    // handed the same origin again.
    if (newValue) m_operators->setOrigin(panelOperatorsOrigin(selection));
    // Must come before maybeLoadShared(): it can move the tab to "buddies", and the shared dives
    // load only on that tab.
    sync();
    maybeLoadShared();
    syncSeason();
    Q_EMIT changed();
}

void SelectionPanelState::retranslate() {
    m_season->retranslate();
    Q_EMIT changed();
}

std::optional<QString> SelectionPanelState::areaBbox() const {
    if (!m_controller) return std::nullopt;
    // The area is worked out with the cluster's members, so there is no box until they have
    // settled, and none when they could not be had.
    if (const auto *c = cluster(); c && (!c->membersSettled || c->membersUnavailable)) return std::nullopt;
    return globeareas::areaSeasonBbox(m_controller->selection(), m_controller->clusterMembers());
}

void SelectionPanelState::syncSeason() {
    const std::optional<QString> bbox = areaBbox();
    if (!bbox) {
        // The block goes; shown again, it loads afresh.
        m_seasonBbox.reset();
        return;
    }
    // follow() comes here on every change; the same box keeps its answer, or the load already
    // under way.
    if (m_seasonBbox == bbox) return;
    m_seasonBbox = bbox;
    m_seasonAnswer.reset();
    m_seasonLoading = true;
    // Shown before the request starts, so the figures of the previous area do not stay up while
    // the new ones load.
    applySeason();
    const Session session = m_services.session ? m_services.session() : Session();
    if (!session.accessToken || !m_services.api) return;
    runDetached(runLoadSeason(*bbox, *session.accessToken), "area season");
}

// Box and token are taken by value, because the caller's copies may be gone when the coroutine
// resumes.
QCoro::Task<> SelectionPanelState::runLoadSeason(QString bbox, QString token) {
    const Ticket ticket = beginAction();
    std::optional<SiteSeason> answer;
    try {
        answer = co_await m_services.api->getGlobeSeason(token, bbox);
    } catch (...) {
        // Not reported: the strip shows its text for too little data.
        answer = SiteSeason();
    }
    // The ticket is tested first, so that no member is read once it has lapsed. A different box
    // means the selection moved on during the wait, and the answer belongs to the old area.
    if (!ticket || m_seasonBbox != bbox) co_return;
    m_seasonAnswer = std::move(answer);
    m_seasonLoading = false;
    applySeason();
    Q_EMIT changed();
}

// Hands the strip its answer, loading state and units in one call; temperature has a setting of
// its own, apart from imperial.
void SelectionPanelState::applySeason() {
    LogbookPrefs *prefs = m_services.prefs ? m_services.prefs() : nullptr;
    m_season->setSeason(m_seasonAnswer, m_seasonLoading, imperial(), prefs && prefs->fahrenheit());
}

// Brings tab and own dives in line with the selected site. A site of the "other" layer leaves the
// timeline for the buddies tab, while an open "sites" tab stays as it is.
void SelectionPanelState::sync() {
    const GlobeSiteSelection *s = site();
    if (s && s->layer == QLatin1String("other") && m_tab == QLatin1String("timeline"))
        m_tab = QStringLiteral("buddies");
    if (!s) return;
    // Already loaded or loading: no second request, and no scrolling under the reader's hands.
    if (m_loadedSite == s->siteId) return;
    // Copied, because `s` points into the controller and the selection may have been replaced by
    // the time the timer fires.
    const QString siteId = s->siteId;
    // After the frame, so that the list is laid out before it scrolls.
    QTimer::singleShot(0, this, [this, siteId] {
        // The selection can change before the timer runs, so only the site that is still selected
        // jumps and loads.
        const GlobeSiteSelection *now = site();
        if (!now || now->siteId != siteId) return;
        Q_EMIT jumpToCard();
        loadDives(siteId);
    });
}

void SelectionPanelState::loadDives(QString siteId) {
    const Session session = m_services.session ? m_services.session() : Session();
    // Returns before the key is set, so a later follow() tries again once there is a session.
    if (!session.accessToken || !m_services.api) return;
    // Several notifications can queue several timers for one site before the first fires; the
    // later ones stop here.
    if (m_loadedSite == siteId) return;
    // Set before changed(), so that a follow() set off by a listener finds the site already taken
    // care of.
    m_loadedSite = siteId;
    m_loading = true;
    Q_EMIT changed();
    runDetached(runLoadDives(siteId, *session.accessToken), "panel dives");
}

QCoro::Task<> SelectionPanelState::runLoadDives(QString siteId, QString token) {
    const Ticket ticket = beginAction();
    DiveListQuery query;
    query.siteId = siteId;
    query.limit = ownDivesLimit;
    try {
        DiveListResult answer = co_await m_services.api->listDives(token, query);
        // Another site may have been selected during the wait; its list must not be overwritten by
        // this answer.
        if (!ticket || m_loadedSite != siteId) co_return;
        if (answer.fromCache) {
            // Offline the outbox gives all its copies: only this site's waiting dives belong here.
            QList<DiveListItem> own;
            for (const DiveListItem &dive : answer.items)
                if (dive.pending && dive.siteId == siteId) own << dive;
            // The total follows the filter: 40 cached dives of which 2 are waiting at this site
            // give a total of 2.
            answer.items = own;
            answer.total = own.size();
        }
        m_dives = answer.items;
        m_total = answer.total;
    } catch (...) {
        // The same test as after a good answer, or a late failure for an old site would empty the
        // list of the new one.
        if (!ticket || m_loadedSite != siteId) co_return;
        m_dives.clear();
        m_total = 0;
    }
    m_loading = false;
    applyDiveRows();
    Q_EMIT changed();
}

// Called from follow() and setTab(), so the request goes out when both a site and the buddies tab
// are there, whichever comes first.
void SelectionPanelState::maybeLoadShared() {
    const GlobeSiteSelection *s = site();
    if (!s || m_tab != QLatin1String("buddies")) return;
    if (m_sharedSite == s->siteId) return;
    const Session session = m_services.session ? m_services.session() : Session();
    // Leaves m_sharedSite alone, so the load is tried again at a later call once the address is
    // confirmed.
    if (!session.emailVerified) return;
    m_sharedSite = s->siteId;
    if (!session.accessToken || !m_services.api) return;
    m_sharedLoading = true;
    runDetached(runLoadShared(s->siteId, *session.accessToken), "panel shared dives");
}

QCoro::Task<> SelectionPanelState::runLoadShared(QString siteId, QString token) {
    const Ticket ticket = beginAction();
    DiveListQuery query;
    query.siteId = siteId;
    query.shared = true;
    try {
        const DiveListResult answer = co_await m_services.api->listDives(token, query);
        // Drops the answer for a site that is no longer the one asked for, as in runLoadDives().
        if (!ticket || m_sharedSite != siteId) co_return;
        // The outbox's copies are the diver's own dives, never a buddy's.
        m_shared = answer.fromCache ? QList<DiveListItem>() : answer.items;
    } catch (...) {
        if (!ticket || m_sharedSite != siteId) co_return;
        m_shared.clear();
    }
    m_sharedLoading = false;
    applyDiveRows();
    Q_EMIT changed();
}

// Builds one row for either dive model. A missing duration shows as a dash and a missing number as
// empty text, while a dive without a site name reads as the plain word for a dive.
QVariantMap SelectionPanelState::diveRow(const DiveListItem &dive, bool imperial, bool tappable) {
    QStringList sub;
    if (dive.ownerName && !dive.ownerName->isEmpty())
        sub << t("buddyNamed", {{QStringLiteral("name"), *dive.ownerName}});
    sub << panelLocalDate(dive.startedAt, false);
    QString duration = QStringLiteral("—");
    // Rounded to the nearest minute, halves upwards: 2730 s is 45.5 and shows as 46 min.
    if (dive.durationS) duration = QString::number(std::lround(double(*dive.durationS) / 60.0)) + QStringLiteral(" min");
    const QString name = dive.siteName.value_or(QString());
    return {{QStringLiteral("diveId"), dive.id},
            {QStringLiteral("numberText"), dive.number ? QStringLiteral("#") + QString::number(*dive.number) : QString()},
            {QStringLiteral("siteText"), name.isEmpty() ? t("dive") : name},
            {QStringLiteral("subText"), sub.join(QStringLiteral(" · "))},
            {QStringLiteral("depthText"), formatDepth(dive.maxDepthM, imperial)},
            {QStringLiteral("durationText"), duration},
            {QStringLiteral("tappable"), tappable}};
}

// Refills both models from m_dives and m_shared. The texts carry their units, so rows keep the
// units that were set when this last ran.
void SelectionPanelState::applyDiveRows() {
    const bool feet = imperial();
    QList<QVariantMap> own;
    // A dive that names an owner belongs to someone else and cannot be tapped; openDive() applies
    // the same test.
    for (const DiveListItem &dive : m_dives)
        own << diveRow(dive, feet, !(dive.ownerName && !dive.ownerName->isEmpty()));
    m_diveModel->setRows(own);
    QList<QVariantMap> shared;
    for (const DiveListItem &dive : m_shared)
        shared << diveRow(dive, feet, false);
    m_sharedModel->setRows(shared);
}

QVariantList SelectionPanelState::chips() const {
    QVariantList out;
    if (const auto *s = site()) {
        out << panelChip(QStringLiteral("scuba"), UiCopy::diveCountLabel(s->diveCount));
        // A site keeps its flag chip and shows a dash without a country, whereas a place without
        // one drops the chip.
        out << panelChip(QStringLiteral("flag"), s->countryCode && !s->countryCode->isEmpty() ? *s->countryCode
                                                                                               : QStringLiteral("—"));
    } else if (const auto *p = place()) {
        out << panelChip(QStringLiteral("location"), locationCount(p->siteCount));
        if (!p->countryCode.isEmpty()) out << panelChip(QStringLiteral("flag"), p->countryCode);
    } else if (cluster() && m_controller) {
        // These are the totals of the diver's own sites in the whole world snapshot, not of the
        // sites in the cluster.
        const GlobeOwnStats stats = ownStats(m_controller->worldMarkers());
        out << panelChip(QStringLiteral("location"), locationCount(stats.sites));
        out << panelChip(QStringLiteral("scuba"), UiCopy::diveCountLabel(stats.dives));
        out << panelChip(QStringLiteral("flag"), UiCopy::countryCountLabel(stats.countries, panelCount(stats.countries)));
    }
    return out;
}

QString SelectionPanelState::title() const {
    if (const auto *s = site()) return s->label;
    if (const auto *c = cluster()) {
        // A cluster without a label of its own reads as its area.
        if (!c->label.trimmed().isEmpty()) return c->label;
        if (c->region && !c->region->isEmpty()) return *c->region;
        return t("sitesInThisArea", {{QStringLiteral("count"), QString::number(c->sitesCount)}});
    }
    if (const auto *p = place()) {
        // A place tries its localized label first, then the name of its country in the current
        // language, and last the bare country code.
        const QString local = localizedPlaceLabel(p->countryCode, p->label, p->placeKind);
        if (!local.isEmpty()) return local;
        if (const WorldCountry *country = countryByCode(p->countryCode))
            return country->nameFor(UiCopy::boundLanguage());
        return p->countryCode;
    }
    return {};
}

QString SelectionPanelState::buddyLine() const {
    const auto *s = site();
    if (!s || s->layer != QLatin1String("other")) return {};
    if (s->buddyName && !s->buddyName->isEmpty()) return t("buddyNamed", {{QStringLiteral("name"), *s->buddyName}});
    return t("buddy");
}

// Region before country code, each left out when empty: "Gozo" and "MT" give "Gozo, MT".
QString SelectionPanelState::placeLine() const {
    const auto *s = site();
    if (!s) return {};
    QStringList parts;
    if (s->region && !s->region->isEmpty()) parts << *s->region;
    if (s->countryCode && !s->countryCode->isEmpty()) parts << *s->countryCode;
    return parts.join(QStringLiteral(", "));
}

QString SelectionPanelState::countryCode() const {
    if (const auto *s = site()) return s->countryCode.value_or(QString());
    if (const auto *p = place()) return p->countryCode;
    return {};
}

QString SelectionPanelState::factsText() const {
    const auto *s = site();
    if (!s) return {};
    // Only an external site without dives reads as not dived yet; in the other layers a zero is
    // shown as a count.
    if (s->layer == QLatin1String("external") && s->diveCount == 0) return t("notDivedYet");
    return t("nDivesPlain", {{QStringLiteral("count"), QString::number(s->diveCount)}});
}

QString SelectionPanelState::dateText() const {
    const auto *s = site();
    if (!s || !s->lastDiveAt) return {};
    return panelLocalDate(*s->lastDiveAt, true);
}

QString SelectionPanelState::photoUrl() const {
    const auto *s = site();
    if (!s) return {};
    // The selection's own picture wins; otherwise the first world marker with the same site id and
    // a usable picture supplies it.
    if (s->heroUrl && !s->heroUrl->trimmed().isEmpty()) return *s->heroUrl;
    if (m_controller)
        for (const GlobeMarker &m : m_controller->worldMarkers())
            if (m.siteId == s->siteId && m.photoUrl && !m.photoUrl->trimmed().isEmpty()) return *m.photoUrl;
    return {};
}

QString SelectionPanelState::cardSubtitle() const {
    if (const auto *c = cluster()) {
        if (c->membersUnavailable) return t("clusterMembersUnavailable");
        // Until the members settle, the count on the marker stands in: a marker for 12 sites that
        // settles with 10 members changes from 12 to 10. membersTitle() follows the same rule, so
        // the two agree.
        const qint64 count = c->membersSettled && m_controller ? m_controller->clusterMembers().size() : c->sitesCount;
        return t("sitesInThisArea", {{QStringLiteral("count"), QString::number(count)}});
    }
    if (const auto *p = place()) {
        // Every kind other than country and city, including the default "region", reads as an
        // area.
        const QString kindWord = p->placeKind == QLatin1String("country") ? t("country")
                                 : p->placeKind == QLatin1String("city")  ? t("placeCity")
                                                                          : t("placeArea");
        if (p->siteCount == 0) return t("kindNoSitesNearby", {{QStringLiteral("kind"), kindWord}});
        return t("kindNSites", {{QStringLiteral("kind"), kindWord},
                                {QStringLiteral("count"), QString::number(p->siteCount)},
                                {QStringLiteral("noun"), t(p->siteCount == 1 ? "diveSiteOne" : "diveSiteMany")}});
    }
    return {};
}

// Members with a picture come first, then by label regardless of case. The comparison goes by
// character code and not by the language's own alphabet, and equal labels keep the controller's
// order.
QList<GlobeMarker> SelectionPanelState::sortedMembers() const {
    QList<GlobeMarker> members = m_controller ? m_controller->clusterMembers() : QList<GlobeMarker>();
    std::stable_sort(members.begin(), members.end(), [](const GlobeMarker &a, const GlobeMarker &b) {
        const bool pa = a.photoUrl && !a.photoUrl->isEmpty();
        const bool pb = b.photoUrl && !b.photoUrl->isEmpty();
        if (pa != pb) return pa;
        return a.label.toLower() < b.label.toLower();
    });
    return members;
}

// Members that are present win over both flags, so a list already filled stays up. A cluster that
// settled without any members also gives "list", with no rows in it.
QString SelectionPanelState::membersShown() const {
    const auto *c = cluster();
    if (!c) return {};
    const bool none = !m_controller || m_controller->clusterMembers().isEmpty();
    if (none && !c->membersSettled && !c->membersUnavailable) return QStringLiteral("spinner");
    if (none && c->membersUnavailable) return QStringLiteral("unavailable");
    return QStringLiteral("list");
}

QString SelectionPanelState::membersTitle() const {
    const auto *c = cluster();
    if (!c) return {};
    const qint64 count = c->membersSettled && m_controller ? m_controller->clusterMembers().size() : c->sitesCount;
    return t("nSites", {{QStringLiteral("count"), QString::number(count)}});
}

QVariantList SelectionPanelState::memberRows() const {
    QVariantList out;
    for (const GlobeMarker &m : sortedMembers()) {
        QStringList parts;
        if (m.layer == QLatin1String("other")) parts << m.sourceLabel();
        if (m.region && !m.region->isEmpty()) parts << *m.region;
        if (m.countryCode && !m.countryCode->isEmpty()) parts << *m.countryCode;
        out << panelPickerRow(m, parts.join(QStringLiteral(" · ")));
    }
    return out;
}

// Either number above 1 is enough: a count of 1 with 3 loaded members offers the search, a count
// of 1 with none does not.
bool SelectionPanelState::memberSearch() const {
    const auto *c = cluster();
    const qsizetype n = m_controller ? m_controller->clusterMembers().size() : 0;
    return c && !(c->sitesCount <= 1 && n <= 1);
}

// The text shown in place of the dive list. The order matters: the buddy and cluster notes apply
// whatever was loaded, and during a load there is no note, so that "no dives" does not flash up
// first.
QString SelectionPanelState::divesNote() const {
    if (const auto *s = site(); s && s->layer == QLatin1String("other")) return t("sharedDivesUnderShared");
    if (cluster()) return t("pickSiteForTimeline");
    if (m_loading) return {};
    if (!m_dives.isEmpty()) return {};
    return t("noOwnDivesHere");
}

QString SelectionPanelState::divesHeading() const {
    if (!divesNote().isEmpty() || m_loading) return {};
    // m_total comes from the answer and can exceed the rows in the list, as the request is capped
    // at ownDivesLimit.
    return t("divesParen", {{QStringLiteral("total"), QString::number(m_total)}});
}

// Computed anew on each call by going through all world markers; the title, the rows and
// markerFor() each pay for it.
QList<GlobeMarker> SelectionPanelState::nearby() const {
    if (!m_controller) return {};
    const QList<GlobeMarker> &world = m_controller->worldMarkers();
    if (const auto *s = site()) return nearbySites(s->siteId, {}, s->position, world);
    // The members are added because the world snapshot may hold them only as one cluster marker,
    // which nearbySites() skips.
    if (const auto *c = cluster()) return nearbySites(c->siteId, m_controller->clusterMembers(), c->position, world);
    if (const auto *p = place()) return nearbySites(QString(), p->markers, p->position, world);
    return {};
}

QString SelectionPanelState::nearbyTitle() const {
    // nearbySites() stops at 24, so 40 sites within range are announced as 24.
    const qsizetype n = nearby().size();
    if (n == 0) return {};
    return t("nNounNearby", {{QStringLiteral("count"), QString::number(n)},
                             {QStringLiteral("noun"), t(n == 1 ? "locationOne" : "locationMany")}});
}

QVariantList SelectionPanelState::nearbyRows() const {
    QVariantList out;
    for (const GlobeMarker &m : nearby()) {
        QStringList parts;
        if (m.layer == QLatin1String("other")) parts << m.sourceLabel();
        parts << (m.diveCount != 0 ? t("nDivesPlain", {{QStringLiteral("count"), QString::number(m.diveCount)}})
                                   : t("externalSite"));
        out << panelPickerRow(m, parts.join(QStringLiteral(" · ")));
    }
    return out;
}

// Cluster markers are left out, since one of them stands for several sites and cannot be opened as
// a single one.
QList<GlobeMarker> SelectionPanelState::sharedSites() const {
    QList<GlobeMarker> out;
    if (!m_controller) return out;
    for (const GlobeMarker &m : m_controller->worldMarkers())
        if (m.layer == QLatin1String("other") && m.clustered == 1) out << m;
    return out;
}

QString SelectionPanelState::sharedNote() const {
    const Session session = m_services.session ? m_services.session() : Session();
    // Comes before the loading and empty cases, because without a confirmed address, or with the
    // "other" layer skipped, an empty list says nothing about the buddies' dives.
    if (!session.emailVerified || (m_controller && m_controller->skippedLayers().contains(QStringLiteral("other"))))
        return t("confirmEmailSharedDives");
    if (m_sharedLoading) return {};
    // The note needs both to be empty: no shared dives at this site and no shared sites anywhere
    // in the snapshot.
    if (m_shared.isEmpty() && sharedSites().isEmpty()) return t("noSharedBuddyDives");
    return {};
}

QString SelectionPanelState::sharedSitesTitle() const {
    return t("sharedSitesCount", {{QStringLiteral("count"), QString::number(sharedSites().size())}});
}

QVariantList SelectionPanelState::sharedSiteRows() const {
    QVariantList out;
    for (const GlobeMarker &m : sharedSites()) {
        QStringList parts{m.sourceLabel(), t("nDivesPlain", {{QStringLiteral("count"), QString::number(m.diveCount)}})};
        if (m.lastDiveAt) parts << panelLocalDate(*m.lastDiveAt, true);
        out << panelPickerRow(m, parts.join(QStringLiteral(" · ")));
    }
    return out;
}

void SelectionPanelState::setTab(const QString &tab) {
    // An unknown name is ignored without a signal, so m_tab holds only these three values.
    if (tab != QLatin1String("timeline") && tab != QLatin1String("sites") && tab != QLatin1String("buddies")) return;
    m_tab = tab;
    // Deferred past the changed() below, so the view has been told of the new tab before it is
    // asked to jump.
    if (tab == QLatin1String("sites")) QTimer::singleShot(0, this, [this] { Q_EMIT jumpToCard(); });
    maybeLoadShared();
    Q_EMIT changed();
}

// Clears only the controller; the panel's own fields are reset in follow() when the empty
// selection is reported.
void SelectionPanelState::close() {
    if (m_controller) m_controller->clear();
}

// Looks only among the own dives, so the id of a shared dive does nothing.
void SelectionPanelState::openDive(const QString &diveId) {
    for (const DiveListItem &dive : m_dives)
        if (dive.id == diveId && !(dive.ownerName && !dive.ownerName->isEmpty()) && m_services.openDive)
            runDetached(runOpenDive(dive), "panel dive");
}

// The dive is taken by value, because m_dives can be replaced by a fresh load while the dive is
// open.
QCoro::Task<> SelectionPanelState::runOpenDive(DiveListItem dive) {
    QCoro::Task<bool> opening = m_services.openDive(dive);
    const std::optional<bool> saved = co_await whileOpen(std::move(opening));
    // No result or a false one means nothing was saved, and the globe and the list stay as they
    // are.
    if (!saved || !*saved || !m_controller) co_return;
    m_controller->requestReload();
    if (site()) {
        // The site is still the same one, so without this reset sync() would take its dives for
        // loaded and keep the old rows.
        m_loadedSite.reset();
        sync();
    }
}

void SelectionPanelState::openSitePage() {
    if (const auto *s = site(); s && m_services.openSite) runDetached(m_services.openSite(*s), "site page");
}

void SelectionPanelState::viewOnGlobe() {
    if (const auto *s = site(); s && m_controller) m_controller->requestFocus(s->position);
}

void SelectionPanelState::directions() {
    if (const auto *s = site(); s && m_services.directions) m_services.directions(s->label, s->position);
}

void SelectionPanelState::tripadvisor() {
    const auto *s = site();
    if (!s || !m_services.tripadvisor) return;
    QString country;
    // An unknown or missing code leaves the country empty, and the site's label is passed on
    // alone.
    if (s->countryCode)
        if (const WorldCountry *c = countryByCode(*s->countryCode)) country = c->nameFor(UiCopy::boundLanguage());
    m_services.tripadvisor(country, s->label);
}

void SelectionPanelState::logDiveHere() {
    if (const auto *s = site(); s && m_services.newDive)
        runDetached(m_services.newDive(s->siteId, s->label), "new dive at site");
}

// Searches the lists behind the picker rows. Nearby alone is not enough: cluster members and
// shared sites can lie beyond 80 km or past its 24 rows.
std::optional<GlobeMarker> SelectionPanelState::markerFor(const QString &siteId) const {
    for (const GlobeMarker &m : nearby())
        if (m.siteId == siteId) return m;
    for (const GlobeMarker &m : sortedMembers())
        if (m.siteId == siteId) return m;
    for (const GlobeMarker &m : sharedSites())
        if (m.siteId == siteId) return m;
    return std::nullopt;
}

void SelectionPanelState::chooseSite(const QString &siteId) {
    // Held as a copy: select() notifies before it returns, and the lists the marker came from may
    // change under it.
    const std::optional<GlobeMarker> marker = markerFor(siteId);
    if (!marker || !m_controller) return;
    m_controller->select(GlobeSiteSelection::fromMarker(*marker), std::nullopt, true);
}
