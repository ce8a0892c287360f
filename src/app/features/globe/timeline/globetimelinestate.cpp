#include "features/globe/timeline/globetimelinestate.h"

#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"

#include <QLocale>
#include <QVariantMap>

namespace {

using l10n::t;

const QList<QByteArray> timelineRoles{"eventId",    "kind",        "title",        "line",        "picture",
                                      "imageUrl",   "usesAvatar",  "personName",   "icon",        "avatar",
                                      "heartShown", "heartEnabled", "heartFilled", "heartTip",    "profile",
                                      "tappable",   "heartCount"};

QString timelineIcon(const QString &kind) {
    if (kind == QLatin1String("buddy")) return QStringLiteral("person");
    if (kind == QLatin1String("platform")) return QStringLiteral("globe");
    if (kind == QLatin1String("buddy-dive") || kind == QLatin1String("buddy_dive")) return QStringLiteral("group");
    if (kind == QLatin1String("seal")) return QStringLiteral("verified");
    if (kind == QLatin1String("sighting")) return QStringLiteral("paw");
    if (kind == QLatin1String("site_board")) return QStringLiteral("dashboard");
    if (kind == QLatin1String("site")) return QStringLiteral("add-location");
    if (kind == QLatin1String("wikipedia")) return QStringLiteral("book");
    if (kind == QLatin1String("news")) return QStringLiteral("news");
    if (kind == QLatin1String("message")) return QStringLiteral("chat");
    if (kind == QLatin1String("feed_error")) return QStringLiteral("error");
    return QStringLiteral("scuba");
}

bool timelineUsesAvatar(const QString &kind) {
    static const QStringList kinds{QStringLiteral("message"),    QStringLiteral("share"),
                                   QStringLiteral("buddy"),      QStringLiteral("buddy-dive"),
                                   QStringLiteral("buddy_dive"), QStringLiteral("seal"),
                                   QStringLiteral("sighting")};
    return kinds.contains(kind);
}

QVariantMap timelineRow(const TimelineEvent &e) {
    const bool picture = (e.imageUrl && !e.imageUrl->trimmed().isEmpty()) || e.kind == QLatin1String("news") ||
                         e.kind == QLatin1String("wikipedia");
    const bool placeholderTime = e.at.msecs() <= 86400000;
    QString line;
    if (e.kind == QLatin1String("news") || e.kind == QLatin1String("wikipedia") || e.kind == QLatin1String("message") ||
        placeholderTime)
        line = e.subtitle;
    else
        line = QLocale().toString(e.at.toDateTime().toLocalTime(), QStringLiteral("d MMM yyyy · HH:mm"));
    const bool profile = e.hasProfile && e.diveId;
    return {{QStringLiteral("eventId"), e.id},
            {QStringLiteral("kind"), e.kind},
            {QStringLiteral("title"), e.title},
            {QStringLiteral("line"), line},
            {QStringLiteral("picture"), picture},
            {QStringLiteral("imageUrl"), e.imageUrl.value_or(QString())},
            {QStringLiteral("usesAvatar"), timelineUsesAvatar(e.kind)},
            {QStringLiteral("personName"), e.personName.value_or(e.title)},
            {QStringLiteral("icon"), timelineIcon(e.kind)},
            {QStringLiteral("avatar"), e.avatarBytes.value_or(QByteArray())},
            {QStringLiteral("heartShown"), e.isDive()},
            {QStringLiteral("heartEnabled"), e.buddyDive},
            // Filled only for the diver's own heart: a count from others is not the diver's.
            {QStringLiteral("heartFilled"), e.hearted},
            {QStringLiteral("heartTip"), e.buddyDive ? t("diveHeart")
                                                     : t("nHearts", {{QStringLiteral("count"),
                                                                      QString::number(e.heartCount)}})},
            {QStringLiteral("heartCount"), e.heartCount},
            {QStringLiteral("profile"), profile},
            {QStringLiteral("tappable"), e.kind != QLatin1String("feed_error")}};
}

} // namespace

