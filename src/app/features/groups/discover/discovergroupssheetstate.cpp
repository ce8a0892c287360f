/*
 * Lists groups found by a text and lets the user join or open one of them. search() fills m_items
 * from the service, and rebuild() turns those cards, together with the ids in m_joining, into the
 * rows behind the list. A join marks its row first, then ends in joined() or with the row freed
 * for another try. showDiscoverGroupsSheet() builds the state, starts the first search and shows
 * the route.
 */
#include "features/groups/discover/discovergroupssheetstate.h"

#include "api/httppelarvindeapi.h"
#include "features/groups/home/grouphomepagestate.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

using l10n::t;

namespace {

QString discoverInitial(const QString &name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

// A blank tagline or region drops out with its separator, but the count stays: no tagline, the
// region "Skåne" and 12 members give "Skåne · 12".
QString discoverSubtitle(const GroupCard &card) {
    QStringList parts;
    if (!card.tagline.trimmed().isEmpty()) parts << card.tagline.trimmed();
    if (!card.region.trimmed().isEmpty()) parts << card.region.trimmed();
    parts << QString::number(card.membersCount);
    return parts.join(QStringLiteral(" · "));
}

// Stands outside the class with its own token and id, so it needs nothing of the sheet after the
// wait. A failed joinGroup() throws past noteGroupsChanged().
QCoro::Task<> groupJoin(HttpPelarvindeApi *api, QString accessToken, QString groupId) {
    (void)co_await api->joinGroup(accessToken, groupId);
    // The groups tab follows even when the sheet closed meanwhile.
    noteGroupsChanged();
}

} // namespace

DiscoverGroupsSheetState::DiscoverGroupsSheetState(HttpPelarvindeApi *api, Session session, Screens screens,
                                                   QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_screens(std::move(screens))
    , m_rows(new KeyedListModel("key", {"key", "groupId", "name", "initial", "subtitle", "active", "joinLabel", "joining"},
                                this)) {
    setFailureKey("groupsDiscover");
}

void DiscoverGroupsSheetState::setQuery(const QString &text) {
    if (text == m_query) return;
    m_query = text;
    Q_EMIT changed();
}

// Must run after each change to m_items or m_joining, as the rows are copies of both.
// retranslate() calls it too, because joinLabel holds translated text.
void DiscoverGroupsSheetState::rebuild() {
    QList<QVariantMap> rows;
    for (const GroupCard &card : m_items) {
        // Either sign of membership is enough; a missing viewerStatus reads as empty text and does
        // not match.
        const bool active = card.viewerStatus.value_or(QString()) == u"active" ||
                            (card.membership && card.membership->status == u"active");
        QVariantMap row;
        row.insert(QStringLiteral("key"), QStringLiteral("group-discover-") + card.id);
        row.insert(QStringLiteral("groupId"), card.id);
        row.insert(QStringLiteral("name"), card.name);
        row.insert(QStringLiteral("initial"), discoverInitial(card.name));
        row.insert(QStringLiteral("subtitle"), discoverSubtitle(card));
        row.insert(QStringLiteral("active"), active);
        row.insert(QStringLiteral("joinLabel"), t(card.joinMode == u"open" ? "groupJoin" : "groupRequest"));
        row.insert(QStringLiteral("joining"), m_joining.contains(card.id));
        rows << row;
    }
    m_rows->setRows(rows);
}

void DiscoverGroupsSheetState::search() {
    if (!m_session.accessToken) return;
    runDetached(searchFlow(*m_session.accessToken, m_query), "searching groups");
}

// A newer search drops what an older one still gets back.
QCoro::Task<> DiscoverGroupsSheetState::searchFlow(QString token, QString query) {
    QCoro::Task<GroupListPage> searching = m_api->discoverGroups(token, query);
    std::function<void(GroupListPage)> found = [this](GroupListPage page) {
        m_items = std::move(page.items);
        rebuild();
        Q_EMIT changed();
    };
    (void)co_await load(std::move(searching), std::move(found));
}

void DiscoverGroupsSheetState::join(const QString &groupId) {
    if (!m_session.accessToken || m_joining.contains(groupId)) return;
    runDetached(joinFlow(*m_session.accessToken, groupId), "joining a group");
}

QCoro::Task<> DiscoverGroupsSheetState::joinFlow(QString token, QString groupId) {
    // QCoro tasks start at once, so the id is in the set before join() returns and a second tap on
    // the same row is refused. Other groups can still be joined meanwhile.
    m_joining.insert(groupId);
    rebuild();
    // Each row shows its own join under way; the search keeps its spinner to itself.
    RunStyle style{false, "groupJoin", {}};
    style.afterFailure = [this, groupId] {
        // Left in the set, the id would make join() refuse this group from then on.
        m_joining.remove(groupId);
        rebuild();
    };
    QCoro::Task<> joining = groupJoin(m_api, token, groupId);
    std::function<void()> joined = [this, groupId] {
        m_joining.remove(groupId);
        rebuild();
        // The local std::function has the same name, so "this->" is needed to reach the signal.
        Q_EMIT this->joined();
    };
    (void)co_await act(std::move(joining), std::move(joined), std::move(style));
}

void DiscoverGroupsSheetState::open(const QString &groupId) {
    if (!m_screens.openGroup) return;
    for (const GroupCard &card : m_items)
        if (card.id == groupId) {
            // openGroup takes the card by value, so a later search that replaces m_items does not
            // touch the page's copy.
            runDetached(m_screens.openGroup(card), "a discovered group");
            return;
        }
}

namespace {

QCoro::Task<> discoverOpenGroup(HttpPelarvindeApi *api, std::function<Session()> session, GroupCard card) {
    // Copied out first: card is moved in the same call, and the order in which arguments are
    // evaluated is not fixed.
    const QString id = card.id;
    co_await showGroupHomePage(api, std::move(session), id, std::nullopt, std::move(card));
}

} // namespace

QCoro::Task<> showDiscoverGroupsSheet(HttpPelarvindeApi *api, std::function<Session()> session) {
    DiscoverGroupsSheetState::Screens screens;
    // The group's page gets the session function and can ask again later, while the sheet keeps
    // the one Session read as it opens.
    screens.openGroup = [api, session](GroupCard card) { return discoverOpenGroup(api, session, std::move(card)); };
    auto *state = new DiscoverGroupsSheetState(api, session ? session() : Session(), std::move(screens));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("DiscoverGroupsSheet");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("discover-groups-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.inKeyboardSheet = true;
    routeSpec.heightFactor = 0.85;
    // Started before the wait, since what follows showRoute() runs only after the sheet has
    // closed.
    state->search();
    (void)co_await showRoute(std::move(routeSpec));
}
