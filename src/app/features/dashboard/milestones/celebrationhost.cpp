/*
 * Turns newly reported milestone unlocks into a queue of celebration sheets shown one at a time.
 * Unlocks arrive through CelebrationSlot, offer() filters and queues them, and drain() opens a
 * sheet per code until the queue is empty or the diver asks for the milestones page. The shown
 * codes, the queue and the draining flag are the state these steps share.
 */
#include "features/dashboard/milestones/celebrationhost.h"

#include "api/httppelarvindeapi.h"
#include "api/milestoneunlocks.h"
#include "features/dashboard/milestones/milestonestamp.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/preferences.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QPointer>
#include <QTimer>

namespace {

const QString celebrationsUiKey = QStringLiteral("celebrations_ui");

// Celebrations count as on when there are no preferences, the key was never stored, or the stored
// value can't be read as a bool.
bool readUiEnabled() {
    platform::Preferences *prefs = platform::services().preferences;
    if (!prefs || !prefs->contains(celebrationsUiKey)) return true;
    const QVariant stored = prefs->value(celebrationsUiKey);
    return stored.canConvert<bool>() ? stored.toBool() : true;
}

// Takes the api and token by value and touches no host member, so the request can finish after the
// host is gone.
[[nodiscard]] QCoro::Task<> listQuietly(HttpPelarvindeApi *api, QString token) {
    try {
        // The answer's unlocks reach the host through the slot; the list itself is not needed.
        const QList<MilestoneShelfItem> items = co_await api->listMilestones(token);
        Q_UNUSED(items);
    } catch (...) {
    }
}

} // namespace

CelebrationSheetState::CelebrationSheetState(QString code, QObject *parent)
    : QObject(parent)
    , m_code(std::move(code)) {}

QString CelebrationSheetState::titleKey() const {
    return milestoneTitleKey(m_code);
}

QString CelebrationSheetState::bodyKey() const {
    return milestoneBodyKey(m_code);
}

CelebrationHost::CelebrationHost(Deps deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps)) {
    QPointer<CelebrationHost> self(this);
    // The slot must be filled before bootstrap() runs, since the listing it requests reports its
    // unlocks through this slot.
    CelebrationSlot::fill(this, [self](const QList<MilestoneUnlock> &unlocks) {
        if (self) self->offer(unlocks);
    });
    runDetached(bootstrap(), "celebrations start");
}

CelebrationHost::~CelebrationHost() {
    CelebrationSlot::empty(this);
}

bool CelebrationHost::celebrating() const {
    return m_uiEnabled && m_deps.session && m_deps.session().celebrations;
}

QStringList CelebrationHost::queuedCodes() const {
    QStringList codes;
    for (const MilestoneUnlock &u : m_queue)
        codes << u.code;
    return codes;
}

QCoro::Task<> CelebrationHost::bootstrap() {
    m_uiEnabled = readUiEnabled();
    // The listing is requested just to provoke a report of unlocks, so it is skipped without a
    // token or with celebrations off.
    if (!m_deps.api || !m_deps.session) co_return;
    const Session session = m_deps.session();
    const QString token = session.accessToken.value_or(QString());
    if (!session.celebrations || token.isEmpty()) co_return;
    co_await listQuietly(m_deps.api, token);
}

void CelebrationHost::offer(const QList<MilestoneUnlock> &unlocks) {
    // Nothing is remembered while celebrations are off: the same code may come again later.
    if (!celebrating()) return;
    bool kept = false;
    for (const MilestoneUnlock &unlock : unlocks) {
        if (unlock.code.isEmpty() || m_shownCodes.contains(unlock.code)) continue;
        // A code is remembered when queued, not when shown, so a duplicate inside the same list is
        // dropped too: dives_1 given twice queues one sheet.
        m_shownCodes.insert(unlock.code);
        m_queue.append(unlock);
        kept = true;
    }
    if (!kept) return;
    // After the answer's own screen has drawn its change.
    QTimer::singleShot(0, this, [this] { runDetached(drain(), "celebrations"); });
}

QCoro::Task<> CelebrationHost::drain() {
    // An offer made while a sheet is open starts a second drain, which ends here; the running loop
    // picks up the added codes because it reads the queue afresh each round.
    if (m_draining) co_return;
    m_draining = true;
    QPointer<CelebrationHost> self(this);
    while (!m_queue.isEmpty() && celebrating()) {
        const QString code = m_queue.takeFirst().code;
        bool toShelf = false;
        if (m_deps.showOne) {
            QCoro::Task<bool> shown = m_deps.showOne(code);
            toShelf = co_await std::move(shown);
        } else {
            QCoro::Task<bool> shown = showCelebrationSheet(code);
            toShelf = co_await std::move(shown);
        }
        // The host may have been destroyed while the sheet was open, so no member may be touched
        // before this check.
        if (!self) co_return;
        if (!toShelf) continue;
        // The remaining codes give way to the milestones page. They stay in m_shownCodes, so this
        // host won't queue them again.
        m_queue.clear();
        if (m_deps.openMilestones) {
            co_await m_deps.openMilestones();
            if (!self) co_return;
        }
        break;
    }
    m_draining = false;
}

QCoro::Task<bool> CelebrationHost::showCelebrationSheet(QString code) {
    // Leaves before the state is created, as there would be no route to own it.
    if (!AppNavigator::current()) co_return false;
    auto *state = new CelebrationSheetState(std::move(code));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("CelebrationSheet");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("celebration-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 520;
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // A sheet closed without an answer gives an invalid variant, which reads as false, so the
    // drain goes on to the next code.
    co_return answer.toBool();
}
