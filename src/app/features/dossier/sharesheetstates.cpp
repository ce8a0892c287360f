/*
 * Runs the two sheets in which a diver chooses who may see certifications or medical details, and
 * turns the input into a draft. Each input change emits changed(), which in the disclosure sheet
 * also rebuilds both row models. Sending checks the address and holds a trimmed copy of it;
 * confirming puts the draft in a shared result slot and asks the sheet to close. The show
 * functions wait for the route to end and then read that slot, so a dismissed sheet yields no
 * draft.
 */
#include "features/dossier/sharesheetstates.h"

#include "api/httppelarvindeapi.h"
#include "features/dossier/dossiersheetroute.h"
#include "l10n/uicopy.h"
#include "location/contactchecks.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"

#include <QPointer>
#include <QVariantMap>

using l10n::t;

namespace {

// Any other length falls back to 14 days: 30 stays 30, 45 becomes 14.
int knownDays(int days) {
    return days == 7 || days == 14 || days == 30 || days == 90 ? days : 14;
}

QString pickRoleLabel(const QString &role) {
    if (role == QLatin1String("instructor")) return t("validationInstructorLabel");
    if (role == QLatin1String("divemaster")) return t("validationDmLabel");
    return t("school");
}

// The address the share goes to: not empty, and an address. The message, else none.
std::optional<QString> addressRefusal(const QString &email, const char *emptyKey) {
    // Blank input gets the caller's own message, because the two sheets word it differently.
    if (email.trimmed().isEmpty()) return t(emptyKey);
    return optionalEmailError(email);
}

} // namespace

DisclosureSheetState::DisclosureSheetState(PersonalServices services, QList<CertificationItem> certs,
                                           QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_certs(std::move(certs)) {
    // A lone certification starts ticked; with several none is, and send() refuses until one is
    // toggled.
    if (m_certs.size() == 1) m_selected << m_certs.first().id;
    connect(this, &DisclosureSheetState::changed, this, &DisclosureSheetState::refreshRows);
    // Nothing has emitted changed() yet, so the first rows are filled by a direct call.
    refreshRows();
}

// Runs on every changed(), so it must not emit that signal itself or it would call itself without
// end.
void DisclosureSheetState::refreshRows() {
    QList<QVariantMap> certs;
    for (const QVariant &row : certRows()) certs << row.toMap();
    m_certModel->setRows(std::move(certs));
    QList<QVariantMap> picks;
    for (const QVariant &row : pickRows()) picks << row.toMap();
    m_pickModel->setRows(std::move(picks));
}

void DisclosureSheetState::setAudience(const QString &audience) {
    m_audience = audience;
    emit changed();
}

void DisclosureSheetState::setDays(int days) {
    m_days = knownDays(days);
    emit changed();
}

void DisclosureSheetState::setEmail(const QString &email) {
    m_email = email;
    emit changed();
}

QVariantList DisclosureSheetState::certRows() const {
    QVariantList out;
    for (const CertificationItem &c : m_certs)
        out << QVariantMap{{QStringLiteral("certId"), c.id},
                           {QStringLiteral("title"), certificationTitle(c)},
                           {QStringLiteral("ticked"), m_selected.contains(c.id)}};
    return out;
}

// The audience filters these rows, so changing it also changes which recipients are offered.
QVariantList DisclosureSheetState::pickRows() const {
    QVariantList out;
    for (const SharePick &p : visibleSharePicks(m_picks, m_audience))
        out << QVariantMap{
            {QStringLiteral("pickId"), p.id},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("detail"), p.email + QStringLiteral(" · ") + pickRoleLabel(p.role)}};
    return out;
}

void DisclosureSheetState::start() {
    runDetached(loadPicks(), "share recipients");
}

QCoro::Task<> DisclosureSheetState::loadPicks() {
    const auto token = m_services.token();
    if (!token) co_return;
    // The recipients only help the diver fill in an address: without them the sheet works as it is.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    // Emitting changed() is what carries the new recipients into the pick model.
    std::function<void(QList<SharePick>)> show = [this](QList<SharePick> picks) {
        m_picks = std::move(picks);
        emit changed();
    };
    QCoro::Task<QList<SharePick>> reading = readPicks(*token);
    (void)co_await load(std::move(reading), std::move(show), std::move(quiet));
}

// The token is taken by value, so the coroutine holds its own copy across the awaits.
QCoro::Task<QList<SharePick>> DisclosureSheetState::readPicks(QString token) {
    HttpPelarvindeApi *api = m_services.api;
    // A sheet closed meanwhile asks nothing more; what it got back is not shown.
    QCoro::Task<QList<BuddyFiche>> buddyList = api->listBuddyFiches(token, false);
    const std::optional<QList<BuddyFiche>> buddies = co_await whileOpen(std::move(buddyList));
    if (!buddies) co_return QList<SharePick>();
    QCoro::Task<QList<DiveSchool>> schoolList = api->listDiveSchools(token);
    const std::optional<QList<DiveSchool>> schools = co_await whileOpen(std::move(schoolList));
    if (!schools) co_return QList<SharePick>();
    QList<DiveListItem> dives;
    qint64 total = 0;
    // The offset is the number of dives gathered so far. With a total of 450 and full pages, the
    // offsets are 0, 200 and 400, and the loop ends at 450.
    do {
        DiveListQuery query;
        query.limit = 200;
        query.offset = dives.size();
        QCoro::Task<DiveListResult> listing = api->listDives(token, query);
        const std::optional<DiveListResult> page = co_await whileOpen(std::move(listing));
        if (!page) co_return QList<SharePick>();
        total = page->total;
        // An empty page ends the loop even below the total; otherwise the same offset would be
        // asked for again and again.
        if (page->items.isEmpty()) break;
        dives << page->items;
    } while (dives.size() < total);
    co_return sharePicksFrom(*buddies, *schools, dives);
}

