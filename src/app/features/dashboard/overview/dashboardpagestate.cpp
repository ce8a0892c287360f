/*
 * Turns one fetched DashboardView into the strings, lists and maps that the dashboard page binds
 * to, and runs the actions started from it. Opening the page reads the stored card flags and
 * starts load(), which replaces m_view and emits viewChanged. The getters work their answers out
 * afresh from m_view on each read, so a new view needs no further refresh. Actions hand a
 * coroutine to runDetached; those that may change the figures await a hook and then call load()
 * again. These flows take a ticket before they wait and go on only if it still holds afterwards.
 */
#include "offline/coachtourstore.h"
#include "features/dashboard/overview/dashboardpagestate.h"

#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "features/dashboard/figuretile.h"
#include "l10n/uicopy.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "widgets/navigator/appnavigator.h"

#include <algorithm>

using l10n::t;

namespace dashboardtexts {

// Gives back a copy key rather than a text, so greeting() can look it up in the language of the
// moment. The bounds belong to the later part of the day: hour 12 is already afternoon and hour 18
// already evening.
const char *greetingKey(int hour) {
    if (hour < 12) return l10n::copyKey("goodMorning");
    if (hour < 18) return l10n::copyKey("goodAfternoon");
    return l10n::copyKey("goodEvening");
}

// Seconds are cut off, not rounded: 3900 gives 1 hour and 5 minutes, and 59 gives 0 minutes. A
// negative length counts as zero in both the hours and the minutes.
QString durationLabel(qint64 seconds) {
    const qint64 hours = std::max<qint64>(seconds, 0) / 3600;
    const QString minutes = QString::number((std::max<qint64>(seconds, 0) % 3600) / 60);
    if (hours == 0) return t("durationMinutesOnly", {{QStringLiteral("m"), minutes}});
    return t("durationHoursMinutes", {{QStringLiteral("h"), QString::number(hours)}, {QStringLiteral("m"), minutes}});
}

// Reads the two digits after the dash: "2025-03" gives 3 and so the third name of the
// comma-separated list. A text shorter than seven characters comes back whole. When the month is
// out of range, or the list does not hold exactly twelve names, the rest after the dash is shown,
// so "2025-13" gives "13".
QString monthLabel(const QString &ym) {
    if (ym.size() < 7) return ym;
    const QStringList names = t("statsMonthsShort").split(QLatin1Char(','));
    bool ok = false;
    const int month = ym.mid(5, 2).toInt(&ok);
    if (ok && month >= 1 && month <= 12 && names.size() == 12) return names.at(month - 1).trimmed();
    return ym.mid(5);
}

} // namespace dashboardtexts

using namespace dashboardtexts;

namespace {

QString whole(qint64 n) {
    return formatDecimal(double(n), 0);
}

// The instant is turned to local time first, so a dive close to midnight gets the diver's own
// calendar day.
QString dateLabel(const Instant &at) {
    return formatDate(at.toLocal().toDateTime());
}

// Gives greeting() a name to show until the first load replaces the view; the figures keep their
// defaults.
DashboardView placeholder() {
    DashboardView view;
    view.displayName = t("diver");
    return view;
}

} // namespace

