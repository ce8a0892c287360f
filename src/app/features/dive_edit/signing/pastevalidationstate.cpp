/*
 * Takes a typed or pasted code with an optional PIN, asks the service about it and hands a
 * recognised validation to the confirm sheet. The state stores the result and emits recognised;
 * the opener copies the result at that moment, waits for the route to close and only then opens
 * the next sheet.
 */
#include "features/dive_edit/signing/pastevalidationstate.h"

#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "features/dive_edit/signing/confirmvalidationstate.h"
#include "features/dive_edit/signing/validationtoken.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QPointer>
#include <memory>

using l10n::t;

// A token given by the opener only fills the field; the check still waits for submit.
PasteValidationSheetState::PasteValidationSheetState(HttpPelarvindeApi *api, Session session,
                                                     QString initialToken, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_code(initialToken.trimmed()) {}

// Setting the same text again returns early and leaves a shown error in place.
void PasteValidationSheetState::setCodeText(const QString &text) {
    if (text == m_code) return;
    m_code = text;
    setErrorText(QString());
    Q_EMIT codeTextChanged();
}

// Input "12a 345678" is kept as "123456". The range test admits ASCII digits only, where
// QChar::isDigit would also pass those of other scripts.
void PasteValidationSheetState::setPinText(const QString &text) {
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < pinLimit) digits += c;
    // Told even when unchanged, so that a field showing refused input is set back.
    m_pin = digits;
    Q_EMIT pinTextChanged();
}

QString PasteValidationSheetState::submitLabel() const {
    return busy() ? t("checking") : t("checkCode");
}

QCoro::Task<> PasteValidationSheetState::check() {
    const auto token = m_session.accessToken;
    if (!m_api || !token || token->isEmpty() || busy()) co_return;
    // The field may hold a whole link, so the code is taken out of it first. When none is found
    // the hint is shown and no request is sent.
    const QString code = extractValidationToken(m_code);
    if (code.isEmpty()) {
        setErrorText(t("pasteCodeHint"));
        co_return;
    }
    // Named: GCC 12 mishandles a temporary built in a coroutine call's arguments.
    const QString trimmedPin = m_pin.trimmed();
    const std::optional<QString> pin = trimmedPin.isEmpty() ? std::nullopt : std::optional<QString>(trimmedPin);
    const QString accessToken = *token;
    QCoro::Task<ValidationPreview> scan = m_api->scanDiveValidation(accessToken, pin, code);
    std::function<void(ValidationPreview)> take = [this](ValidationPreview preview) {
        // An answer without an id counts as unknown even though the request succeeded, because
        // confirming or declining needs that id.
        if (!preview.id || preview.id->isEmpty()) {
            setErrorText(t("errScanUnknown"));
            return;
        }
        // Stored before recognised is emitted, as the opener's handler reads result() right then.
        m_result = preview.toDiveValidation();
        holdBusy();
        Q_EMIT recognised();
    };
    const bool checked = co_await act(std::move(scan), std::move(take));
    Q_UNUSED(checked);
}

void PasteValidationSheetState::submit() {
    runDetached(check(), "validation code check");
}

QCoro::Task<> showPasteValidationSheet(HttpPelarvindeApi *api, Session session, QString initialToken) {
    // A QPointer, because the navigator may be destroyed while the sheet is awaited; it is tested
    // again before the second sheet opens.
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    if (!navigator) co_return;
    auto *state = new PasteValidationSheetState(api, session, std::move(initialToken));
    // Taken as the service answered: the state goes with its route.
    auto recognised = std::make_shared<std::optional<DiveValidation>>();
    // The shared pointer keeps the copied validation alive after the state is gone.
    QObject::connect(state, &PasteValidationSheetState::recognised, state,
                     [state, recognised] { *recognised = state->result(); });
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("PasteValidationSheet");
    routeSpec.properties.insert(QStringLiteral("pasteState"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("paste-validation-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.92;
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // Ends here when the sheet was closed without a recognised code or the navigator is gone.
    if (!answer.toBool() || !*recognised || !navigator) co_return;
    const DiveValidation validation = **recognised;
    // The first sheet got its own copy of the session, so this one can be moved.
    const bool answered = co_await showConfirmValidationSheet(api, std::move(session), validation);
    Q_UNUSED(answered);
}