void DisclosureSheetState::toggle(const QString &certId) {
    if (m_selected.contains(certId))
        m_selected.removeAll(certId);
    else
        m_selected << certId;
    emit changed();
}

// Fills in the address and keeps the audience in step with it. A school pick sets the audience to
// school, and a person picked under school sets it to that person's role. Between two other roles
// the audience stays as chosen. An id not among the visible picks changes nothing.
void DisclosureSheetState::pick(const QString &pickId) {
    for (const SharePick &p : visibleSharePicks(m_picks, m_audience)) {
        if (p.id != pickId) continue;
        m_email = p.email;
        if (p.role == QLatin1String("school"))
            m_audience = p.role;
        else if (m_audience == QLatin1String("school"))
            m_audience = p.role;
        emit changed();
        return;
    }
}

void DisclosureSheetState::send() {
    if (m_email.trimmed().isEmpty() || m_selected.isEmpty()) {
        m_services.say(t("pickEmailAndCert"));
        return;
    }
    if (const auto refusal = addressRefusal(m_email, "pickEmailAndCert")) {
        m_services.say(*refusal);
        return;
    }
    // The confirm step works on this trimmed copy, so a later edit of the field does not alter the
    // address being confirmed.
    m_confirmEmail = m_email.trimmed();
    emit changed();
}

// Drops only the address awaiting confirmation; the typed address, ticks and days stay for another
// try.
void DisclosureSheetState::cancelConfirm() {
    m_confirmEmail.clear();
    emit changed();
}

void DisclosureSheetState::confirm() {
    // Holds when no address awaits confirmation, and also on a second tap, since the first one
    // clears it below.
    if (m_confirmEmail.isEmpty()) return;
    DisclosureDraft d;
    d.audience = m_audience;
    d.email = m_confirmEmail;
    d.certificationIds = m_selected;
    d.days = m_days;
    *m_result = d;
    m_confirmEmail.clear();
    emit changed();
    // Comes after the result is stored, because the waiting show function reads the slot once the
    // route ends.
    emit closeRequested();
}

MedicalShareSheetState::MedicalShareSheetState(PersonalServices services, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services)) {}

void MedicalShareSheetState::setAudience(const QString &audience) {
    m_audience = audience;
    emit changed();
}

void MedicalShareSheetState::setDays(int days) {
    m_days = knownDays(days);
    emit changed();
}

void MedicalShareSheetState::setEmail(const QString &email) {
    m_email = email;
    emit changed();
}

// There is nothing to tick here, so the address is the only input checked.
void MedicalShareSheetState::send() {
    if (const auto refusal = addressRefusal(m_email, "enterEmail")) {
        m_services.say(*refusal);
        return;
    }
    m_confirmEmail = m_email.trimmed();
    emit changed();
}

void MedicalShareSheetState::cancelConfirm() {
    m_confirmEmail.clear();
    emit changed();
}

// Works as in the disclosure sheet: the address comes from the confirm step, and the draft is
// stored before closing is requested.
void MedicalShareSheetState::confirm() {
    if (m_confirmEmail.isEmpty()) return;
    MedicalShareDraft d;
    d.audience = m_audience;
    d.email = m_confirmEmail;
    d.days = m_days;
    *m_result = d;
    m_confirmEmail.clear();
    emit changed();
    emit closeRequested();
}

QCoro::Task<std::optional<DisclosureDraft>> showDisclosureSheet(PersonalServices services,
                                                                QList<CertificationItem> certs) {
    auto *state = new DisclosureSheetState(std::move(services), std::move(certs));
    // Turns null if the state is destroyed along with its route, so the close() after the wait
    // never touches a dead object.
    const QPointer<DisclosureSheetState> watched(state);
    RouteSpec route = dossierSheetRoute(QStringLiteral("DisclosureSheet"),
                                        QStringLiteral("personal-disclosure-sheet"), state, 560, true);
    state->start();
    // Shares ownership of the result, so the draft can still be read when the state is gone.
    const auto slot = state->resultSlot();
    co_await showRoute(std::move(route));
    if (watched) watched->close();
    co_return *slot;
}

QCoro::Task<std::optional<MedicalShareDraft>> showMedicalShareSheet(PersonalServices services) {
    auto *state = new MedicalShareSheetState(std::move(services));
    const QPointer<MedicalShareSheetState> watched(state);
    RouteSpec route = dossierSheetRoute(QStringLiteral("MedicalShareSheet"),
                                        QStringLiteral("personal-medical-share-sheet"), state, 560, true);
    // Taken before the wait for the same reason as in the disclosure sheet: the slot must outlive
    // the state.
    const auto slot = state->resultSlot();
    co_await showRoute(std::move(route));
    if (watched) watched->close();
    co_return *slot;
}
