/*
 * Fills the inbox sheet from the notices, validations and adopts it is handed, plus read notices
 * it fetches itself. rebuild() turns these lists into rows for four keyed models, while reload()
 * and loadEarlier() replace the lists from the API. The timer, a push and a return to the app all
 * go through liveReload(), which gives way to a running answer. Answers run through act() and are
 * followed by reload(false). Work that opens another screen is kept as a follow-up, which
 * showOpenInboxSheet() runs after the route has closed. Refreshing begins with start(), not with
 * construction.
 */
#include "features/notices/openinboxstate.h"

#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "features/notices/noticequestion.h"
#include "features/notices/noticetimelabel.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "platform/lifecycle.h"
#include "platform/platformservices.h"
#include "platform/pushstreams.h"
#include "widgets/chat/chatbody.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QColor>
#include <QDate>
#include <QPointer>

namespace {

using l10n::t;

QString roleLabel(const QString &role) {
    if (role == u"divemaster") return t("validationDm");
    if (role == u"instructor") return t("validationInstructor");
    return t("validationBuddy");
}

// A missing key, a value that is not a string and blank text all give nullopt, so the caller can
// simply try its next key.
std::optional<QString> payloadName(const AppNotification &n, const char *key) {
    const auto it = n.payload->find(key);
    if (it == n.payload->end() || !it->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// One role list serves all four models. Validation and adopt rows leave out roles they have no
// value for, such as time and canAnswer. A new key in a row map needs its role here as well.
QList<QByteArray> rowRoles() {
    return {"key",         "itemId",    "title",    "lines",     "avatarName", "avatarMediaId", "avatarBytes",
            "hasAvatar",   "time",      "canAnswer", "acceptLabel", "rejectLabel", "canOpen",     "openLabel",
            "pieces"};
}

} // namespace

OpenInboxState::OpenInboxState(HttpPelarvindeApi *api, Session session, QList<AppNotification> notices,
                               QList<DiveValidation> validations, OptionalAdopts adopts, OpenInboxHooks hooks,
                               QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_notices(std::move(notices))
    , m_validations(std::move(validations))
    , m_adopts(std::move(adopts))
    , m_hooks(std::move(hooks))
    , m_validationRows(new KeyedListModel("key", rowRoles(), this))
    , m_adoptRows(new KeyedListModel("key", rowRoles(), this))
    , m_noticeRows(new KeyedListModel("key", rowRoles(), this))
    , m_earlierRows(new KeyedListModel("key", rowRoles(), this))
    , m_timer(this, [this] {
        runDetached(liveReload(), "inbox live reload");
        // The callback arms the timer again itself and does not wait for the reload, so a slow
        // request does not hold back the next tick. m_liveLoading keeps the rounds from
        // overlapping.
        m_timer.start(refreshMs);
    }) {
    rebuild();
}

OpenInboxState::~OpenInboxState() {
    // The resume listener captures this, so it has to be gone before the object is. If the sheet
    // was closed earlier, the call returns at once.
    closeSheet();
}

void OpenInboxState::start() {
    // The constructor gets no read notices, so they are fetched here and their rows stay empty
    // until the answer arrives.
    runDetached(loadEarlier(), "inbox earlier notices");
    if (platform::AppLifecycle *lifecycle = platform::services().lifecycle)
        m_resumeListener = lifecycle->resumed.add([this] { runDetached(liveReload(), "inbox on return"); });
    connect(&platform::PushStreams::instance(), &platform::PushStreams::arrived, this,
            [this] { runDetached(liveReload(), "inbox on push"); });
    m_timer.start(refreshMs);
}

void OpenInboxState::closeSheet() {
    // The view, showOpenInboxSheet() and the destructor may each call this, so a second call has
    // to do nothing.
    if (isClosed()) return;
    m_timer.stop();
    if (m_resumeListener)
        if (platform::AppLifecycle *lifecycle = platform::services().lifecycle)
            lifecycle->resumed.remove(m_resumeListener);
    // Zero stands for no listener, which is also the state when there was no lifecycle service at
    // start.
    m_resumeListener = 0;
    disconnect(&platform::PushStreams::instance(), nullptr, this, nullptr);
    close();
}

void OpenInboxState::setMessage(const QString &text) {
    if (text == m_message) return;
    m_message = text;
    Q_EMIT messageChanged();
}

ScreenState::RunStyle OpenInboxState::onMessageLine() {
    return RunStyle{true, nullptr, [this](const QString &text) { setMessage(text); }};
}

// The result depends on m_adopts and m_validations as well as on m_notices, so a change to any of
// the three lists can change which notices show. It is computed afresh on each call.
QList<AppNotification> OpenInboxState::visibleNotices() const {
    QList<AppNotification> counted;
    for (const AppNotification &n : m_notices)
        if (noticeCountsInInbox(n, m_session)) counted << n;
    return noticesWithoutPendingValidations(noticesWithoutAdopts(std::move(counted), m_adopts), m_validations);
}

// True when at least one visible notice asks for no answer. An inbox holding only notices to
// accept or reject is not clearable, and neither is one with no visible notices.
bool OpenInboxState::clearable() const {
    const QList<AppNotification> visible = visibleNotices();
    return std::any_of(visible.begin(), visible.end(), [](const AppNotification &n) { return !noticeIsActionable(n); });
}

// Earlier notices do not count: an inbox with nothing but read notices is still empty.
bool OpenInboxState::empty() const {
    return m_validations.isEmpty() && openAdoptsOf(m_adopts).isEmpty() && visibleNotices().isEmpty();
}

QVariantMap OpenInboxState::noticeRow(const AppNotification &n, const QString &prefix, bool unreadSection) const {
    QString actor;
    // The order is a precedence: the first key with a non-blank name wins. With a blank peer_name
    // and a filled from_name, the actor is from_name.
    for (const char *key : {"peer_name", "from_name", "owner_name", "actor_name"})
        if (auto name = payloadName(n, key)) {
            actor = *name;
            break;
        }
    // Any one of picture bytes, a media id or a name is enough for an avatar. When only the name
    // is missing, avatarName falls back to the title.
    const bool hasActor = n.avatarBytes || n.avatarMediaId() || !actor.isEmpty();
    QStringList lines;
    if (!n.body.trimmed().isEmpty()) lines << n.body;
    // A chat message's creatures show as the chat draws them.
    const QVariantList pieces = n.kind == QLatin1String("chat") && chatBodyHasGlyphs(n.body) ? chatBodyRow(n.body) : QVariantList();
    // The earlier section passes false, so its rows never offer accept or reject, whatever the
    // kind of notice.
    const bool answers = unreadSection && noticeIsActionable(n);
    // The prefix keeps the keys of the two notice lists apart: id 7 becomes "open-inbox-notice-7"
    // in one and "open-inbox-earlier-7" in the other. Picture bytes take precedence over the media
    // id, which is left empty when both are there.
    return {{QStringLiteral("key"), prefix + QLatin1Char('-') + n.id},
            {QStringLiteral("itemId"), n.id},
            {QStringLiteral("title"), n.title},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("pieces"), pieces},
            {QStringLiteral("avatarName"), actor.isEmpty() ? n.title : actor},
            {QStringLiteral("avatarMediaId"), n.avatarBytes ? QString() : n.avatarMediaId().value_or(QString())},
            {QStringLiteral("avatarBytes"), n.avatarBytes.value_or(QByteArray())},
            {QStringLiteral("hasAvatar"), hasActor},
            {QStringLiteral("time"), n.createdAt ? noticeTimeLabel(*n.createdAt, platform::clock().now()) : QString()},
            {QStringLiteral("canAnswer"), answers},
            {QStringLiteral("acceptLabel"), t(noticeAcceptLabelKey(n).toLatin1().constData())},
            {QStringLiteral("rejectLabel"), t(noticeRejectLabelKey(n).toLatin1().constData())},
            {QStringLiteral("canOpen"), !n.isDiveAdopt()},
            {QStringLiteral("openLabel"), t(noticeOpenLabelKey(n, m_session.groups, true).toLatin1().constData())}};
}

// Must run after every change to the member lists. Labels and relative times are worked out as
// text here, so a language change needs a rebuild too, and a time label stays as it was until the
// next one.
void OpenInboxState::rebuild() {
    QList<QVariantMap> validations;
    for (const DiveValidation &v : std::as_const(m_validations)) {
        const QString owner = v.ownerDisplayName.value_or(QString()).trimmed();
        // The parts are joined into a single line in the order role, site, date. A missing site or
        // date is left out together with its separator.
        QStringList about{roleLabel(v.role)};
        if (v.siteName && !v.siteName->trimmed().isEmpty()) about << v.siteName->trimmed();
        if (v.startedOn) {
            // A date that does not parse as ISO is shown as it came rather than dropped.
            const QDate day = QDate::fromString(*v.startedOn, Qt::ISODate);
            about << (day.isValid() ? formatDate(day.startOfDay()) : *v.startedOn);
        }
        validations << QVariantMap{{QStringLiteral("key"), QStringLiteral("open-inbox-validation-") + v.id},
                                   {QStringLiteral("itemId"), v.id},
                                   {QStringLiteral("title"), owner.isEmpty() ? t("diver") : owner},
                                   {QStringLiteral("lines"), QStringList{about.join(QStringLiteral(" · "))}},
                                   {QStringLiteral("pieces"), QVariantList()},
                                   {QStringLiteral("avatarName"), owner.isEmpty() ? t("diver") : owner},
                                   {QStringLiteral("avatarMediaId"), v.ownerAvatarMediaId.value_or(QString())},
                                   {QStringLiteral("hasAvatar"), true}};
    }
    m_validationRows->setRows(validations);

    QList<QVariantMap> adopts;
    for (const DiveAdoptInvite &a : openAdoptsOf(m_adopts)) {
        // A blank name becomes the general diver label in the title, but avatarName stays blank.
        const QString name = a.fromName.value_or(QString()).trimmed();
        QStringList about;
        if (a.startedAt) about << formatDateTime(a.startedAt->toDateTime().toLocalTime());
        about << t("diveAdoptBody");
        adopts << QVariantMap{{QStringLiteral("key"), QStringLiteral("open-inbox-adopt-") + a.id},
                              {QStringLiteral("itemId"), a.id},
                              {QStringLiteral("title"), t("sharesADive", {{QStringLiteral("name"),
                                                                          name.isEmpty() ? t("diver") : name}})},
                              {QStringLiteral("lines"), QStringList{about.join(QStringLiteral(" · "))}},
                              {QStringLiteral("pieces"), QVariantList()},
                              {QStringLiteral("avatarName"), name},
                              {QStringLiteral("avatarMediaId"), a.fromAvatarMediaId.value_or(QString())},
                              {QStringLiteral("hasAvatar"), true}};
    }
    m_adoptRows->setRows(adopts);

    QList<QVariantMap> notices;
    for (const AppNotification &n : visibleNotices())
        notices << noticeRow(n, QStringLiteral("open-inbox-notice"), true);
    m_noticeRows->setRows(notices);

    QList<QVariantMap> earlier;
    for (const AppNotification &n : std::as_const(m_earlier))
        earlier << noticeRow(n, QStringLiteral("open-inbox-earlier"), false);
    m_earlierRows->setRows(earlier);
    // Emitted once the models are filled, so the view reads clearable and empty again after all
    // four lists have been set.
    Q_EMIT listsChanged();
}

// Looks through the unread notices first, then the earlier ones. It returns a copy, which stays
// valid when a reload replaces the lists while an answer is still running.
std::optional<AppNotification> OpenInboxState::noticeById(const QString &id) const {
    for (const AppNotification &n : m_notices)
        if (n.id == id) return n;
    for (const AppNotification &n : m_earlier)
        if (n.id == id) return n;
    return std::nullopt;
}

// The action is stored before the signal goes out, because the handler connected in
// showOpenInboxSheet() takes it during the emit.
void OpenInboxState::follow(std::function<QCoro::Task<>()> action) {
    m_followUp = std::move(action);
    Q_EMIT closeRequested();
}

// A tap while another answer is running is dropped, not queued.
void OpenInboxState::accept(const QString &noticeId) {
    if (!busy()) runDetached(runNotice(noticeId, true), "inbox accept");
}

void OpenInboxState::reject(const QString &noticeId) {
    if (!busy()) runDetached(runNotice(noticeId, false), "inbox reject");
}

// The id is taken by value because the coroutine can outlive the caller's string. An id found in
// neither list, or a hook that is not set, ends it without any message.
QCoro::Task<> OpenInboxState::runNotice(QString noticeId, bool accept) {
    const auto notice = noticeById(noticeId);
    const auto &hook = accept ? m_hooks.accept : m_hooks.reject;
    if (!notice || !hook) co_return;
    QCoro::Task<> answer = hook(*notice);
    QCoro::Task<> answering = answerThenReload(std::move(answer));
    // The host shows what went wrong with an answer in the snack bar.
    RunStyle shownByHost{true, nullptr, [](const QString &) {}};
    // Left empty because the reload is already part of the task, which keeps the sheet busy until
    // the new lists are in.
    std::function<void()> answered;
    (void)co_await act(std::move(answering), std::move(answered), std::move(shownByHost));
}

QCoro::Task<> OpenInboxState::answerThenReload(QCoro::Task<> answer) {
    // When whileOpen() gives false the coroutine ends without touching the object again.
    if (!co_await whileOpen(std::move(answer))) co_return;
    // This runs inside act(), while busy() holds. Passing true would make reload() throw away the
    // very lists it fetched.
    co_await reload(false);
}

void OpenInboxState::openNotice(const QString &noticeId) {
    const auto notice = noticeById(noticeId);
    if (!notice || !m_hooks.openNotice) return;
    // The hook and the notice are copied into the action, which runs after the route has closed.
    // The route owns this object, so the action must not capture this.
    auto open = m_hooks.openNotice;
    const AppNotification chosen = *notice;
    follow([open, chosen] { return open(chosen); });
}

void OpenInboxState::adopt(const QString &adoptId) {
    if (!busy()) runDetached(runAdopt(adoptId, true), "inbox adopt");
}

void OpenInboxState::declineAdopt(const QString &adoptId) {
    if (!busy()) runDetached(runAdopt(adoptId, false), "inbox adopt decline");
}

QCoro::Task<> OpenInboxState::runAdopt(QString adoptId, bool accept) {
    if (busy()) co_return;
    std::optional<DiveAdoptInvite> adopt;
    // Only adopts that are still open can be answered. One settled elsewhere and already reloaded
    // is not found, and the call ends there.
    for (const DiveAdoptInvite &a : openAdoptsOf(m_adopts))
        if (a.id == adoptId) adopt = a;
    const auto &hook = accept ? m_hooks.adopt : m_hooks.declineAdopt;
    if (!adopt || !hook) co_return;
    setMessage(QString());
    QCoro::Task<std::optional<QString>> settle = hook(*adopt);
    QCoro::Task<std::optional<QString>> settling = settleThenReload(std::move(settle));
    // The host's text goes to the message line and, if it isn't empty, to the snack bar as well.
    // No text clears the message line and shows no snack bar.
    std::function<void(std::optional<QString>)> settled = [this](std::optional<QString> text) {
        setMessage(text.value_or(QString()));
        if (text && !text->isEmpty())
            if (AppNavigator *navigator = AppNavigator::current())
                navigator->snackBars()->showFor(*text, SnackBars::plainMs, QStringLiteral("open-inbox-snack"));
    };
    // The host words what became of the adopt, a failure too.
    RunStyle shownByHost{true, nullptr, [](const QString &) {}};
    (void)co_await act(std::move(settling), std::move(settled), std::move(shownByHost));
}

QCoro::Task<std::optional<QString>> OpenInboxState::settleThenReload(QCoro::Task<std::optional<QString>> settling) {
    // The outer optional is empty when whileOpen() gave up, and the inner one is when the host had
    // nothing to say. Only the second case goes on to reload.
    const std::optional<std::optional<QString>> text = co_await whileOpen(std::move(settling));
    if (!text) co_return std::nullopt;
    co_await reload(false);
    co_return *text;
}

void OpenInboxState::confirmValidation(const QString &validationId) {
    auto confirm = m_hooks.confirmValidation;
    for (const DiveValidation &v : std::as_const(m_validations))
        if (v.id == validationId && confirm) {
            const DiveValidation chosen = v;
            // The bool from the hook is dropped, since the sheet is already closed by then. A
            // coroutine lambda reads its captures from the closure, so the stored function has to
            // live until the task ends.
            follow([confirm, chosen]() -> QCoro::Task<> { (void)co_await confirm(chosen); });
            return;
        }
}

void OpenInboxState::enterCode() {
    // Without the hook no follow-up is stored and the sheet stays open.
    if (m_hooks.pasteCode) follow(m_hooks.pasteCode);
}

void OpenInboxState::declineValidation(const QString &validationId) {
    if (!busy() && !token().isEmpty()) runDetached(declineValidationFlow(validationId), "inbox decline");
}

QCoro::Task<> OpenInboxState::declineValidationFlow(QString validationId) {
    std::optional<DiveValidation> validation;
    // Copied before the question is asked, because a live reload can replace m_validations while
    // the dialog is open.
    for (const DiveValidation &v : std::as_const(m_validations))
        if (v.id == validationId) validation = v;
    if (!validation) co_return;
    QCoro::Task<bool> asking = askNoticeQuestion(t("validationDeclineQ"), t("validationDeclineBody"), t("reject"),
                                                 QStringLiteral("open-inbox-decline-confirm"));
    const std::optional<bool> yes = co_await whileOpen(std::move(asking));
    // busy() is checked again because another answer may have started while the question stood
    // open. No answer at all counts as no.
    if (!yes || !*yes || busy()) co_return;
    setMessage(QString());
    // An empty hash is sent as absent, not as an empty string.
    const std::optional<QString> hash =
        validation->factsHash.isEmpty() ? std::nullopt : std::optional<QString>(validation->factsHash);
    QStringList unread;
    // Gathers the unread notices that point at this validation, so they can be marked read once
    // the decline has gone through.
    for (const AppNotification &n : std::as_const(m_notices))
        if (n.validationId() == validationId && !n.readAt) unread << n.id;
    QCoro::Task<> declining = declineAndMarkRead(m_api, token(), hash, validationId, unread);
    std::function<void()> declined = [this, validationId] {
        // The row is taken out locally so it disappears without waiting for the server; the reload
        // after it then brings the lists in line.
        m_validations.removeIf([&](const DiveValidation &v) { return v.id == validationId; });
        setMessage(t("validationRejectedNote"));
        rebuild();
        runDetached(reload(false), "inbox reload after decline");
    };
    RunStyle style = onMessageLine();
    (void)co_await act(std::move(declining), std::move(declined), std::move(style));
}

// Static, with its arguments by value, so it reads nothing from the sheet while it runs. The
// decline comes first: if it throws, the loop is not reached and no notice is marked read.
QCoro::Task<> OpenInboxState::declineAndMarkRead(HttpPelarvindeApi *api, QString token, std::optional<QString> hash,
                                                 QString validationId, QStringList noticeIds) {
    (void)co_await api->declineDiveValidation(token, hash, validationId);
    for (const QString &id : std::as_const(noticeIds)) {
        // The decline went through: a notice left unread only shows once more.
        try {
            co_await api->markNotificationRead(token, id);
        } catch (...) {
        }
    }
}

void OpenInboxState::clearAll() {
    if (!busy() && !token().isEmpty()) runDetached(clearAllFlow(), "inbox clear all");
}

QCoro::Task<> OpenInboxState::clearAllFlow() {
    setMessage(QString());
    QCoro::Task<> clearing = markAllThenReload();
    std::function<void()> cleared;
    RunStyle style = onMessageLine();
    (void)co_await act(std::move(clearing), std::move(cleared), std::move(style));
}

QCoro::Task<> OpenInboxState::markAllThenReload() {
    QCoro::Task<qint64> marking = m_api->markAllNotificationsRead(token());
    const std::optional<qint64> marked = co_await whileOpen(std::move(marking));
    if (!marked) co_return;
    // A count of 0 gives the "none" text, and 3 gives the text with count 3. It is set before the
    // reload, which writes no message even if it fails, so the count stays on view.
    setMessage(*marked < 1 ? t("inboxClearedNone")
                           : t("inboxClearedN", {{QStringLiteral("count"), QString::number(*marked)}}));
    co_await reload(false);
}

// Everything is fetched into locals and the three lists are replaced together at the end, so a
// failed notice or validation request leaves the old lists whole. Pass live as true for background
// refreshes, which must give way to an answer, and as false after one.
QCoro::Task<> OpenInboxState::reload(bool live) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    const Ticket ticket = beginAction();
    HttpPelarvindeApi *api = m_api;
    const bool validating = m_session.diveValidation;
    try {
        QList<AppNotification> notices = co_await api->listNotifications(accessToken, true);
        QList<DiveValidation> validations;
        // With diveValidation off no request is made, and the validations become an empty list.
        if (validating) validations = co_await api->listMyValidations(accessToken, QStringLiteral("pending"));
        // Starts from the known adopts, so if only this request fails they are kept while the
        // other two lists are still renewed.
        OptionalAdopts adopts = m_adopts;
        try {
            adopts = co_await api->listDiveAdopts(accessToken);
        } catch (...) {
        }
        // A live reload may begin while the sheet is idle and end in the middle of an answer. Its
        // lists are then dropped, as they may predate that answer.
        if (!ticket || (live && busy())) co_return;
        // Runs on its own, so the unread lists do not wait for it; it rebuilds again when its
        // answer comes.
        runDetached(loadEarlier(), "inbox earlier notices");
        m_notices = std::move(notices);
        m_validations = std::move(validations);
        m_adopts = std::move(adopts);
        rebuild();
    } catch (...) {
        // A reload in the background shows nothing; the lists stay.
    }
}

QCoro::Task<> OpenInboxState::liveReload() {
    if (isClosed() || busy() || m_liveLoading) co_return;
    m_liveLoading = true;
    QCoro::Task<> reloading = reload(true);
    // The flag is cleared only if whileOpen() reports success, as otherwise the object should not
    // be touched. reload() swallows request errors, so a failed round clears it too.
    if (co_await whileOpen(std::move(reloading))) m_liveLoading = false;
}

QCoro::Task<> OpenInboxState::loadEarlier() {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    const Ticket ticket = beginAction();
    try {
        // Here the flag is false, where reload() passes true for the unread ones, so the answer
        // may mix read and unread notices.
        const QList<AppNotification> all = co_await m_api->listNotifications(accessToken, false);
        if (!ticket) co_return;
        QList<AppNotification> earlier;
        for (const AppNotification &n : all) {
            // Keeps only read notices that ask for no answer, are not adopts and count for this
            // session.
            if (!n.readAt || n.isDiveAdopt() || noticeIsActionable(n) || !noticeCountsInInbox(n, m_session)) continue;
            earlier << n;
            // Stops at 20 kept notices, not 20 looked at. Nothing is sorted here, so the order is
            // the one the API gave.
            if (earlier.size() == earlierShown) break;
        }
        m_earlier = std::move(earlier);
        rebuild();
    } catch (...) {
    }
}

QCoro::Task<> showOpenInboxSheet(HttpPelarvindeApi *api, Session session, QList<AppNotification> notices,
                                 QList<DiveValidation> validations, OptionalAdopts adopts, OpenInboxHooks hooks) {
    auto *state = new OpenInboxState(api, std::move(session), std::move(notices), std::move(validations),
                                     std::move(adopts), std::move(hooks));
    // The route owns the state and may delete it before showRoute() returns. The pointer turns
    // null in that case, and closeSheet() is skipped.
    const QPointer<OpenInboxState> watched(state);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("OpenInboxSheet");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("open-inbox-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    routeSpec.ownedState = state;
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.92;
    // The route owns the state: the follow-up is taken as it is chosen, before the close.
    auto followUp = std::make_shared<std::function<QCoro::Task<>()>>();
    // The shared function is held by both this handler and the coroutine, so the choice survives
    // the state it came from.
    QObject::connect(state, &OpenInboxState::closeRequested, state,
                     [followUp, state] { *followUp = state->takeFollowUp(); });
    state->start();
    (void)co_await showRoute(std::move(routeSpec));
    if (watched) watched->closeSheet();
    // Empty when the sheet was closed without a choice. The function stays in followUp for the
    // whole wait, which keeps the captures of a coroutine action alive.
    if (*followUp) co_await (*followUp)();
}
