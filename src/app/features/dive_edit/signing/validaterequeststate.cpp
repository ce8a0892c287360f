/*
 * Runs the sheet that asks one person to sign one dive in one role. Opening it starts a one-second
 * ticker, then looks for a pending request to reuse, creates one if none is found, and loads its
 * code. The validation and the code are held separately: renewing or retrying replaces the code,
 * while sending an e-mail replaces the validation. New codes go through setCode, which keeps the
 * picture, the PIN's visibility and the screen brightness in step with them. The coroutines need
 * an access token and, apart from open, give way while another call is busy; the void methods
 * start them detached.
 */
#include "features/dive_edit/signing/validaterequeststate.h"

#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "features/dive_edit/signing/validationcopy.h"
#include "l10n/uicopy.h"
#include "media/qrbrightness.h"
#include "media/qrmatrix.h"
#include "platform/clipboard.h"
#include "platform/detached.h"
#include "platform/platformservices.h"

#include <QBuffer>

using l10n::t;

namespace {

constexpr int kRequestQrSide = 248;
// The status that lets open() reuse a validation and load a code for it.
const QString kRequestedStatus = QStringLiteral("requested");

// Renders at 2 × 248 = 496 pixels a side and wraps the PNG as a data address, so an Image can show
// it without a file. Empty when the link can't be encoded; codeShown() goes by the link and may
// still be true then.
QString qrPictureAddress(const QString &link) {
    const auto matrix = QrMatrix::encode(link);
    if (!matrix) return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    matrix->render(kRequestQrSide * 2).save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace

// Sends no request yet; that waits for open(). The clock is read here so that the countdowns have
// a valid "now" before the first tick.
ValidateDiveSheetState::ValidateDiveSheetState(HttpPelarvindeApi *api, Session session, Inputs inputs,
                                               QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_inputs(std::move(inputs))
    , m_nowMs(platform::clock().nowMs())
    , m_ticker(this, [this] { tick(); }) {
    // Whether the code is on its way follows busy.
    connect(this, &ScreenState::busyChanged, this, &ValidateDiveSheetState::codeChanged);
}

// Defined here because the header only forward-declares QrBrightnessHold, and destroying the
// unique_ptr needs the complete type.
ValidateDiveSheetState::~ValidateDiveSheetState() = default;

QString ValidateDiveSheetState::title() const {
    return t("validateDiveOf", {{QStringLiteral("name"), m_session.givenName()}});
}

QString ValidateDiveSheetState::hint() const {
    return validationScanHint(m_inputs.role);
}

// A validation tied to a user id hides the button, even if an address was typed. Otherwise a typed
// address containing "@" is enough, or a masked one that came with the validation.
bool ValidateDiveSheetState::emailButtonShown() const {
    if (m_validation && !m_validation->validatorUserId.value_or(QString()).isEmpty()) return false;
    if (m_inputs.email.trimmed().contains(QLatin1Char('@'))) return true;
    return m_validation && !m_validation->emailMasked.value_or(QString()).isEmpty();
}

// The mask that came with the validation wins over the typed address, which is masked here only as
// a fallback. None when neither is usable, so callers supply their own wording.
std::optional<QString> ValidateDiveSheetState::maskedEmail() const {
    if (m_validation && !m_validation->emailMasked.value_or(QString()).isEmpty())
        return m_validation->emailMasked;
    const QString typed = m_inputs.email.trimmed();
    if (typed.contains(QLatin1Char('@'))) return maskEmail(typed);
    return std::nullopt;
}

QString ValidateDiveSheetState::emailButtonLabel() const {
    return t("validationSendEmail", {{QStringLiteral("email"), maskedEmail().value_or(t("accountEmail"))}});
}

QString ValidateDiveSheetState::liveToken() const {
    return m_code ? m_code->liveToken().value_or(QString()) : QString();
}

// Measured against the time stored by the last tick, not a fresh clock reading, so both countdowns
// count from the same moment.
QString ValidateDiveSheetState::liveCountdownText() const {
    return m_code ? liveCountdown(m_code->liveExpiresAt, Instant::fromMsecs(m_nowMs)) : QString();
}

QString ValidateDiveSheetState::emailCountdownText() const {
    if (!m_validation || !m_validation->emailExpiresAt) return QString();
    return emailCountdown(*m_validation->emailExpiresAt, Instant::fromMsecs(m_nowMs));
}

// Starts the ticker again after every pass. A closed sheet returns before that, so the chain ends.
void ValidateDiveSheetState::tick() {
    if (isClosed()) return;
    m_nowMs = platform::clock().nowMs();
    Q_EMIT countdownsChanged();
    m_ticker.start(1000);
}

// A new code hides the PIN again, even if the previous one was revealed. The picture is built once
// here, so reading qrSource costs nothing.
void ValidateDiveSheetState::setCode(std::optional<ValidationQr> code) {
    m_code = std::move(code);
    m_pinShown = false;
    m_qrSource = m_code && !m_code->url.isEmpty() ? qrPictureAddress(m_code->url) : QString();
    // The screen is turned up while a code is there to be scanned.
    if (codeShown() && !m_brightness)
        m_brightness = std::make_unique<QrBrightnessHold>();
    else if (!codeShown())
        m_brightness.reset();
    Q_EMIT codeChanged();
    Q_EMIT countdownsChanged();
}

// Both callers make sure m_validation is set first. The old error text goes at once, but
// m_codeFailed stays set until a code arrives.
QCoro::Task<bool> ValidateDiveSheetState::loadCode(QString token) {
    const QString validationId = m_validation ? m_validation->id : QString();
    setErrorText(QString());
    QCoro::Task<ValidationQr> asked = m_api->getDiveValidationQr(std::move(token), m_inputs.diveId, validationId);
    std::function<void(ValidationQr)> show = [this](ValidationQr code) {
        // Cleared before setCode, whose codeChanged makes the bindings read the flag again.
        m_codeFailed = false;
        setCode(std::move(code));
    };
    // Shown with a retry rather than leaving an empty sheet.
    RunStyle withRetry{true, nullptr, [this](const QString &text) {
                           m_codeFailed = true;
                           setErrorText(text);
                           Q_EMIT codeChanged();
                       }};
    const bool loaded = co_await act(std::move(asked), std::move(show), std::move(withRetry));
    co_return loaded;
}

// Calling it again repeats the look-up but doesn't start the ticker twice. The callbacks write to
// locals by reference, which stay alive in the coroutine frame while it waits.
QCoro::Task<> ValidateDiveSheetState::open() {
    if (!m_started) {
        m_started = true;
        m_ticker.start(1000);
    }
    const auto token = m_session.accessToken;
    if (!m_api || !token || token->isEmpty()) co_return;
    setErrorText(QString());
    std::optional<DiveValidation> reusable;
    // Tells an answered or failed look-up from one where neither callback ran; only the first two
    // may go on to create a request.
    bool looked = false;
    QCoro::Task<QList<DiveValidation>> listed = m_api->listDiveValidations(*token, m_inputs.diveId);
    std::function<void(QList<DiveValidation>)> pick = [this, &reusable, &looked](QList<DiveValidation> existing) {
        looked = true;
        // The first match on person, role and pending status wins. A declined or expired
        // validation doesn't match, so it leads to a new request.
        for (const auto &v : existing)
            if (v.buddyId == m_inputs.buddyId && v.role == m_inputs.role && v.status == kRequestedStatus) {
                reusable = v;
                return;
            }
    };
    // A failed look-up counts as none found: a new request follows.
    RunStyle noneFound{true, nullptr, [&looked](const QString &) { looked = true; }};
    const bool listedOk = co_await load(std::move(listed), std::move(pick), std::move(noneFound));
    Q_UNUSED(listedOk);
    // Closed or overtaken: nothing more is touched.
    if (!looked) co_return;
    if (!reusable) {
        const QStringList channels{QStringLiteral("qr")};
        QCoro::Task<DiveValidation> asked = m_api->requestDiveValidation(
            *token, m_inputs.buddyId, channels, m_inputs.diveId, m_inputs.role, m_inputs.diveDate);
        std::function<void(DiveValidation)> keep = [&reusable](DiveValidation v) { reusable = std::move(v); };
        const bool requested = co_await load(std::move(asked), std::move(keep));
        if (!requested) co_return;
    }
    m_validation = reusable;
    Q_EMIT validationChanged();
    // A reused validation is always pending, but a newly created one may come back with another
    // status, and then no code is loaded.
    if (m_validation->status == kRequestedStatus) {
        const bool loaded = co_await loadCode(*token);
        Q_UNUSED(loaded);
    }
}

// Asks again for the code of the validation already held, without creating a request. If open()
// never obtained a validation, it does nothing.
QCoro::Task<> ValidateDiveSheetState::retryCode() {
    const auto token = m_session.accessToken;
    if (!m_api || !token || token->isEmpty() || !m_validation || busy()) co_return;
    const bool loaded = co_await loadCode(*token);
    Q_UNUSED(loaded);
}

// Unlike retryCode, asks the service to refresh the validation and shows the code that comes back.
// The old code stays in place until then.
QCoro::Task<> ValidateDiveSheetState::renew() {
    const auto token = m_session.accessToken;
    if (!m_api || !token || token->isEmpty() || !m_validation || busy()) co_return;
    QCoro::Task<ValidationQr> renewal = m_api->refreshDiveValidation(*token, m_inputs.diveId, m_validation->id);
    std::function<void(ValidationQr)> show = [this](ValidationQr code) {
        m_codeFailed = false;
        setCode(std::move(code));
    };
    const bool renewed = co_await act(std::move(renewal), std::move(show));
    Q_UNUSED(renewed);
}

// Makes the same request as open() but with the e-mail channel. It needs no validation beforehand,
// so a typed address is enough even if opening failed.
QCoro::Task<> ValidateDiveSheetState::sendEmail() {
    const auto token = m_session.accessToken;
    if (!m_api || !token || token->isEmpty() || !emailButtonShown() || busy()) co_return;
    const QStringList channels{QStringLiteral("email")};
    QCoro::Task<DiveValidation> asked = m_api->requestDiveValidation(*token, m_inputs.buddyId, channels,
                                                                     m_inputs.diveId, m_inputs.role, m_inputs.diveDate);
    std::function<void(DiveValidation)> sent = [this](DiveValidation answer) {
        // Stored before the note is built, because maskedEmail() reads the address from this new
        // answer. The code on show is left alone.
        m_validation = std::move(answer);
        Q_EMIT validationChanged();
        Q_EMIT codeChanged();
        Q_EMIT countdownsChanged();
        Q_EMIT snack(t("validationEmailSent",
                       {{QStringLiteral("email"), maskedEmail().value_or(t("validationYourBuddy"))}}));
    };
    const bool done = co_await act(std::move(asked), std::move(sent));
    Q_UNUSED(done);
}

void ValidateDiveSheetState::renewCode() {
    runDetached(renew(), "validation code renewal");
}
void ValidateDiveSheetState::requestEmail() {
    runDetached(sendEmail(), "validation e-mail");
}
void ValidateDiveSheetState::retryCodeLoad() {
    runDetached(retryCode(), "validation code load");
}

void ValidateDiveSheetState::togglePin() {
    if (pin().isEmpty()) return;
    m_pinShown = !m_pinShown;
    Q_EMIT codeChanged();
}

// The copy itself doesn't depend on the sheet being open; only the note is held back once it has
// closed.
void ValidateDiveSheetState::copyLiveCode() {
    const QString token = liveToken();
    if (token.isEmpty()) return;
    platform::clipboard().setText(token);
    if (!isClosed()) Q_EMIT snack(t("liveCodeCopied"));
}

void ValidateDiveSheetState::showJoinCode() {
    if (!m_joinCodeOpener || busy() || isClosed()) return;
    runDetached(m_joinCodeOpener(m_inputs.diveId, m_inputs.buddyId, m_inputs.role), "join code for signing");
}

// Stops the ticker and gives up the brightness hold right away instead of waiting for the
// destructor.
void ValidateDiveSheetState::closeSheet() {
    m_ticker.stop();
    m_brightness.reset();
    close();
}