DashboardPageState::DashboardPageState(HttpPelarvindeApi *api, Session session, Hooks hooks, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_hooks(std::move(hooks))
    , m_view(placeholder()) {
    setFailureKey("errorServer");
}

// The hour comes from the platform clock in local time at each read, so the greeting moves on to
// another part of the day only when something makes the page read it again.
QString DashboardPageState::greeting() const {
    const int hour = QDateTime::fromMSecsSinceEpoch(platform::clock().nowMs()).toLocalTime().time().hour();
    return UiCopy::t(QString::fromLatin1(greetingKey(hour))) + QStringLiteral(", ") + m_view.displayName;
}

// Three cases: no dive at all, a dive with a site, and a dive without one. The site name is
// trimmed first, so a name of blanks alone counts as no site.
QString DashboardPageState::subtitle() const {
    if (!m_view.lastDive) return t("noDivesInLog");
    const QString when = dateLabel(m_view.lastDive->startedAt);
    const QString site = m_view.lastDive->siteName.value_or(QString()).trimmed();
    if (!site.isEmpty())
        return t("lastDiveAt", {{QStringLiteral("when"), when}, {QStringLiteral("site"), site}});
    return t("lastDiveWhen", {{QStringLiteral("when"), when}});
}

// Only dives and certifications count as content here; species, buddies or gear due on their own
// leave the body at "empty".
bool DashboardPageState::hasContent() const {
    return m_view.stats.diveCount != 0 || m_view.lastDive || m_view.latestCertification;
}

// The order matters: a running load hides an earlier error, and an error hides whatever figures
// m_view still holds from before.
QString DashboardPageState::body() const {
    if (m_loading) return QStringLiteral("loading");
    if (!errorText().isEmpty()) return QStringLiteral("error");
    return hasContent() ? QStringLiteral("full") : QStringLiteral("empty");
}

// The depth tile passes false for the imperial flag, so it is metric with one decimal whatever
// units are chosen elsewhere.
QVariantList DashboardPageState::tiles() const {
    const DashboardStatsView &s = m_view.stats;
    const auto tile = figureTile;
    return {tile("dashboard-stat-dives", whole(s.diveCount), l10n::copyKey("dives"), "diver", "teal"),
            tile("dashboard-stat-sites", whole(s.siteCount), l10n::copyKey("logbookTabSites"), "pin", "blue"),
            tile("dashboard-stat-countries", whole(s.countryCount), l10n::copyKey("countries"), "globe", "sky"),
            tile("dashboard-stat-time", dashboardtexts::durationLabel(s.totalDurationS), l10n::copyKey("bottomTime"), "watch",
                 "mint"),
            tile("dashboard-stat-depth", formatDepth(s.maxDepthM, false, 1), l10n::copyKey("maxDepthShort"),
                 "download", "cyan"),
            tile("dashboard-stat-year", whole(s.divesThisYear), l10n::copyKey("thisYear"), "book", "violet")};
}

// monthValues, monthLabels and monthKeys each walk m_view.months from the start and add one entry
// per month, so the same index means the same month in all three. Leaving a month out of one of
// them would shift its bars against its labels.
QList<int> DashboardPageState::monthValues() const {
    QList<int> out;
    for (const DashboardMonthView &m : m_view.months)
        out << int(m.dives);
    return out;
}

QStringList DashboardPageState::monthLabels() const {
    QStringList out;
    for (const DashboardMonthView &m : m_view.months)
        out << monthLabel(m.ym);
    return out;
}

// Built from the raw year and month and not from the label, so the keys stay the same when the
// language changes and differ between the same month of two years.
QStringList DashboardPageState::monthKeys() const {
    QStringList out;
    for (const DashboardMonthView &m : m_view.months)
        out << QStringLiteral("dashboard-month-bar-") + m.ym;
    return out;
}

QVariantMap DashboardPageState::lastDive() const {
    if (!m_view.lastDive) return {{QStringLiteral("shown"), false}};
    const DashboardLastDiveView &d = *m_view.lastDive;
    // The date is always there; depth and duration join only when the dive has them, so the joined
    // line has no empty parts between its dots.
    QStringList facts{dateLabel(d.startedAt)};
    if (d.maxDepthM) facts << formatDepth(d.maxDepthM, false, 1);
    if (d.durationS) facts << dashboardtexts::durationLabel(*d.durationS);
    const QString site = d.siteName.value_or(QString()).trimmed();
    // Stays empty when there are no bytes or the array is empty. Otherwise the picture travels
    // inside the map as a base64 data address, encoded again on each read and about a third larger
    // than the bytes themselves.
    QString cover;
    if (d.coverBytes && !d.coverBytes->isEmpty())
        cover = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(d.coverBytes->toBase64());
    // "opens" tests the same hook that openLastDiveFlow() needs, so the card offers a tap only
    // where one leads somewhere.
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("site"), site.isEmpty() ? t("withoutSite") : site},
            {QStringLiteral("facts"), facts.join(QStringLiteral(" \u00b7 "))},
            {QStringLiteral("cover"), cover},
            {QStringLiteral("opens"), bool(m_hooks.figures.openDive)}};
}

