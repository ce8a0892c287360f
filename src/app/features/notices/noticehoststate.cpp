/*
 * Keeps the notice banner and the inbox count current and carries out what a diver answers or
 * opens. Once start() has run, the poll timer, app resume, pushes and revision counters ask for a
 * refresh, which fetches the lists and lets applyLists() swap them in and pick a banner. Opening
 * dismisses the notice first and then calls one of the screen callbacks; an answer goes to the
 * service first and dismisses the notice afterwards. The set of seen ids keeps a closed banner
 * from coming back, and two flags fold overlapping refreshes into one more run.
 */
#include "features/notices/noticehoststate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "features/notices/noticequestion.h"
#include "features/notices/noticetimelabel.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "platform/detached.h"
#include "platform/lifecycle.h"
#include "platform/platformservices.h"
#include "platform/pushstreams.h"
#include "widgets/chat/chatbody.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/navigatorroute.h"
#include "widgets/screens/openscreens.h"

#include <algorithm>

namespace {

using l10n::t;

bool isKind(const AppNotification &n, const char *kind) {
    return n.kind == QLatin1String(kind);
}

// A value that is absent, not a string or blank counts as no value. The type is checked before
// get(), which throws on another type. The text comes back untrimmed, so adoptOwnerName() and
// settleAdopt() trim it themselves.
std::optional<QString> payloadText(const AppNotification &n, const char *key) {
    const auto it = n.payload->find(key);
    if (it == n.payload->end() || !it->is_string()) return std::nullopt;
    QString text = QString::fromStdString(it->get<std::string>());
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

// A number sent as text, such as "52.1", counts as absent.
std::optional<double> payloadNumber(const AppNotification &n, const char *key) {
    const auto it = n.payload->find(key);
    if (it == n.payload->end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

QSet<QString> idsOf(const QList<DiveAdoptInvite> &adopts) {
    QSet<QString> ids;
    for (const DiveAdoptInvite &a : adopts)
        ids.insert(a.id);
    return ids;
}

// A dive adopt's sender: the payload's name, else the title without its ending.
QString adoptOwnerName(const AppNotification &n) {
    if (auto from = payloadText(n, "from_name")) return from->trimmed();
    static const char *endings[] = {" deelt een duik", " is sharing a dive", " teilt einen Tauchgang",
                                    " partage une plongée", " comparte una inmersión"};
    for (const char *ending : endings) {
        // Two of the endings hold accented letters, so they are read as UTF-8 to match the title.
        const QString e = QString::fromUtf8(ending);
        // The endings begin with a space, so the name comes out without one: "Mia is sharing a
        // dive" has 21 characters, the ending 18, and left(3) gives "Mia". A title that is nothing
        // but the ending is longer than it by 0 and is passed over, so no empty name results.
        if (n.title.endsWith(e) && n.title.size() > e.size()) return n.title.left(n.title.size() - e.size());
    }
    return n.peerName().value_or(QString());
}

} // namespace

NoticeHostState::NoticeHostState(HttpPelarvindeApi *api, std::function<Session()> session, NoticeScreens screens,
                                 QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_screens(std::move(screens))
    , m_pollTimer(this, [this] {
        // The refresh runs detached, so the timer is set again at once and the next poll doesn't
        // wait for this one to finish.
        requestRefresh();
        m_pollTimer.start(pollMs);
    }) {
    // acceptBanner() and rejectBanner() do nothing while busy, so a change of busy counts as a
    // change of the banner.
    connect(this, &ScreenState::busyChanged, this, &NoticeHostState::bannerChanged);
}

// The resume listener holds a bare this and isn't a Qt connection, so it doesn't end with the
// object as the connections made in start() do; it has to be removed by its handle.
NoticeHostState::~NoticeHostState() {
    if (m_resumeListener)
        if (platform::AppLifecycle *lifecycle = platform::services().lifecycle)
            lifecycle->resumed.remove(m_resumeListener);
}

void NoticeHostState::start() {
    // A second call would connect the signals again and run their handlers twice.
    if (m_started) return;
    m_started = true;
    // Token and account are noted before the first refresh, so that sessionChanged() has something
    // to compare with.
    m_lastToken = token();
    m_seenFor = session().userId.value_or(QString());
    connect(&diveListRevision(), &RevisionCounter::changed, this, [this] {
        // The next refresh then takes its open adopts as a new baseline. With the old set kept, an
        // adopt just settled here would look settled elsewhere in applyLists(), which would note
        // the dive list change once more.
        m_previousOpenAdoptIds.reset();
        requestRefresh();
    });
    connect(&groupsRevision(), &RevisionCounter::changed, this, [this] {
        // A group change raised by an answer that is still running is let go: dismiss() asks for a
        // refresh when the answer is through.
        if (!busy()) requestRefresh();
    });
    connect(&chatActivity(), &RevisionCounter::changed, this, &NoticeHostState::requestRefresh);
    if (platform::AppLifecycle *lifecycle = platform::services().lifecycle)
        m_resumeListener = lifecycle->resumed.add([this] { requestRefresh(); });
    auto &push = platform::PushStreams::instance();
    connect(&push, &platform::PushStreams::tapped, this,
            [this](const QMap<QString, QString> &data) { runDetached(openPushTap(data), "push tap"); });
    connect(&push, &platform::PushStreams::arrived, this, &NoticeHostState::requestRefresh);
    requestRefresh();
    m_pollTimer.start(pollMs);
}

void NoticeHostState::sessionChanged() {
    const QString now = token();
    if (now == m_lastToken) return;
    m_lastToken = now;
    // A refreshed token is the same diver, who has seen these banners already; only
    // another account starts afresh.
    const QString account = session().userId.value_or(QString());
    if (account != m_seenFor) {
        m_seenFor = account;
        m_seen.clear();
    }
    requestRefresh();
}

void NoticeHostState::requestRefresh() {
    runDetached(refresh(), "notices refresh");
}

// Worked out anew with the current session, so a feature flag switched off takes its notices out
// of the count without a fetch. Callers compare with m_lastCount to signal real changes only.
int NoticeHostState::count() const {
    return openInboxCount(m_openAdopts, m_notices, session(), m_validations);
}

void NoticeHostState::tell(const QString &text) const {
    showSnackBar(text);
}

QCoro::Task<> NoticeHostState::refresh() {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    if (m_refreshing) {
        // A request during a run isn't lost but noted: three of them while one fetch is under way
        // lead to one more run after it, which sees whatever changed in between.
        m_refreshAgain = true;
        co_return;
    }
    m_refreshing = true;
    ++m_refreshesRun;
    // From here on the coroutine works on locals across the awaits. Members are touched again only
    // after the ticket has been checked, since the host may have closed meanwhile.
    const Ticket ticket = beginAction();
    HttpPelarvindeApi *api = m_api;
    const Session now = session();
    try {
        // This list is the one a refresh can't do without: its failure skips applyLists()
        // altogether, while the two lists below have their own fallbacks.
        QList<AppNotification> notices = co_await api->listNotifications(accessToken, true);
        QList<DiveValidation> validations;
        if (now.diveValidation) {
            try {
                validations = co_await api->listMyValidations(accessToken, QStringLiteral("pending"));
            } catch (...) {
                // Signing requests in the notices still count then, since nothing pending is left
                // to match them.
                validations.clear();
            }
        }
        OptionalAdopts adopts;
        try {
            adopts = co_await api->listDiveAdopts(accessToken);
        } catch (...) {
            // Unknown and not empty: an empty list would remove the adopt notices from the count
            // and have their banner marked read as stale.
            adopts.reset();
        }
        if (!ticket) co_return;
        applyLists(std::move(notices), std::move(validations), std::move(adopts));
    } catch (...) {
        // A failed poll leaves what shows; the next trigger tries again.
    }
    if (!ticket) co_return;
    // Reached after a failed fetch as well; with the flag left set, later requests would only be
    // noted and none would run.
    m_refreshing = false;
    if (m_refreshAgain) {
        m_refreshAgain = false;
        requestRefresh();
    }
}

// Takes over one complete fetch. It compares the open adopts with the previous ones, stores the
// lists, signals the count, and only then looks at the banner, which chooseBanner() picks from the
// stored lists.
void NoticeHostState::applyLists(QList<AppNotification> notices, QList<DiveValidation> validations,
                                 OptionalAdopts adopts) {
    std::optional<QSet<QString>> openIds;
    if (adopts) openIds = idsOf(openAdoptsOf(adopts));
    // Copied before the new set replaces it. After a failed adopt fetch the older set stays, so
    // the next good one is compared with the last that was known.
    const std::optional<QSet<QString>> kept = m_previousOpenAdoptIds;
    if (openIds) m_previousOpenAdoptIds = openIds;
    bool settledElsewhere = false;
    if (kept && openIds)
        for (const QString &id : *kept)
            if (!openIds->contains(id)) settledElsewhere = true;

    m_notices = std::move(notices);
    m_validations = std::move(validations);
    // Only the open adopts are stored; chooseBanner() relies on that when it takes an adopt id
    // that isn't in the list as stale.
    m_openAdopts = adopts ? OptionalAdopts(openAdoptsOf(adopts)) : std::nullopt;
    if (count() != m_lastCount) {
        m_lastCount = count();
        Q_EMIT countChanged();
    }
    // Raised once the new lists are in place, so whoever reads the host in response finds them.
    if (settledElsewhere) noteDiveListChanged();

    QStringList chats;
    for (const AppNotification &n : std::as_const(m_notices))
        if (isKind(n, "chat")) chats << n.id;
    const QString chatKey = chats.join(QLatin1Char(','));
    // The host refreshes on chat activity itself, so raising it after every fetch would make one
    // refresh call for the next. The joined ids change only when the chat notices or their order
    // do. Before the first fetch there is no key, so that one raises it even without chats.
    if (!m_chatKey || *m_chatKey != chatKey) {
        m_chatKey = chatKey;
        noteChatActivity();
    }

    // An invitation answered elsewhere (the groups tab, the group's page) is read by now:
    // its banner goes rather than offer an answer again.
    if (m_banner && !busy() && isKind(*m_banner, "group_invite") &&
        std::none_of(m_notices.cbegin(), m_notices.cend(),
                     [&](const AppNotification &n) { return n.id == m_banner->id; }))
        setBanner(std::nullopt);
    // A banner that still stands isn't replaced by a newer notice.
    if (!m_banner) chooseBanner();
    // A shown adopt banner goes when its adopt is known to be no longer open. With the adopts
    // unknown, or while an answer runs, it stays.
    if (m_banner && !busy() && openIds && m_banner->isDiveAdopt()) {
        const auto adoptId = m_banner->adoptId();
        if (!adoptId || !openIds->contains(*adoptId)) {
            // Copied because setBanner() empties m_banner before markRead() gets the notice.
            const AppNotification stale = *m_banner;
            setBanner(std::nullopt);
            runDetached(markRead(stale), "stale adopt notice");
        }
    } else if (m_banner) {
        // The label depends on the current time, so it is made again for a banner that stays up.
        m_bannerTime = m_banner->createdAt ? noticeTimeLabel(*m_banner->createdAt, platform::clock().now()) : QString();
        Q_EMIT bannerChanged();
    }
}

// Takes the first unseen notice in list order and marks it seen as it is shown, so that one closed
// without being read doesn't return with the next poll. If none qualifies, the banner stays as it
// was.
void NoticeHostState::chooseBanner() {
    const Session now = session();
    std::optional<QSet<QString>> openIds;
    if (m_openAdopts) openIds = idsOf(*m_openAdopts);
    for (const AppNotification &n : std::as_const(m_notices)) {
        if (m_seen.contains(n.id)) continue;
        if (n.isDiveAdopt() && openIds && (!n.adoptId() || !openIds->contains(*n.adoptId()))) {
            // Marked seen before the detached call, or a refresh that ends sooner would send it
            // again.
            m_seen.insert(n.id);
            runDetached(markRead(n), "stale adopt notice");
            continue;
        }
        // Skipped without being marked seen, here and for groups below, so the notice can still
        // appear once the feature is on.
        if (n.isDiveValidation() && !now.diveValidation) continue;
        const bool groupish = isKind(n, "group_invite") || isKind(n, "group_join_request") || n.groupId();
        if (groupish && !now.groups) continue;
        m_seen.insert(n.id);
        setBanner(n);
        return;
    }
}

void NoticeHostState::setBanner(std::optional<AppNotification> banner) {
    m_banner = std::move(banner);
    m_bannerTime = m_banner && m_banner->createdAt
                       ? noticeTimeLabel(*m_banner->createdAt, platform::clock().now())
                       : QString();
    Q_EMIT bannerChanged();
}

// The style that answers run with: what act() has to tell goes to a snack bar. It is returned by
// value, so openValidation() and answerGroup() can change their copy without touching another run.
ScreenState::RunStyle NoticeHostState::inSnack() {
    return RunStyle{true, nullptr, [this](const QString &text) { tell(text); }};
}

// The result says whether the host is still there to go on, not whether the service took the mark:
// the outcome of act() is dropped, and only whether whileOpen() gave a value is passed on. Without
// a token no call is made and the caller goes on.
QCoro::Task<bool> NoticeHostState::markRead(AppNotification notice) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return true;
    // Not read on the service: it shows again with the next poll, which is all a diver needs.
    RunStyle unread{false, nullptr, [](const QString &) {}};
    QCoro::Task<> marking = m_api->markNotificationRead(accessToken, notice.id);
    std::function<void()> marked;
    QCoro::Task<bool> quiet = act(std::move(marking), std::move(marked), std::move(unread));
    co_return (co_await whileOpen(std::move(quiet))).has_value();
}

// Takes the notice away at once and lets a refresh confirm it. With mark false it stays unread on
// the service, so the refresh can bring it back into the list and the count. False means the host
// closed during the marking, and callers must stop there.
QCoro::Task<bool> NoticeHostState::dismiss(AppNotification notice, bool mark) {
    if (mark && !co_await markRead(notice)) co_return false;
    setBanner(std::nullopt);
    m_notices.removeIf([&](const AppNotification &n) { return n.id == notice.id; });
    if (count() != m_lastCount) {
        m_lastCount = count();
        Q_EMIT countChanged();
    }
    requestRefresh();
    co_return true;
}

// The banner's texts.

QString NoticeHostState::bannerTitle() const {
    if (!m_banner) return QString();
    if (m_banner->isDiveAdopt()) {
        const QString name = adoptOwnerName(*m_banner);
        // Without a name the notice's own title is shown.
        if (!name.isEmpty()) return t("sharesADive", {{QStringLiteral("name"), name}});
    }
    return m_banner->title;
}

QString NoticeHostState::bannerBody() const {
    if (!m_banner) return QString();
    return m_banner->isDiveAdopt() ? t("diveAdoptBody") : m_banner->body;
}

// Empty for other kinds and for a chat text without glyphs; bannerBody() has the plain text for
// those.
QVariantList NoticeHostState::bannerBodyPieces() const {
    if (!m_banner || m_banner->kind != QLatin1String("chat")) return {};
    const QString body = bannerBody();
    return chatBodyHasGlyphs(body) ? chatBodyRow(body) : QVariantList();
}

QString NoticeHostState::bannerName() const {
    if (!m_banner) return QString();
    return m_banner->peerName().value_or(m_banner->title);
}

QVariant NoticeHostState::bannerAvatar() const {
    if (!m_banner || !m_banner->avatarBytes || m_banner->avatarBytes->isEmpty()) return {};
    return *m_banner->avatarBytes;
}

// Bytes that came with the notice win over an id. For a signing request without an id of its own,
// the dive owner's picture is taken from the pending validation it names, which works only while
// that one is in the fetched list.
QString NoticeHostState::bannerAvatarMediaId() const {
    if (!m_banner || m_banner->avatarBytes) return QString();
    if (auto id = m_banner->avatarMediaId()) return *id;
    if (isKind(*m_banner, "dive_validation_request"))
        if (auto id = m_banner->validationId())
            for (const DiveValidation &v : m_validations)
                if (v.id == *id && v.ownerAvatarMediaId) return *v.ownerAvatarMediaId;
    return QString();
}

bool NoticeHostState::bannerAccepts() const {
    return m_banner && noticeIsActionable(*m_banner);
}

bool NoticeHostState::bannerRejects() const {
    return bannerAccepts();
}

// An adopt request has nothing to open yet; it can only be answered.
bool NoticeHostState::bannerOpens() const {
    return m_banner && !m_banner->isDiveAdopt();
}

bool NoticeHostState::bannerCodeHint() const {
    return m_banner && isKind(*m_banner, "dive_validation_request");
}

QString NoticeHostState::acceptLabel() const {
    // The temporary byte array lives until the whole expression ends, so the pointer holds for the
    // call to t() but must not be stored. The keys are plain ASCII, so Latin-1 loses nothing.
    return m_banner ? t(noticeAcceptLabelKey(*m_banner).toLatin1().constData()) : QString();
}

QString NoticeHostState::rejectLabel() const {
    return m_banner ? t(noticeRejectLabelKey(*m_banner).toLatin1().constData()) : QString();
}

QString NoticeHostState::openLabel() const {
    return m_banner ? t(noticeOpenLabelKey(*m_banner, session().groups, false).toLatin1().constData()) : QString();
}

QString NoticeHostState::openKey() const {
    return m_banner ? noticeOpenButtonKey(*m_banner, session().groups) : QStringLiteral("notice-open-buddies");
}

void NoticeHostState::dismissBanner() {
    // Closing isn't reading: with mark false the notice stays unread and keeps its place in the
    // inbox.
    if (m_banner) runDetached(dismiss(*m_banner, false), "banner close");
}

void NoticeHostState::openBanner() {
    if (m_banner) runDetached(openNotice(*m_banner), "banner open");
}

void NoticeHostState::acceptBanner() {
    // The busy check stops a second tap from sending the answer twice.
    if (!m_banner || busy()) return;
    // A signing request is actionable too, so it must be caught first; accept() would treat it as
    // a buddy link.
    if (isKind(*m_banner, "dive_validation_request"))
        runDetached(openValidation(*m_banner), "banner confirm");
    else if (noticeIsActionable(*m_banner))
        runDetached(accept(*m_banner), "banner accept");
}

void NoticeHostState::rejectBanner() {
    if (!m_banner || busy()) return;
    if (isKind(*m_banner, "dive_validation_request"))
        runDetached(declineValidation(*m_banner), "banner decline");
    else if (noticeIsActionable(*m_banner))
        runDetached(reject(*m_banner), "banner reject");
}

void NoticeHostState::openInbox() {
    runDetached(runInbox(), "open inbox");
}

QCoro::Task<> NoticeHostState::runInbox() {
    if (!m_screens.inbox) co_return;
    QCoro::Task<> inbox = m_screens.inbox();
    // Answers given in the inbox change the lists, so they are fetched again once it closes.
    if (co_await whileOpen(std::move(inbox))) co_await refresh();
}

// Routing.

QCoro::Task<> NoticeHostState::openNotice(AppNotification notice) {
    // The first branch that matches wins. A signing request has to come before the other
    // validation notices, because it needs a code and not the dive, and a chat comes before the
    // group branch, so that a member chat goes through openChat(). What matches nothing ends at
    // the buddies screen.
    const Session now = session();
    if (isKind(notice, "equipment_service_due")) {
        if (co_await dismiss(notice) && m_screens.equipment)
            co_await m_screens.equipment(payloadText(notice, "equipment_id"));
        co_return;
    }
    if (isKind(notice, "dive_validation_request")) {
        co_await openPasteCode(notice);
        co_return;
    }
    if (notice.isDiveValidation()) {
        if (!now.diveValidation) {
            co_await dismiss(notice);
            co_return;
        }
        co_await openDive(notice, false, false);
        co_return;
    }
    if (notice.isDiveHeart() || notice.isDiveAdoptResult()) {
        co_await openDive(notice, false, false);
        co_return;
    }
    if (notice.isDiveShare()) {
        // Only a shared dive opens read-only, and only here may the dive be looked up when the
        // notice names none.
        co_await openDive(notice, true, true);
        co_return;
    }
    // A chat without a link id has no conversation to open and goes on to the branches below.
    if ((isKind(notice, "chat") && notice.linkId()) || isKind(notice, "certification_shared") ||
        isKind(notice, "medical_shared")) {
        co_await openChat(notice);
        co_return;
    }
    if (notice.isTripMomentSocial()) {
        co_await openTrip(notice, true);
        co_return;
    }
    if (notice.isTripShare()) {
        co_await openTrip(notice, false);
        co_return;
    }
    if (isKind(notice, "site_suggestion_approved")) {
        co_await openSite(notice);
        co_return;
    }
    if (notice.groupId() && now.groups) {
        const bool asks = isKind(notice, "group_invite") || isKind(notice, "group_join_request");
        // Looking at the group doesn't answer an invitation or a join request, so these stay
        // unread. Noting them as seen keeps the refresh that dismiss() asks for from putting them
        // up as a banner again.
        if (asks) m_seen.insert(notice.id);
        if (co_await dismiss(notice, !asks) && m_screens.group)
            co_await m_screens.group(*notice.groupId(), std::nullopt);
        co_return;
    }
    if (co_await dismiss(notice) && m_screens.buddies) co_await m_screens.buddies(1);
}

QCoro::Task<> NoticeHostState::openDive(AppNotification notice, bool readOnly, bool fallback) {
    if (!co_await dismiss(notice)) co_return;
    std::optional<QString> diveId = notice.diveId();
    if (!diveId && fallback) {
        QCoro::Task<std::optional<QString>> finding = fallbackSharedDive(notice);
        // The outer optional is empty when whileOpen() gave no result, the inner one when no dive
        // was found.
        const std::optional<std::optional<QString>> found = co_await whileOpen(std::move(finding));
        if (!found) co_return;
        diveId = *found;
    }
    if (!diveId) co_return;
    // A dive that is already open is told of the notice; opening it again would stack a second
    // page of it.
    if (auto open = OpenScreens::find(QStringLiteral("dive"), *diveId)) {
        const OpenScreen::Payload none;
        if (open->onNotice) co_await open->onNotice(none);
        co_return;
    }
    if (m_screens.dive) co_await m_screens.dive(*diveId, readOnly);
}

// Finds a dive for a share notice that names none. Among up to 50 shared dives it takes the first
// whose owner matches the sender, ignoring case and outer spaces, so " Mia " matches "mia".
// Without a match it takes the first dive of the list. A failed call counts as nothing found.
QCoro::Task<std::optional<QString>> NoticeHostState::fallbackSharedDive(AppNotification notice) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return std::nullopt;
    try {
        DiveListQuery query;
        query.shared = true;
        query.limit = 50;
        const DiveListResult result = co_await m_api->listDives(accessToken, query);
        const QString wanted = notice.peerName().value_or(QString()).trimmed().toLower();
        if (!wanted.isEmpty())
            for (const DiveListItem &dive : result.items)
                if (dive.ownerName && dive.ownerName->trimmed().toLower() == wanted) co_return dive.id;
        if (!result.items.isEmpty()) co_return result.items.first().id;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<> NoticeHostState::openChat(AppNotification notice) {
    if (!co_await dismiss(notice)) co_return;
    NoticeChatTarget target;
    target.linkId = notice.linkId().value_or(QString());
    target.peerName = notice.peerName().value_or(QString());
    if (target.peerName.isEmpty()) {
        // Without a peer name the title has to serve, with the words for a new message cut out
        // wherever they stand. They are in the language the app uses now, so a title in another
        // language stays whole.
        target.peerName = notice.title;
        const QString prefix = t("newMessageFrom");
        const qsizetype at = target.peerName.indexOf(prefix);
        if (at >= 0) target.peerName.remove(at, prefix.size());
        target.peerName = target.peerName.trimmed();
    }
    target.peerUserId = notice.peerUserId().value_or(QString());
    target.disclosureId = notice.disclosureId().value_or(QString());
    target.avatarMediaId = notice.avatarMediaId().value_or(QString());
    target.avatar = notice.avatarBytes;
    // A member chat opens on the group's page; without that page, as a plain chat.
    if (isKind(notice, "chat") && notice.linkId() && notice.groupId() && session().groups && m_screens.group) {
        target.groupId = *notice.groupId();
        if (m_screens.group) co_await m_screens.group(*notice.groupId(), target);
        co_return;
    }
    if (m_screens.chat) co_await m_screens.chat(target);
}

QCoro::Task<> NoticeHostState::openTrip(AppNotification notice, bool moment) {
    if (!co_await dismiss(notice)) co_return;
    const auto tripId = notice.tripId();
    if (!tripId) co_return;
    // The trip's other notices are read with this one.
    QList<AppNotification> others;
    // Collected first and marked afterwards: a refresh may replace m_notices while a mark is
    // awaited, which would pull the list from under the loop.
    for (const AppNotification &n : std::as_const(m_notices))
        if (n.id != notice.id && n.tripId() == tripId && (n.isTripMomentSocial() || n.isTripShare())) others << n;
    for (const AppNotification &n : others) {
        // Noted as seen before the wait, so a refresh in between doesn't choose it as the banner.
        m_seen.insert(n.id);
        if (!co_await markRead(n)) co_return;
    }
    // dismiss() cleared the banner, but the refresh it asked for may have put up one of these
    // others since.
    if (m_banner && std::any_of(others.begin(), others.end(),
                                [&](const AppNotification &n) { return n.id == m_banner->id; }))
        setBanner(std::nullopt);
    const std::optional<QString> momentId = moment ? notice.momentId() : std::nullopt;
    QCoro::Task<bool> reusing = reuseOpenTrip(*tripId, momentId);
    const std::optional<bool> reused = co_await whileOpen(std::move(reusing));
    // Ends when the host closed, when the open page took the notice, or when there is no trip
    // screen to call.
    if (!reused || *reused || !m_screens.trip) co_return;
    CatalogGroup trip;
    trip.id = *tripId;
    trip.kind = QStringLiteral("trip");
    // A notice about a moment leaves an unknown trip name empty, while a share falls back on its
    // title. Only the trip from a share is marked as shared.
    trip.name = notice.tripName().value_or(moment ? QString() : notice.title);
    trip.shared = !moment;
    co_await m_screens.trip(trip, momentId);
}

// Tries to show the trip in the page that is open already. True means openTrip() must not open
// another: the page took the notice, or it shows this trip but lies under a screen that stays.
// False after closing clears the way for a new page.
QCoro::Task<bool> NoticeHostState::reuseOpenTrip(QString tripId, std::optional<QString> momentId) {
    const auto page = OpenScreens::find(QStringLiteral("trip"));
    if (!page) co_return false;
    // A moment's screen has the id "trip/moment": trip t1 and moment m2 give "t1/m2". Without a
    // moment nothing can match, and the walk below only closes screens.
    const std::optional<QString> target =
        momentId && !momentId->isEmpty() ? std::optional<QString>(tripId + QLatin1Char('/') + *momentId)
                                         : std::nullopt;
    QList<std::shared_ptr<OpenScreen>> moments = OpenScreens::all();
    std::reverse(moments.begin(), moments.end());
    for (const auto &m : moments) {
        // Checked anew for each screen, since closing one may make the next one current.
        if (!m->isCurrent()) continue;
        // The wanted moment is on top already, so it is told and stays, provided the trip page is
        // for the same trip.
        if (target && m->id() == target) {
            const OpenScreen::Payload none;
            if (m->onNotice) co_await m->onNotice(none);
            if (page->id() == tripId) co_return true;
        }
        // A screen that refuses to close is left alone along with what lies under it. The result
        // still says whether the page is this trip's, which keeps a second page of it from
        // opening.
        if (m->canClose && !m->canClose()) co_return page->id() == tripId;
        if (m->route) m->route->close();
    }
    if (!page->isCurrent()) co_return page->id() == tripId;
    if (page->id() == tripId) {
        // The page gets the moment to show; for a plain share the value inside is an empty
        // optional.
        OpenScreen::Payload payload;
        payload.insert(QStringLiteral("momentId"), momentId);
        if (page->onNotice) co_await page->onNotice(payload);
        co_return true;
    }
    if (page->route) page->route->close();
    co_return false;
}

QCoro::Task<> NoticeHostState::openSite(AppNotification notice) {
    if (!co_await dismiss(notice)) co_return;
    const auto siteId = notice.payload->contains("catalog_site_id")
                            ? payloadText(notice, "catalog_site_id")
                            : std::nullopt;
    const auto latitude = payloadNumber(notice, "latitude");
    const auto longitude = payloadNumber(notice, "longitude");
    // A site opens only with its id and both coordinates. By now the notice is dismissed, so an
    // incomplete one just goes away.
    if (!siteId || !latitude || !longitude || !m_screens.site) co_return;
    NoticeSiteTarget site{*siteId, payloadText(notice, "name").value_or(notice.title), *latitude, *longitude};
    co_await m_screens.site(site);
}

QCoro::Task<> NoticeHostState::openPasteCode(AppNotification notice) {
    // Not marked read: the request still waits for its code.
    if (co_await dismiss(notice, false) && m_screens.pasteValidation) co_await m_screens.pasteValidation();
}

// With codeFallback the notice stays unread, because the flow may end at the code page with
// nothing confirmed yet. The token, the id and the validation flag are checked after the
// dismissal, so the banner goes even when there is nothing to confirm.
QCoro::Task<> NoticeHostState::openValidation(AppNotification notice, bool codeFallback) {
    if (!co_await dismiss(notice, !codeFallback)) co_return;
    const QString accessToken = token();
    const auto validationId = notice.validationId();
    if (accessToken.isEmpty() || !validationId || !session().diveValidation) co_return;
    // Quiet: the confirmation stays open through it, and the host's polls and answers go on meanwhile.
    RunStyle quietInSnack = inSnack();
    quietInSnack.showsBusy = false;
    QCoro::Task<> confirming = confirmValidationFlow(notice, codeFallback, accessToken, *validationId);
    std::function<void()> confirmed;
    (void)co_await act(std::move(confirming), std::move(confirmed), std::move(quietInSnack));
}

// Looks in the list without a status first and asks for the pending ones only if the id isn't
// there. It works on its arguments alone, so its awaits need no check of the host. A failed call
// isn't caught here and goes up to act() in openValidation().
QCoro::Task<std::optional<DiveValidation>>
NoticeHostState::findValidation(HttpPelarvindeApi *api, QString token, QString validationId) {
    for (const DiveValidation &v : co_await api->listMyValidations(token))
        if (v.id == validationId) co_return v;
    for (const DiveValidation &v : co_await api->listMyValidations(token, QStringLiteral("pending")))
        if (v.id == validationId) co_return v;
    co_return std::nullopt;
}

QCoro::Task<> NoticeHostState::confirmValidationFlow(AppNotification notice, bool codeFallback, QString token,
                                                     QString validationId) {
    QCoro::Task<std::optional<DiveValidation>> finding =
        findValidation(m_api, std::move(token), std::move(validationId));
    const std::optional<std::optional<DiveValidation>> found = co_await whileOpen(std::move(finding));
    if (!found) co_return;
    // In neither list: with codeFallback the diver can still enter a code, otherwise the flow ends
    // quietly.
    if (!*found) {
        if (codeFallback) co_await openPasteCode(notice);
        co_return;
    }
    if (m_screens.confirmValidation) (void)co_await m_screens.confirmValidation(**found);
}

QCoro::Task<> NoticeHostState::openPushTap(QMap<QString, QString> data) {
    QString key = data.value(QStringLiteral("id"));
    // Without an id the key is built from three fields: a chat in group g7 on link l3 gives
    // "chat:g7:l3".
    if (key.isEmpty())
        key = data.value(QStringLiteral("kind")) + QLatin1Char(':') + data.value(QStringLiteral("group_id")) +
              QLatin1Char(':') + data.value(QStringLiteral("link_id"));
    const qint64 now = platform::clock().nowMs();
    // The same tap can be delivered more than once; a repeat within pushRepeatMs is dropped. A
    // dropped one doesn't renew the time, so repeats can't extend the window, and a tap with
    // another key in between lets the first open again.
    if (m_lastPushKey == key && m_lastPushMs && now - *m_lastPushMs < pushRepeatMs) co_return;
    m_lastPushKey = key;
    m_lastPushMs = now;
    const AppNotification notice = AppNotification::fromPushData(data);
    // A signing request without an id goes through openNotice() and ends at the code page.
    if (isKind(notice, "dive_validation_request") && notice.validationId())
        co_await openValidation(notice, true);
    else
        co_await openNotice(notice);
}

// Answers.

QCoro::Task<> NoticeHostState::accept(AppNotification notice) {
    // What is neither an adopt nor a group matter is answered as a buddy link, so signing requests
    // must be sorted out before, as acceptBanner() and rejectBanner() do.
    if (notice.isDiveAdopt())
        co_await resolveAdoptNotice(notice, true);
    else if (isKind(notice, "group_invite") || notice.isGroupJoinRequest())
        co_await answerGroup(notice, true);
    else
        co_await acceptBuddy(notice);
}

QCoro::Task<> NoticeHostState::reject(AppNotification notice) {
    if (notice.isDiveAdopt())
        co_await resolveAdoptNotice(notice, false);
    else if (isKind(notice, "group_invite") || notice.isGroupJoinRequest())
        co_await answerGroup(notice, false);
    else
        co_await rejectBuddy(notice);
}

QCoro::Task<> NoticeHostState::acceptBuddy(AppNotification notice) {
    const QString accessToken = token();
    const auto linkId = notice.linkId();
    if (accessToken.isEmpty() || !linkId) {
        // Nothing can be answered without a token or a link, so the notice just goes.
        co_await dismiss(notice);
        co_return;
    }
    std::optional<QString> buddyId;
    // The reference to the local holds because this coroutine waits for act() before it goes on.
    std::function<void(std::optional<QString>)> keep = [&buddyId](std::optional<QString> id) {
        buddyId = std::move(id);
    };
    QCoro::Task<std::optional<QString>> accepting = m_api->acceptBuddyLink(accessToken, *linkId);
    RunStyle style = inSnack();
    // After a failure the notice stays up, so the diver can try again.
    if (!co_await act(std::move(accepting), std::move(keep), std::move(style))) co_return;
    // Merges are proposed while the notice is still there; it is dismissed once that is through.
    if (buddyId && m_screens.proposeMerges) {
        QCoro::Task<int> merging = m_screens.proposeMerges(*buddyId);
        if (!co_await whileOpen(std::move(merging))) co_return;
    }
    co_await dismiss(notice);
}

QCoro::Task<> NoticeHostState::rejectBuddy(AppNotification notice) {
    const QString accessToken = token();
    const auto linkId = notice.linkId();
    if (accessToken.isEmpty() || !linkId) {
        co_await dismiss(notice);
        co_return;
    }
    QCoro::Task<> rejecting = m_api->rejectBuddyLink(accessToken, *linkId);
    std::function<void()> rejected;
    RunStyle style = inSnack();
    if (!co_await act(std::move(rejecting), std::move(rejected), std::move(style))) co_return;
    co_await dismiss(notice);
}

QCoro::Task<> NoticeHostState::answerGroup(AppNotification notice, bool accept) {
    const QString accessToken = token();
    const auto groupId = notice.groupId();
    const bool request = notice.isGroupJoinRequest();
    // A join request can't be answered without knowing who asked. This check is also what lets
    // answerGroupCall() read memberId without asking.
    if (accessToken.isEmpty() || !groupId || (request && !notice.memberUserId())) {
        co_await dismiss(notice);
        co_return;
    }
    // Answered or gone meanwhile: the notice goes either way.
    bool gone = false;
    RunStyle style = inSnack();
    // A 404 means the invitation or request no longer exists. Taking the failure here keeps it
    // from being told as an error.
    style.takesFailure = [&gone](const std::exception_ptr &failure) {
        gone = failureStatus(failure) == 404;
        return gone;
    };
    QCoro::Task<> answer = answerGroupCall(m_api, accessToken, *groupId, notice.memberUserId(), request, accept);
    std::function<void()> sent;
    const bool answered = co_await act(std::move(answer), std::move(sent), std::move(style));
    // The call threw before it could note the change itself, so it is noted here for the gone
    // case.
    if (gone) noteGroupsChanged();
    if (!answered && !gone) co_return;
    if (!co_await dismiss(notice)) co_return;
    // Only an invitation accepted just now opens the group's page; a join request is answered from
    // outside it.
    if (answered && accept && !request && session().groups && m_screens.group)
        co_await m_screens.group(*groupId, std::nullopt);
}

QCoro::Task<> NoticeHostState::answerGroupCall(HttpPelarvindeApi *api, QString token, QString groupId,
                                               std::optional<QString> memberId, bool request, bool accept) {
    if (request && accept)
        (void)co_await api->acceptGroupRequest(token, groupId, *memberId);
    else if (request)
        co_await api->rejectGroupRequest(token, groupId, *memberId);
    else if (accept)
        (void)co_await api->acceptGroupInvite(token, groupId);
    else
        co_await api->rejectGroupInvite(token, groupId);
    // Raised while the host is busy: its own answer sets off no refresh.
    noteGroupsChanged();
}

QCoro::Task<> NoticeHostState::resolveAdoptNotice(AppNotification notice, bool accept) {
    const auto adoptId = notice.adoptId();
    if (token().isEmpty() || !adoptId) {
        co_await dismiss(notice);
        co_return;
    }
    // settleAdopt() marks this notice read and shows its own text. act() around it adds the busy
    // state, and the returned message isn't needed.
    QCoro::Task<std::optional<QString>> settling = settleAdopt(*adoptId, accept, std::nullopt, notice, true);
    std::function<void(std::optional<QString>)> settled;
    RunStyle style = inSnack();
    (void)co_await act(std::move(settling), std::move(settled), std::move(style));
}

// Answers an adopt and clears every fetched notice about it. Without snack the caller gets the
// text to show; no value means there is nothing to tell, no token, or a lapsed ticket. Service
// failures are turned into a message here instead of being thrown.
QCoro::Task<std::optional<QString>> NoticeHostState::settleAdopt(QString adoptId, bool accept,
                                                                 std::optional<QString> fromName,
                                                                 std::optional<AppNotification> note, bool snack) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return std::nullopt;
    const Ticket ticket = beginAction();
    std::optional<QString> message;
    bool settled = false;
    try {
        if (accept) {
            (void)co_await m_api->acceptDiveAdopt(accessToken, adoptId);
            QString name = fromName.value_or(QString());
            // A name given by the caller wins, even a blank one, which leads to the text without a
            // name. Otherwise the payload's name is tried, then the peer's.
            if (!fromName && note) name = payloadText(*note, "from_name").value_or(note->peerName().value_or(QString()));
            name = name.trimmed();
            message = name.isEmpty() ? t("diveAdopted") : t("diveAdoptedFrom", {{QStringLiteral("name"), name}});
        } else {
            co_await m_api->declineDiveAdopt(accessToken, adoptId);
            // Under a snack bar a decline passes without a word; the banner going away shows it.
            if (!snack) message = t("adoptDeclined");
        }
        settled = true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        const int status = failureStatus(failure);
        // Already answered or withdrawn: for the diver the matter is closed, so the notices go
        // just as after an answer. Other failures leave them standing for another try.
        if (status == 404 || status == 409) {
            message = t("errAdoptGone");
            settled = true;
        } else {
            message = describeFailure(failure);
        }
    }
    if (!ticket) co_return std::nullopt;
    if (settled) {
        QList<AppNotification> theirs;
        if (note) theirs << *note;
        // Several notices may speak of the same adopt. The given one comes first, as it may not be
        // in the fetched list, and the id check keeps it from being marked twice.
        for (const AppNotification &n : std::as_const(m_notices))
            if (n.isDiveAdopt() && n.adoptId() == adoptId && (!note || n.id != note->id)) theirs << n;
        for (const AppNotification &n : theirs) {
            m_seen.insert(n.id);
            if (!co_await markRead(n)) co_return message;
        }
        if (m_banner && m_banner->isDiveAdopt() && m_banner->adoptId() == adoptId) setBanner(std::nullopt);
    }
    if (snack && message) tell(*message);
    // Last, when the banner and the notices are settled, because it sets off a refresh through the
    // listener in start().
    if (settled) noteDiveListChanged();
    co_return message;
}

QCoro::Task<> NoticeHostState::declineValidationCall(HttpPelarvindeApi *api, QString token, QString validationId) {
    std::optional<QString> hash;
    // The hash is read from the pending list just before the decline, so it matches the facts as
    // the service has them now. A validation no longer listed is declined with no hash.
    for (const DiveValidation &v : co_await api->listMyValidations(token, QStringLiteral("pending")))
        if (v.id == validationId) hash = v.factsHash;
    (void)co_await api->declineDiveValidation(token, hash, validationId);
}

QCoro::Task<> NoticeHostState::declineValidation(AppNotification notice) {
    const QString accessToken = token();
    const auto validationId = notice.validationId();
    if (accessToken.isEmpty() || !validationId) co_return;
    // Asked first; the notice is read only once the decline went through.
    QCoro::Task<bool> asking = askNoticeQuestion(t("validationDeclineQ"), t("validationDeclineBody"),
                                                 t("reject"), QStringLiteral("notice-decline-confirm"));
    const std::optional<bool> yes = co_await whileOpen(std::move(asking));
    // Stops both when whileOpen() gave no result and when the diver said no; the notice stays
    // untouched.
    if (!yes || !*yes) co_return;
    QCoro::Task<> declining = declineValidationCall(m_api, accessToken, *validationId);
    std::function<void()> declined;
    RunStyle style = inSnack();
    if (!co_await act(std::move(declining), std::move(declined), std::move(style))) co_return;
    co_await dismiss(notice);
}
