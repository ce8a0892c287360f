/*
 * Lets a signer confirm or decline a dive and sends the answer to the service. The opener builds
 * the state, starts the credentials load and waits for the route's result, while the sheet's
 * fields write through setters that emit fieldsChanged and so rebuild the agency chips. An answer
 * carries the validation's factsHash, which ties it to the facts on show. When a confirm is
 * refused because those facts changed, the validation is fetched again and the signer can answer
 * anew.
 */
#include "features/dive_edit/signing/confirmvalidationstate.h"

#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "features/dive_edit/sections/people/choicelists.h"
#include "features/dive_edit/signing/validationcopy.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

using l10n::t;

namespace {

const QString kNoFactValue = QStringLiteral("—");

// A missing or blank value shows as the dash, so the row keeps its place. A value with text in it
// is passed on untrimmed.
QVariantMap confirmFactRow(const QString &key, const QString &label, const std::optional<QString> &value) {
    const QString shown = value && !value->trimmed().isEmpty() ? *value : kNoFactValue;
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}, {QStringLiteral("value"), shown}};
}

// Turns a field holding only spaces into no value, so that the API call gets nullopt instead of an
// empty string.
std::optional<QString> confirmTrimmedOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

ConfirmValidationSheetState::ConfirmValidationSheetState(HttpPelarvindeApi *api, Session session,
                                                         DiveValidation validation, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_validation(std::move(validation)) {
    // The values named in the validation are only a first guess: keepCredentials may replace them
    // once the signer's stored credentials arrive.
    if (needsCredentials()) {
        if (const auto org = confirmTrimmedOrNone(m_validation.agency.value_or(QString())))
            m_organisation = *org;
        if (const auto member = confirmTrimmedOrNone(m_validation.memberId.value_or(QString())))
            m_memberId = *member;
    }
    connect(this, &ConfirmValidationSheetState::fieldsChanged, this, &ConfirmValidationSheetState::refreshAgencyHits);
    // The prefill above writes the members directly and emits nothing, so the first chips have to
    // be built by hand.
    refreshAgencyHits();
}

void ConfirmValidationSheetState::refreshAgencyHits() {
    // The field shows as many chips as fit a line or two.
    constexpr qsizetype shown = 8;
    QList<QVariantMap> rows;
    for (const QString &name : agencySuggestions().mid(0, shown)) rows << QVariantMap{{QStringLiteral("name"), name}};
    m_agencyHitRows->setRows(std::move(rows));
}

QString ConfirmValidationSheetState::ownerName() const {
    const QString owner = m_validation.ownerDisplayName.value_or(QString()).trimmed();
    return owner.isEmpty() ? t("diver") : owner;
}

QString ConfirmValidationSheetState::title() const {
    return t("confirmDiveOf", {{QStringLiteral("name"), ownerName()}});
}

QVariantList ConfirmValidationSheetState::factRows() const {
    const auto &v = m_validation;
    QVariantList rows;
    rows << confirmFactRow(QStringLiteral("date"), t("factDate"), v.startedOn);
    rows << confirmFactRow(QStringLiteral("site"), t("location"), v.siteName);
    // The depth is text and gets its unit only when it isn't blank: "18.5" becomes "18.5 m", while
    // a blank one becomes nullopt and shows the dash instead of a lone "m".
    rows << confirmFactRow(QStringLiteral("depth"), t("maxDepthShort"),
                           v.maxDepthM && !v.maxDepthM->trimmed().isEmpty()
                               ? std::optional(*v.maxDepthM + QStringLiteral(" m"))
                               : std::nullopt);
    // The duration is a number, so only an absent one gives the dash; a stored 0 shows as "0 min".
    rows << confirmFactRow(QStringLiteral("duration"), t("duration"),
                           v.durationMin
                               ? std::optional(QString::number(*v.durationMin) + QStringLiteral(" min"))
                               : std::nullopt);
    rows << confirmFactRow(QStringLiteral("role"), t("role"), validationRoleLabel(v.role));
    // This row is left out when it has no value, unlike those above, which show the dash.
    if (!v.operatorName.value_or(QString()).trimmed().isEmpty())
        rows << confirmFactRow(QStringLiteral("operator"), QStringLiteral("Operator"), v.operatorName);
    return rows;
}

// The exact role text decides three things: whether the fields are prefilled, whether credentials
// are loaded, and whether a confirm requires both fields.
bool ConfirmValidationSheetState::needsCredentials() const {
    return m_validation.role == QStringLiteral("divemaster") ||
           m_validation.role == QStringLiteral("instructor");
}

// Keeps the order of m_credentials, because the position picked in this list comes back to
// chooseCredential as an index.
QStringList ConfirmValidationSheetState::credentialChoices() const {
    QStringList out;
    for (const auto &c : m_credentials)
        out << c.agency + QStringLiteral(" · ") + c.memberId;
    return out;
}

// The choice is kept as an id and looked up here, so it survives a reloaded list in another order.
// An id no longer in the list gives -1.
int ConfirmValidationSheetState::chosenCredential() const {
    if (!m_chosenId) return -1;
    for (qsizetype i = 0; i < m_credentials.size(); ++i)
        if (m_credentials[i].id == *m_chosenId) return int(i);
    return -1;
}

void ConfirmValidationSheetState::setOrganisation(const QString &text) {
    if (text == m_organisation) return;
    m_organisation = text;
    Q_EMIT fieldsChanged();
}

void ConfirmValidationSheetState::setMemberId(const QString &text) {
    if (text == m_memberId) return;
    m_memberId = text;
    Q_EMIT fieldsChanged();
}

// The cut comes before the comparison, so a pasted text of 230 characters is stored as its first
// 200. QString counts UTF-16 units, so most emoji use up two of them.
void ConfirmValidationSheetState::setRemark(const QString &text) {
    const QString limited = text.left(remarkLimit);
    if (limited == m_remark) return;
    m_remark = limited;
    Q_EMIT fieldsChanged();
}

QStringList ConfirmValidationSheetState::agencySuggestions() const {
    QStringList out;
    for (const auto &entity : agencyChoicesFor(m_organisation))
        out << entity.name;
    return out;
}

// All three members are set before either signal goes out, so a listener to credentialsChanged
// already reads the matching organisation and member id. The second signal also refreshes the
// agency chips.
void ConfirmValidationSheetState::applyCredential(const ProfessionalCredential &credential) {
    m_chosenId = credential.id;
    m_organisation = credential.agency;
    m_memberId = credential.memberId;
    Q_EMIT credentialsChanged();
    Q_EMIT fieldsChanged();
}

void ConfirmValidationSheetState::chooseCredential(int position) {
    if (position < 0 || position >= m_credentials.size()) return;
    applyCredential(m_credentials[position]);
}

// Keeps the credentials of the asked role and preselects one where the choice is clear. A single
// one is applied at once; among several, the one whose member id the validation names. Otherwise
// the fields stay as they are and the signer chooses.
void ConfirmValidationSheetState::keepCredentials(const QList<ProfessionalCredential> &all) {
    m_credentials.clear();
    for (const auto &c : all)
        if (c.role == m_validation.role) m_credentials << c;
    // Sent before a credential is applied, and also when none matched the role, so the list of
    // choices is renewed in either case.
    Q_EMIT credentialsChanged();
    if (m_credentials.size() == 1) {
        applyCredential(m_credentials.first());
    } else if (m_credentials.size() > 1 && !m_validation.memberId.value_or(QString()).isEmpty()) {
        // With credentials "A12" and "B34" and a validation naming "B34", the second is applied.
        // The test above has shown that memberId holds a value, so it can be dereferenced here.
        for (const auto &c : m_credentials)
            if (c.memberId == *m_validation.memberId) {
                applyCredential(c);
                break;
            }
    }
}

QCoro::Task<> ConfirmValidationSheetState::loadCredentials() {
    const auto token = m_session.accessToken;
    if (!needsCredentials() || !m_api || !token || token->isEmpty()) co_return;
    QCoro::Task<QList<ProfessionalCredential>> listed = m_api->listProfessionalCredentials(*token);
    std::function<void(QList<ProfessionalCredential>)> keep = [this](QList<ProfessionalCredential> all) {
        keepCredentials(all);
    };
    // The fields stay open to typing while the credentials come.
    RunStyle quiet{false, nullptr, {}};
    // The outcome is dropped on purpose: without the list the signer can still type both fields.
    const bool kept = co_await load(std::move(listed), std::move(keep), std::move(quiet));
    Q_UNUSED(kept);
}

// Sends the answer for both buttons. The busy() test keeps a second tap from sending another
// answer while the first is under way.
QCoro::Task<> ConfirmValidationSheetState::submit(bool confirming) {
    const auto token = m_session.accessToken;
    if (!m_api || !token || token->isEmpty() || busy()) co_return;
    // Only a confirm needs credentials. A decline goes through with both fields blank, and sends
    // neither even when they are filled.
    const bool withCredentials = confirming && needsCredentials();
    if (withCredentials && (m_organisation.trimmed().isEmpty() || m_memberId.trimmed().isEmpty())) {
        setErrorText(t("orgMemberRequired"));
        co_return;
    }
    const auto remark = confirmTrimmedOrNone(m_remark);
    const auto agency = withCredentials ? confirmTrimmedOrNone(m_organisation) : std::nullopt;
    const auto member = withCredentials ? confirmTrimmedOrNone(m_memberId) : std::nullopt;
    // Agency, member and remark have the same type, so swapping two of them would still compile.
    // The order also differs between the two calls.
    QCoro::Task<DiveValidation> answer =
        confirming ? m_api->confirmDiveValidation(*token, agency, m_validation.factsHash, member, remark,
                                                  m_validation.id)
                   : m_api->declineDiveValidation(*token, std::optional<QString>(m_validation.factsHash),
                                                  m_validation.id, remark);
    // The sheet closes with true after a decline as well; the signal says that an answer was
    // given, not which one.
    std::function<void(DiveValidation)> done = [this](DiveValidation) { Q_EMIT finished(true); };
    // The check below recognises the refusal by its translated text, so both sides must come from
    // the same text key.
    const bool sent = co_await act(std::move(answer), std::move(done));
    // The owner changed the dive since the sheet opened: the signer sees it as it is now,
    // and signs that.
    if (!sent && confirming && !isClosed() && errorText() == t("errFactsChanged")) co_await refreshFacts();
}

QCoro::Task<> ConfirmValidationSheetState::refreshFacts() {
    const auto token = m_session.accessToken;
    if (!m_api || !token || token->isEmpty()) co_return;
    QCoro::Task<QList<DiveValidation>> listed = m_api->listMyValidations(*token, std::nullopt);
    std::function<void(QList<DiveValidation>)> take = [this](QList<DiveValidation> all) {
        for (const DiveValidation &now : all) {
            if (now.id != m_validation.id) continue;
            // The whole record is replaced, its factsHash included, so the next confirm covers the
            // facts now on show. It has to happen before factsChanged, because factRows reads it.
            // What the signer typed stays.
            m_validation = now;
            Q_EMIT factsChanged();
            setErrorText(t("validationFactsRenewed"));
            return;
        }
    };
    // Without the current details the message asks to refresh, as it did.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    (void)co_await act(std::move(listed), std::move(take), std::move(quiet));
}

void ConfirmValidationSheetState::confirm() {
    runDetached(submit(true), "validation confirm");
}
void ConfirmValidationSheetState::decline() {
    runDetached(submit(false), "validation decline");
}

QCoro::Task<bool> showConfirmValidationSheet(HttpPelarvindeApi *api, Session session,
                                             DiveValidation validation) {
    auto *state = new ConfirmValidationSheetState(api, std::move(session), std::move(validation));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("ConfirmValidationSheet");
    routeSpec.properties.insert(QStringLiteral("confirmState"), QVariant::fromValue(state));
    // The state was made without a parent, so the route is given its ownership.
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("confirm-validation-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.92;
    // Started before the route is awaited, since that await lasts until the sheet has closed.
    runDetached(state->loadCredentials(), "professional credentials load");
    // An empty QVariant reads as false, so a sheet closed without a result counts as unanswered.
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    co_return answer.toBool();
}