// The level and the year may be missing and then become empty strings, while the keys themselves
// are there whenever "shown" is true.
QVariantMap DashboardPageState::cert() const {
    if (!m_view.latestCertification) return {{QStringLiteral("shown"), false}};
    const DashboardCertView &c = *m_view.latestCertification;
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("agency"), c.agency},
            {QStringLiteral("level"), c.level.value_or(QString()).trimmed()},
            {QStringLiteral("year"), c.certifiedOn ? formatYear(c.certifiedOn->toDateTime()) : QString()}};
}

QString DashboardPageState::speciesCount() const {
    return whole(m_view.speciesCount);
}

QString DashboardPageState::speciesLine() const {
    if (!m_view.lastSpecies) return t("noSightingsYet");
    return t("speciesLast", {{QStringLiteral("name"), m_view.lastSpecies->label()}});
}

QString DashboardPageState::buddyCount() const {
    return whole(m_view.buddyAccepted);
}

// Waiting invitations take the place of the general line. One uses the singular text and 3 would
// use "pendingInvitesN"; zero or a negative count falls back to "acceptedLinks".
QString DashboardPageState::buddyLine() const {
    const qint64 pending = m_view.buddyPendingIn;
    if (pending <= 0) return t("acceptedLinks");
    const CopyArgs args{{QStringLiteral("count"), QString::number(pending)}};
    return pending == 1 ? t("pendingInvites", args) : t("pendingInvitesN", args);
}

QVariantList DashboardPageState::gearDue() const {
    QVariantList out;
    for (const DashboardGearDueView &g : m_view.gearDue) {
        QString label;
        // The reason is looked at before the date: an item due by its dives shows the dives since
        // service even if it also has a date. Of the others, one without a date reads as due now
        // and one with a date as due since then.
        if (g.reason == QStringLiteral("dives"))
            label = t("gearServiceDueDives", {{QStringLiteral("n"), QString::number(g.divesSinceService)}});
        else if (!g.nextServiceOn)
            label = t("gearServiceDueNow");
        else
            label = t("gearServiceDueSince", {{QStringLiteral("date"), formatDate(g.nextServiceOn->toDateTime())}});
        out << QVariantMap{{QStringLiteral("id"), g.id}, {QStringLiteral("name"), g.name},
                           {QStringLiteral("label"), label}};
    }
    return out;
}

// The tour needs no hook, so it can open in any setup. The other steps open only if their hook is
// set, and openStep() relies on this before it starts a flow that calls the hook unchecked.
bool DashboardPageState::stepOpens(GettingStartedStep step) const {
    if (step == GettingStartedStep::tour) return true;
    if (step == GettingStartedStep::cert) return bool(m_hooks.openCertifications);
    if (step == GettingStartedStep::buddy) return bool(m_hooks.openJoinCode);
    return step == GettingStartedStep::dive && bool(m_hooks.figures.openDive);
}

// m_hidden and m_loading both start as true, so the card cannot flash up before the stored choice
// and the figures are in. It also goes by itself once all steps are done, without anything being
// stored.
bool DashboardPageState::gettingStartedShown() const {
    if (m_hidden || m_loading || !errorText().isEmpty()) return false;
    for (const auto &[step, done] : gettingStartedSteps(m_view, m_tourDone))
        if (!done) return true;
    return false;
}

// Counts over the same list that steps() shows. With the tour finished and one dive logged, but no
// certification and no buddy, it fills in 2 and 4.
QString DashboardPageState::gettingStartedTitle() const {
    const GettingStartedSteps all = gettingStartedSteps(m_view, m_tourDone);
    qsizetype done = 0;
    for (const auto &[step, isDone] : all)
        done += isDone ? 1 : 0;
    return t("gettingStartedTitle", {{QStringLiteral("done"), QString::number(done)},
                                     {QStringLiteral("total"), QString::number(all.size())}});
}

