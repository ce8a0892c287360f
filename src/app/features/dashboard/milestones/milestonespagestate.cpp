/*
 * Holds what the milestones page shows and opens the page and its detail sheet.
 * showMilestonesPage() creates the state, starts load() and pushes the route; load() fetches the
 * items, and shelves() and latest() work out their maps from them on each read. The switch for the
 * celebration sheets is kept in the preferences, apart from the items, so it works even when no
 * list could be fetched.
 */
#include "features/dashboard/milestones/milestonespagestate.h"

#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "features/dashboard/milestones/milestonestamp.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/preferences.h"
#include "widgets/navigator/appnavigator.h"

namespace {

// The celebration host reads its switch under the same key, so the two strings must stay equal.
const QString milestonesUiKey = QStringLiteral("celebrations_ui");

const char *shelfTitleKey(MilestoneShelfGroup shelf) {
    switch (shelf) {
    case MilestoneShelfGroup::start:
        return "msGroupStart";
    case MilestoneShelfGroup::dives:
        return "msGroupDives";
    case MilestoneShelfGroup::globe:
        return "msGroupGlobe";
    case MilestoneShelfGroup::share:
        return "msGroupShare";
    }
    return "";
}

} // namespace

MilestonesPageState::MilestonesPageState(HttpPelarvindeApi *api, Session session, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session)) {}

// Gives an index rather than an item, and nothing when no item is unlocked.
std::optional<qsizetype> MilestonesPageState::latestIndex(const QList<MilestoneShelfItem> &items) {
    std::optional<qsizetype> best;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i].unlocked) continue;
        if (!best) {
            best = i;
            continue;
        }
        const auto &candidate = items[*best].unlockedAt;
        // An item with a time beats one without, and equal times keep the earlier item. With
        // unlocked items at no time, 10:00 and 10:00, the first is taken, the second replaces it,
        // and the third does not, so the result is index 1.
        if (items[i].unlockedAt && (!candidate || *items[i].unlockedAt > *candidate)) best = i;
    }
    return best;
}

// The map shared by the shelves, the latest item and the detail sheet, so a changed key affects
// all three. An item without an unlock time gets an empty date text.
QVariantMap MilestonesPageState::itemMap(const MilestoneShelfItem &item) const {
    return {{QStringLiteral("code"), item.code},
            {QStringLiteral("unlocked"), item.unlocked},
            {QStringLiteral("title_key"), milestoneTitleKey(item.code)},
            {QStringLiteral("bodyKey"), milestoneBodyKey(item.code)},
            {QStringLiteral("date_text"),
             item.unlockedAt ? formatDate(item.unlockedAt->toLocal().toDateTime()) : QString()}};
}

// Built anew on each read, in the fixed shelf order below; within a shelf the items keep the order
// of m_items. The shelf follows from the code alone, by way of its stamp family.
QVariantList MilestonesPageState::shelves() const {
    QVariantList out;
    if (m_loading) return out;
    for (MilestoneShelfGroup shelf : {MilestoneShelfGroup::start, MilestoneShelfGroup::dives,
                                      MilestoneShelfGroup::globe, MilestoneShelfGroup::share}) {
        QVariantList items;
        for (const MilestoneShelfItem &item : m_items)
            if (shelfOf(stampFamilyFor(item.code)) == shelf) items << itemMap(item);
        // A shelf without items is left out, so the list may hold fewer than four.
        if (items.isEmpty()) continue;
        out << QVariantMap{{QStringLiteral("name"), shelfName(shelf)},
                           {QStringLiteral("title_key"), QString::fromLatin1(shelfTitleKey(shelf))},
                           {QStringLiteral("items"), items}};
    }
    return out;
}

QVariantMap MilestonesPageState::latest() const {
    if (m_loading) return {};
    const auto index = latestIndex(m_items);
    return index ? itemMap(m_items[*index]) : QVariantMap();
}

QCoro::Task<> MilestonesPageState::load() {
    // Read before the token check, so that the switch shows the stored choice even when the method
    // returns early below.
    if (platform::Preferences *prefs = platform::services().preferences; prefs && prefs->contains(milestonesUiKey)) {
        m_uiEnabled = prefs->value(milestonesUiKey).toBool();
        Q_EMIT uiEnabledChanged();
    }
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty() || !m_api) {
        // With nothing to fetch, loading still has to end, or the page would stay in its loading
        // state.
        m_loading = false;
        Q_EMIT itemsChanged();
        co_return;
    }
    QCoro::Task<QList<MilestoneShelfItem>> listing = m_api->listMilestones(token);
    std::function<void(QList<MilestoneShelfItem>)> take = [this](QList<MilestoneShelfItem> items) {
        // The items are stored before loading ends and the signal goes out, because loading,
        // shelves and latest share that one signal and are read again together.
        m_items = std::move(items);
        m_loading = false;
        Q_EMIT itemsChanged();
    };
    // A failure shows nothing but the switch.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    // The take function does not run after a failure, so loading is ended here as well.
    quiet.afterFailure = [this] {
        m_loading = false;
        Q_EMIT itemsChanged();
    };
    (void)co_await ScreenState::load(std::move(listing), std::move(take), std::move(quiet));
}

// The signal goes out on a real change, but the value is written every time, so choosing what is
// already the default still stores it.
void MilestonesPageState::setUi(bool enabled) {
    if (enabled != m_uiEnabled) {
        m_uiEnabled = enabled;
        Q_EMIT uiEnabledChanged();
    }
    if (platform::Preferences *prefs = platform::services().preferences) prefs->setValue(milestonesUiKey, enabled);
}

void MilestonesPageState::openDetail(const QString &code) {
    for (const MilestoneShelfItem &item : m_items) {
        // A code that isn't among the items opens nothing.
        if (item.code != code) continue;
        RouteSpec routeSpec;
        routeSpec.typeName = QStringLiteral("MilestoneDetailSheet");
        // The sheet gets a copy of the item as a map, so a later reload does not change an open
        // sheet.
        routeSpec.properties.insert(QStringLiteral("item"), itemMap(item));
        routeSpec.look.kind = NavigatorRoute::Sheet;
        routeSpec.look.key = QStringLiteral("milestone-detail-route");
        routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
        routeSpec.look.maxWidth = 480;
        runDetached(showRoute(std::move(routeSpec)), "milestone detail");
        return;
    }
}

QCoro::Task<> showMilestonesPage(HttpPelarvindeApi *api, Session session) {
    // Checked before the state is created, because the route is what takes ownership of it.
    if (!AppNavigator::current()) co_return;
    auto *state = new MilestonesPageState(api, std::move(session));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("MilestonesPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Page;
    routeSpec.look.key = QStringLiteral("milestones-route");
    // Started without waiting, so the page can open in its loading state while the list is on its
    // way. The state is already set as the route's owned state by then.
    runDetached(state->load(), "milestones");
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}