GlobeTimelineState::GlobeTimelineState(Services services, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_model(new KeyedListModel("eventId", timelineRoles, this)) {}

void GlobeTimelineState::publish() {
    QList<QVariantMap> rows;
    for (const TimelineEvent &e : m_events)
        rows << timelineRow(e);
    m_model->setRows(rows);
    Q_EMIT changed();
    Q_EMIT eventsPublished();
}

void GlobeTimelineState::setOn(bool on) {
    if (m_on == on) return;
    m_on = on;
    if (!on) {
        m_reloadWanted = false;
        m_events.clear();
        m_loading = false;
        publish();
        return;
    }
    Q_EMIT changed();
    load();
}

void GlobeTimelineState::toggle() {
    setOn(!m_on);
    Q_EMIT switched(m_on);
}

void GlobeTimelineState::load() {
    const Session session = m_services.session ? m_services.session() : Session();
    if (!session.accessToken || !m_on || !m_services.api) return;
    if (m_inFlight) {
        m_reloadWanted = true;
        return;
    }
    m_inFlight = true;
    if (m_events.isEmpty()) {
        m_loading = true;
        Q_EMIT changed();
    }
    runDetached(runLoad(*session.accessToken), "timeline");
}

QCoro::Task<> GlobeTimelineState::runLoad(QString token) {
    const Ticket ticket = beginAction();
    const QList<GlobeMarker> markers = m_services.markers ? m_services.markers() : QList<GlobeMarker>();
    QList<TimelineEvent> local;
    bool localFailed = false;
    try {
        local = co_await loadLocalTimelineEvents(m_services.api, token, markers);
    } catch (...) {
        localFailed = true;
    }
    if (!ticket) co_return;
    if (!m_on) {
        m_inFlight = false;
        co_return;
    }
    if (localFailed) {
        m_loading = false;
        Q_EMIT changed();
    } else {
        m_events = capTimelineEvents(local);
        m_loading = false;
        publish();
        const TimelineFeedResult feed = co_await loadFeedTimelineEvents(m_services.api, token);
        if (!ticket) co_return;
        if (!m_on) {
            m_inFlight = false;
            co_return;
        }
        m_events = capTimelineEvents(local + feed.items, feed.failed);
        publish();
    }
    m_inFlight = false;
    if (m_reloadWanted && m_on) {
        m_reloadWanted = false;
        load();
    }
}

std::optional<TimelineEvent> GlobeTimelineState::eventOf(const QString &eventId) const {
    for (const TimelineEvent &e : m_events)
        if (e.id == eventId) return e;
    return std::nullopt;
}

void GlobeTimelineState::select(const QString &eventId) {
    const std::optional<TimelineEvent> found = eventOf(eventId);
    if (!found || found->kind == QLatin1String("feed_error")) return;
    const TimelineEvent &e = *found;
    if ((e.chatLinkId && !e.chatLinkId->isEmpty()) || (e.disclosureId && !e.disclosureId->isEmpty())) {
        if (m_services.openChat)
            m_services.openChat(e.chatLinkId.value_or(QString()),
                                e.personName.value_or(QString(e.title).remove(t("newMessageFrom"))),
                                e.disclosureId.value_or(QString()), e.avatarBytes.value_or(QByteArray()));
        return;
    }
    if (e.url && !e.url->isEmpty()) {
        if (isWebAddress(*e.url) && m_services.openUrl) m_services.openUrl(QUrl(*e.url));
    }
    if (!e.siteId || !e.position || !m_controller) return;
    const QString layer = m_services.layerForSite ? m_services.layerForSite(*e.siteId) : QStringLiteral("own");
    m_controller->highlightSite(*e.siteId);
    if (!m_controller) return;
    GlobeSiteSelection site;
    site.siteId = *e.siteId;
    site.layer = layer;
    site.position = *e.position;
    site.label = e.title;
    site.diveCount = e.diveId ? 1 : 0;
    site.heroUrl = e.imageUrl;
    m_controller->select(site, e.diveId);
    if (m_controller) m_controller->requestFocus(*e.position);
}

void GlobeTimelineState::selectAt(int index) {
    if (index >= 0 && index < m_events.size()) select(m_events[index].id);
}

bool GlobeTimelineState::isWebAddress(const QString &url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

void GlobeTimelineState::replace(const QString &eventId, qint64 count, bool hearted) {
    for (TimelineEvent &e : m_events)
        if (e.id == eventId) {
            e.heartCount = count;
            e.hearted = hearted;
        }
    publish();
}

void GlobeTimelineState::toggleHeart(const QString &eventId) {
    const Session session = m_services.session ? m_services.session() : Session();
    const std::optional<TimelineEvent> e = eventOf(eventId);
    if (!session.accessToken || !e || !e->diveId || !e->buddyDive || m_heartsInFlight.contains(eventId)) return;
    const bool heart = !e->hearted;
    const qint64 count = heart ? e->heartCount + 1 : std::max<qint64>(0, e->heartCount - 1);
    m_heartsInFlight.insert(eventId);
    replace(eventId, count, heart);
    runDetached(runHeart(eventId, *e->diveId, heart, e->heartCount, e->hearted, *session.accessToken), "dive heart");
}

QCoro::Task<> GlobeTimelineState::runHeart(QString eventId, QString diveId, bool heart, qint64 oldCount,
                                           bool oldHearted, QString token) {
    QCoro::Task<HeartState> hearting =
        heart ? m_services.api->setDiveHeart(token, diveId) : m_services.api->clearDiveHeart(token, diveId);
    std::function<void(HeartState)> answered = [this, eventId](HeartState state) {
        m_heartsInFlight.remove(eventId);
        replace(eventId, state.heartCount, state.hearted);
    };
    // A heart is no wait for the timeline: it shows at once and rolls back on a refusal.
    RunStyle rollBack{false, "errTimeline", [this, eventId, oldCount, oldHearted](const QString &text) {
                          m_heartsInFlight.remove(eventId);
                          replace(eventId, oldCount, oldHearted);
                          tell(text);
                      }};
    (void)co_await act(std::move(hearting), std::move(answered), std::move(rollBack));
}

void GlobeTimelineState::openProfile(const QString &eventId) {
    const std::optional<TimelineEvent> e = eventOf(eventId);
    if (e && e->diveId && e->hasProfile && m_services.openProfile)
        m_services.openProfile(*e->diveId, e->professional, e->title);
}

QString GlobeTimelineState::checkSourceUrl(const QString &url) const {
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty()) return t("timelineHttpsRequired");
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (parsed.isValid() && parsed.scheme().toLower() == QLatin1String("https") && !parsed.host().isEmpty())
        return {};
    return t("timelineHttpsOnly");
}

void GlobeTimelineState::suggestSource(const QString &url, const QString &name, const QString &country) {
    const Session session = m_services.session ? m_services.session() : Session();
    if (!session.accessToken || !checkSourceUrl(url).isEmpty() || !m_services.api) return;
    runDetached(runSuggest(*session.accessToken, url.trimmed(), name.trimmed(), country.trimmed().toUpper()),
                "timeline source");
}

QCoro::Task<> GlobeTimelineState::runSuggest(QString token, QString url, QString name, QString country) {
    QCoro::Task<FeedSuggestion> suggesting = m_services.api->suggestTimelineFeed(token, url, name, country);
    std::function<void(FeedSuggestion)> thanked = [this](FeedSuggestion) { tell(t("thanksInReview")); };
    RunStyle inSnack{false, "errSuggestUrl", [this](const QString &text) { tell(text); }};
    (void)co_await act(std::move(suggesting), std::move(thanked), std::move(inSnack));
}

void GlobeTimelineState::tell(const QString &text) const {
    if (m_services.snack) m_services.snack(text);
}