QVariantList DashboardPageState::steps() const {
    QVariantList out;
    for (const auto &[step, done] : gettingStartedSteps(m_view, m_tourDone)) {
        // The switch has to cover every enumerator: a new step without a case would leave both
        // pointers null and give a row with no title and no icon.
        const char *title = nullptr;
        const char *icon = nullptr;
        switch (step) {
        case GettingStartedStep::tour:
            title = l10n::copyKey("gettingStartedTour");
            icon = "explore";
            break;
        case GettingStartedStep::dive:
            title = l10n::copyKey("gettingStartedDive");
            icon = "diver";
            break;
        case GettingStartedStep::cert:
            title = l10n::copyKey("gettingStartedCert");
            icon = "badge";
            break;
        case GettingStartedStep::buddy:
            title = l10n::copyKey("gettingStartedBuddy");
            icon = "groups";
            break;
        }
        const QString name = gettingStartedStepName(step);
        // "step" carries the name that openStep() compares against, and "key" is the same name
        // with a prefix. A finished step stays in the list but no longer opens.
        out << QVariantMap{{QStringLiteral("key"), QStringLiteral("getting-started-") + name},
                           {QStringLiteral("step"), name},
                           {QStringLiteral("title_key"), QString::fromLatin1(title)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("done"), done},
                           {QStringLiteral("opens"), !done && stepOpens(step)}};
    }
    return out;
}

// Reads both flags for the account of this session and needs no network. Until it has run the card
// stays hidden, because of the starting value of m_hidden.
void DashboardPageState::loadGettingStarted() {
    m_hidden = loadGettingStartedHidden(m_session.userId);
    m_tourDone = CoachTourStore(m_session.userId.value_or(QString())).load();
    Q_EMIT viewChanged();
}

QCoro::Task<> DashboardPageState::load() {
    const QString token = m_session.accessToken.value_or(QString());
    if (token.isEmpty() || !m_api) {
        // m_loading starts as true, so it has to be cleared here too; otherwise body() would stay
        // at "loading" and the message would not be seen.
        m_loading = false;
        setErrorText(t("notSignedIn"));
        Q_EMIT viewChanged();
        co_return;
    }
    // Set and announced before the request, so a reload shows the spinner again instead of the
    // earlier figures or error.
    m_loading = true;
    Q_EMIT viewChanged();
    QCoro::Task<DashboardView> fetch = m_api->getDashboard(token);
    std::function<void(DashboardView)> take = [this](DashboardView view) { m_view = std::move(view); };
    const Ticket open = beginAction();
    // Read before the base class load is started, because the test after the wait compares against
    // this value.
    const quint64 before = generation();
    (void)co_await ScreenState::load(std::move(fetch), std::move(take));
    // Goes on only if the ticket holds and the generation has moved by exactly one, which is this
    // load's own step. If another load began meanwhile the number is higher, and that one is left
    // to end the spinner. The ticket is tested first, so nothing of this object is read once it
    // has lapsed.
    if (!open || generation() != before + 1) co_return;
    m_loading = false;
    Q_EMIT viewChanged();
}

// The page calls this without waiting for it, so the coroutine runs detached under a name. The
// other open functions follow the same pattern.
void DashboardPageState::reload() {
    runDetached(load(), "dashboard");
}

void DashboardPageState::openStats() {
    runDetached(openStatsFlow(), "dashboard statistics");
}

// Tests the hook inside the flow, so a call without one simply ends. Nothing is loaded afterwards.
QCoro::Task<> DashboardPageState::openStatsFlow() {
    if (m_hooks.openStats) co_await m_hooks.openStats();
}

void DashboardPageState::openLastDive() {
    runDetached(openLastDiveFlow(), "dashboard last dive");
}

// Needs both a dive and a hook. The opening carries the dive's id and a seed made of the few
// figures the dashboard already has.
QCoro::Task<> DashboardPageState::openLastDiveFlow() {
    if (!m_view.lastDive || !m_hooks.figures.openDive) co_return;
    const DashboardLastDiveView d = *m_view.lastDive;
    FiguresHooks::DiveOpening opening;
    opening.existingDiveId = d.id;
    opening.siteId = d.siteId;
    opening.siteLabel = d.siteName;
    opening.seed = figureSeed(d.id, d.startedAt, d.durationS, d.siteId, d.siteName, d.maxDepthM);
    // Taken before the wait. The figures are fetched again only if the dive was saved and the
    // ticket still holds; closing without saving costs no request.
    const Ticket ticket = beginAction();
    const bool saved = co_await m_hooks.figures.openDive(std::move(opening));
    if (saved && ticket) co_await load();
}

void DashboardPageState::openCertifications() {
    if (m_hooks.openCertifications) runDetached(openCertificationsFlow(), "dashboard certifications");
}

// Calls the hook without testing it, so it must be started through openCertifications(), which
// does; calling an empty std::function throws.
QCoro::Task<> DashboardPageState::openCertificationsFlow() {
    const Ticket ticket = beginAction();
    co_await m_hooks.openCertifications();
    // A certification added there shows on the card and ticks its step.
    if (ticket) co_await load();
}

// Takes the names made by gettingStartedStepName(). A name it doesn't know, or a step whose hook
// is not set, does nothing.
void DashboardPageState::openStep(const QString &step) {
    // The tour runs over the shell: the page makes way for it.
    if (step == gettingStartedStepName(GettingStartedStep::tour)) {
        CoachTourRequests::instance().request();
        Q_EMIT closeRequested();
        return;
    }
    if (step == gettingStartedStepName(GettingStartedStep::cert) && stepOpens(GettingStartedStep::cert)) {
        openCertifications();
        return;
    }
    if (step == gettingStartedStepName(GettingStartedStep::buddy) && stepOpens(GettingStartedStep::buddy)) {
        runDetached(openJoinCodeFlow(), "dashboard join code");
        return;
    }
    if (step == gettingStartedStepName(GettingStartedStep::dive) && stepOpens(GettingStartedStep::dive))
        runDetached(openNewDiveFlow(), "dashboard first dive");
}

// Relies on openStep() having checked the hook. The wait lasts until the hook's task completes,
// and only then are the buddies counted again.
QCoro::Task<> DashboardPageState::openJoinCodeFlow() {
    const Ticket ticket = beginAction();
    co_await m_hooks.openJoinCode();
    // A buddy who used the code meanwhile ticks the step.
    if (ticket) co_await load();
}

void DashboardPageState::openSpecies() {
    if (m_hooks.openSpecies) runDetached(m_hooks.openSpecies(), "dashboard species");
}

void DashboardPageState::openEquipment() {
    if (m_hooks.openEquipment) runDetached(m_hooks.openEquipment(), "dashboard equipment");
}

// An opening with no dive id stands for a new dive, unlike the one in openLastDiveFlow(). A saved
// dive brings a reload, which also ticks the dive step.
QCoro::Task<> DashboardPageState::openNewDiveFlow() {
    const Ticket ticket = beginAction();
    const bool saved = co_await m_hooks.figures.openDive(FiguresHooks::DiveOpening{});
    if (saved && ticket) co_await load();
}

// The flag is set before the signal so that readers of viewChanged find the card gone, and it
// holds for this page even if there is no place to store it.
void DashboardPageState::hideGettingStarted() {
    m_hidden = true;
    Q_EMIT viewChanged();
    saveGettingStartedHidden(m_session.userId);
}

QCoro::Task<> showDashboardPage(HttpPelarvindeApi *api, Session session, DashboardPageState::Hooks hooks) {
    // Checked before the state is created, so without a navigator there is no object left that no
    // route owns.
    if (!AppNavigator::current()) co_return;
    auto *state = new DashboardPageState(api, std::move(session), std::move(hooks));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("DashboardPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    // Hands the state to the route, which then owns it; it was created without a parent, and this
    // function does not delete it.
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Overlay;
    routeSpec.look.key = QStringLiteral("dashboard-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.26f);
    // The stored flags are read before the load starts, so the card is decided correctly as soon
    // as the figures arrive. The load is detached and not awaited, since waiting here would hold
    // the page back until the answer came.
    state->loadGettingStarted();
    runDetached(state->load(), "dashboard");
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}
