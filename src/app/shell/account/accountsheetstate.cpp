#include "shell/account/accountsheetstate.h"

#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "auth/login/mailcodes.h"
#include "features/dive_edit/asksenddivestore.h"
#include "l10n/uicopy.h"
#include "media/mediacaches.h"
#include "offline/offlineengine.h"
#include "offline/offlinestore.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "root/languagecontroller.h"
#include "root/pelarvindeappstate.h"
#include "shell/authenticatedhelp.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QColor>
#include <QRegularExpression>
#include <QVariantMap>
#include <vector>

using l10n::t;

namespace {

const QStringList &profileLanguages() {
    static const QStringList codes = {QStringLiteral("nl"), QStringLiteral("en"), QStringLiteral("de"),
                                      QStringLiteral("fr"), QStringLiteral("es")};
    return codes;
}

QString providerTitle(const QString &provider) {
    if (provider == QLatin1String("google")) return QStringLiteral("Google");
    if (provider == QLatin1String("microsoft")) return QStringLiteral("Microsoft");
    return provider;
}

bool validAccountEmail(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(text).hasMatch();
}

QCoro::Task<QList<PickedImageFile>> pickAccountAvatar(QPointer<QObject> context, PickImagesOptions options) {
    co_return co_await pickImages(std::move(context), std::move(options));
}

QCoro::Task<bool> askOnNavigator(AccountConfirm question) {
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("AccountConfirmDialog");
    routeSpec.properties.insert(QStringLiteral("key"), question.key);
    routeSpec.properties.insert(QStringLiteral("title"), question.title);
    routeSpec.properties.insert(QStringLiteral("message"), question.body);
    routeSpec.properties.insert(QStringLiteral("accept"), question.yesLabel);
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = question.key;
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    const QVariant answer = co_await showRoute(std::move(routeSpec));
    co_return answer.toBool();
}

} // namespace

AccountSheetState::AccountSheetState(AccountSheetDeps deps, QObject *parent)
    : ScreenState(parent)
    , m_deps(std::move(deps))
    , m_api(*m_deps.api)
    , m_session(m_deps.session)
    , m_messenger(new SnackBars(this)) {
    m_methods.password = true;
    m_mfaEnabled = m_session.mfaEnabled;
    m_email = m_session.email;
    m_emailVerified = m_session.emailVerified;
    m_profilePublic = m_session.profilePublic;
    m_storage = m_session.storage;
    m_firstName = m_session.firstName.value_or(QString());
    m_lastName = m_session.lastName.value_or(QString());
    m_askSendAfterSave = AskSendDiveStore(m_session.userId).load();
    runDetached(loadAll(), "loading the account sheet");
}

AccountSheetState::~AccountSheetState() = default;

QString AccountSheetState::token() const {
    return m_session.accessToken.value_or(QString());
}

bool AccountSheetState::hasToken() const {
    return !token().isEmpty();
}

void AccountSheetState::setInput(QString &field, const QString &value) {
    if (field == value) return;
    field = value;
    Q_EMIT inputsChanged();
}

void AccountSheetState::message(const QString &text) {
    m_messages << text;
    m_messenger->show(text);
}

void AccountSheetState::pickNotice(const MediaPickNotice &notice) {
    m_messages << notice.message;
    m_messenger->showFor(notice.message, SnackBars::plainMs, notice.key);
}

void AccountSheetState::messageFailure(const std::exception_ptr &error) {
    message(describeFailure(error));
}

void AccountSheetState::report(const Session &session) {
    m_session = session;
    if (m_deps.onSession) m_deps.onSession(session);
}

void AccountSheetState::reloadGlobe() {
    if (m_deps.requestGlobeReload) m_deps.requestGlobeReload();
}

void AccountSheetState::closeSheet(bool signOut) {
    const auto onSignOut = m_deps.onSignOut;
    close();
    Q_EMIT closeRequested();
    if (signOut && onSignOut) onSignOut();
}

void AccountSheetState::dismiss() {
    closeSheet(false);
}

QCoro::Task<bool> AccountSheetState::ask(AccountConfirm question) {
    if (m_deps.confirm) co_return co_await m_deps.confirm(std::move(question));
    co_return co_await askOnNavigator(std::move(question));
}

// Loading

QCoro::Task<> AccountSheetState::loadAll() {
    const QString accessToken = token();
    std::vector<QCoro::Task<>> loads;
    loads.push_back(loadChallenge());
    if (!accessToken.isEmpty()) {
        loads.push_back(loadProfile(accessToken));
        loads.push_back(loadAnalytics(accessToken));
        loads.push_back(loadMethods(accessToken));
        loads.push_back(loadLimits(accessToken));
    }
    m_loadsRunning = int(loads.size());
    notify();
    for (auto &load : loads)
        co_await std::move(load);
}

// Each load applies its answer only while the sheet is open; a failure keeps the start
// values and shows nothing.
#define PELAR_ACCOUNT_LOAD(call, apply)                                                                      \
    const Ticket ticket = beginAction();                                                                     \
    QPointer<AccountSheetState> self(this);                                                                  \
    try {                                                                                                    \
        auto value = co_await call;                                                                          \
        if (ticket) {                                                                                        \
            apply;                                                                                           \
            notify();                                                                                        \
        }                                                                                                    \
    } catch (...) {                                                                                          \
    }                                                                                                        \
    if (self) --m_loadsRunning;

QCoro::Task<> AccountSheetState::loadChallenge(){
    PELAR_ACCOUNT_LOAD(m_api.authChallenge(), m_challenge = value)}

QCoro::Task<> AccountSheetState::loadProfile(QString accessToken){
    PELAR_ACCOUNT_LOAD(m_api.getProfile(accessToken), applyLoadedProfile(value))}

QCoro::Task<> AccountSheetState::loadAnalytics(QString accessToken){
    PELAR_ACCOUNT_LOAD(m_api.getProductAnalytics(accessToken), m_productAnalytics = value.value_or(true))}

QCoro::Task<> AccountSheetState::loadMethods(QString accessToken){
    PELAR_ACCOUNT_LOAD(m_api.authMethods(accessToken), m_methods = value)}

QCoro::Task<> AccountSheetState::loadLimits(QString accessToken) {
    PELAR_ACCOUNT_LOAD(m_api.getMeLimits(accessToken), if (value) m_storage = value)
}
#undef PELAR_ACCOUNT_LOAD

void AccountSheetState::applyLoadedProfile(const ProfileMe &profile) {
    m_profile = profile;
    if (profile.firstName) m_firstName = *profile.firstName;
    if (profile.lastName) m_lastName = *profile.lastName;
    m_profilePublic = profile.profilePublic;
    Q_EMIT inputsChanged();
}

void AccountSheetState::applyProfile(const ProfileMe &profile) {
    applyLoadedProfile(profile);
    report(m_session.withProfile(profile));
    reloadGlobe();
    notify();
}

// Profile and photo

bool AccountSheetState::hasAvatar() const {
    const auto has = [](const std::optional<QString> &id, const std::optional<QByteArray> &bytes) {
        return (id && !id->isEmpty()) || (bytes && !bytes->isEmpty());
    };
    if (m_profile) return has(m_profile->avatarMediaId, m_profile->avatarBytes);
    return has(m_session.avatarMediaId, m_session.avatarBytes);
}

QByteArray AccountSheetState::avatarBytes() const {
    const std::optional<QByteArray> &bytes = m_profile ? m_profile->avatarBytes : m_session.avatarBytes;
    return bytes.value_or(QByteArray());
}

QString AccountSheetState::avatarName() const {
    QStringList parts;
    for (const QString &part : {m_firstName.trimmed(), m_lastName.trimmed()})
        if (!part.isEmpty()) parts << part;
    return parts.join(QLatin1Char(' '));
}

void AccountSheetState::saveProfile() {
    runDetached(saveProfileTask(), "saving the profile");
}

QCoro::Task<> AccountSheetState::saveProfileTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    const QString first = m_firstName.trimmed();
    if (first.isEmpty()) {
        message(t("snackEnterFirstName"));
        co_return;
    }
    ProfileChanges changes;
    changes.firstName = first;
    changes.lastName = m_lastName.trimmed();
    changes.profilePublic = m_profilePublic;
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        const ProfileMe saved = co_await m_api.patchProfile(accessToken, changes);
        if (!ticket) co_return;
        applyProfile(saved);
        message(t("snackProfileSaved"));
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

void AccountSheetState::togglePublic(bool on) {
    runDetached(togglePublicTask(on), "switching the public profile");
}

QCoro::Task<> AccountSheetState::togglePublicTask(bool on) {
    if (!on) {
        m_profilePublic = false;
        notify();
        co_return;
    }
    AccountConfirm question{QStringLiteral("profile-public-confirm"), t("dialogPublicTitle"),
                            t("dialogPublicBody"), t("allow")};
    const Ticket ticket = beginAction();
    const bool yes = co_await ask(std::move(question));
    if (!ticket) co_return;
    m_profilePublic = yes;
    notify();
}

void AccountSheetState::pickAvatar() {
    runDetached(pickAvatarTask(), "picking the profile photo");
}

QCoro::Task<> AccountSheetState::pickAvatarTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    setBusy(true);
    const Ticket ticket = beginAction();
    QList<PickedImageFile> picked;
    if (m_deps.pickAvatar)
        picked = co_await m_deps.pickAvatar();
    else {
        // A refused photo is told in the sheet, where the pick was made.
        PickImagesOptions options;
        QPointer<AccountSheetState> sheet(this);
        options.onNotice = [sheet](const MediaPickNotice &notice) {
            if (sheet) sheet->pickNotice(notice);
        };
        QPointer<QObject> context(this);
        picked = co_await pickAccountAvatar(context, std::move(options));
    }
    if (!ticket) co_return;
    if (picked.isEmpty()) {
        setBusy(false);
        co_return;
    }
    const PickedImageFile file = picked.first();
    if (!m_profile) {
        ProfileMe made;
        made.firstName = m_session.firstName;
        made.lastName = m_session.lastName;
        made.displayName = m_session.displayName;
        made.avatarMediaId = m_session.avatarMediaId;
        made.profilePublic = m_session.profilePublic;
        m_profile = made;
    }
    m_profile = m_profile->copyWith(file.bytes);
    notify();
    try {
        ProfileMe uploaded =
            co_await m_api.uploadAvatar(accessToken, file.bytes, file.contentType, file.name);
        if (!ticket) co_return;
        if (!uploaded.avatarBytes || uploaded.avatarBytes->isEmpty())
            uploaded = uploaded.copyWith(file.bytes);
        applyProfile(uploaded);
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

void AccountSheetState::removeAvatar() {
    runDetached(removeAvatarTask(), "removing the profile photo");
}

QCoro::Task<> AccountSheetState::removeAvatarTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    const Ticket ticket = beginAction();
    AccountConfirm question{QStringLiteral("account-avatar-remove-confirm"), t("dialogAvatarRemoveTitle"),
                            t("dialogAvatarRemoveBody"), t("avatarRemoveConfirm")};
    const bool yes = co_await ask(std::move(question));
    if (!ticket || !yes || busy()) co_return;
    setBusy(true);
    try {
        const ProfileMe removed = co_await m_api.removeAvatar(accessToken);
        if (!ticket) co_return;
        applyProfile(removed);
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

void AccountSheetState::openHelp() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) return;
    const QString code = m_deps.language ? m_deps.language->resolvedCode() : QStringLiteral("nl");
    runDetached(openHelpTask(accessToken, code), "opening the help pages");
}

QCoro::Task<> AccountSheetState::openHelpTask(QString accessToken, QString languageCode) {
    const Ticket ticket = beginAction();
    std::exception_ptr failure;
    try {
        co_await openAuthenticatedHelp(accessToken, &m_api, languageCode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ticket) message(helpFailureText(failure));
}

void AccountSheetState::openMilestones() {
    if (m_deps.openMilestones) m_deps.openMilestones();
}

void AccountSheetState::openIntentWizard() {
    if (m_deps.openIntentWizard) m_deps.openIntentWizard();
}

void AccountSheetState::signOut() {
    closeSheet(true);
}

// E-mail, verification, password and reset

void AccountSheetState::changeEmail() {
    runDetached(changeEmailTask(), "changing the e-mail address");
}

QCoro::Task<> AccountSheetState::changeEmailTask() {
    const QString accessToken = token();
    if (busy() || accessToken.isEmpty()) co_return;
    const QString address = m_newEmail.trimmed();
    if (!validAccountEmail(address)) {
        message(t("snackEnterValidEmail"));
        co_return;
    }
    if (address.compare(m_email.value_or(QString()), Qt::CaseInsensitive) == 0) {
        message(t("snackEmailUnchanged"));
        co_return;
    }
    if (hasPassword() && m_emailPassword.isEmpty()) {
        message(t("snackConfirmWithPassword"));
        co_return;
    }
    const QString password = hasPassword() ? m_emailPassword : QString();
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        const EmailChange change = co_await m_api.changeEmail(accessToken, password, address);
        if (!ticket) co_return;
        m_email = change.email;
        m_emailVerified = change.emailVerified;
        m_pendingEmail =
            change.pendingEmail.isEmpty() ? std::nullopt : std::optional<QString>(change.pendingEmail);
        Session::Changes changes;
        changes.email = change.email;
        changes.emailVerified = change.emailVerified;
        report(m_session.copyWith(changes));
        m_newEmail.clear();
        m_emailPassword.clear();
        Q_EMIT inputsChanged();
        notify();
        message(t("snackCodeSentTo",
                  {{QStringLiteral("email"), m_pendingEmail.value_or(t("newEmailFallback"))}}));
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

void AccountSheetState::resendVerify() {
    runDetached(resendVerifyTask(), "sending the verification code again");
}

QCoro::Task<> AccountSheetState::resendVerifyTask() {
    if (token().isEmpty() || busy()) co_return;
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        (void)co_await m_api.resendVerification(m_email);
        if (!ticket) co_return;
        message(t("snackCodeSent"));
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

void AccountSheetState::confirmVerify() {
    runDetached(confirmVerifyTask(), "confirming the e-mail address");
}

QCoro::Task<> AccountSheetState::confirmVerifyTask() {
    const QString code = normalizeEmailCode(m_emailCode);
    if (code.isEmpty() || busy()) co_return;
    setBusy(true);
    const Ticket ticket = beginAction();
    std::exception_ptr failure;
    bool badRequest = false;
    try {
        co_await m_api.verifyEmail(code);
    } catch (const ApiException &e) {
        failure = std::current_exception();
        badRequest = e.statusCode == 400;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket) co_return;
    const auto markVerified = [this](const char *messageKey) {
        Session::Changes changes;
        changes.email = m_email;
        changes.emailVerified = true;
        report(m_session.copyWith(changes));
        reloadGlobe();
        message(t(messageKey));
        m_emailVerified = true;
        notify();
    };
    if (!failure) {
        if (m_pendingEmail && !m_pendingEmail->isEmpty()) {
            m_email = m_pendingEmail;
            m_pendingEmail.reset();
        }
        markVerified("snackEmailConfirmed");
        setBusy(false);
        co_return;
    }
    const QString accessToken = token();
    if (badRequest && !accessToken.isEmpty()) {
        EmailState state;
        try {
            state = co_await m_api.meEmailState(accessToken);
        } catch (...) {
            state.verified = false;
        }
        if (!ticket) co_return;
        if (state.verified) {
            if (m_pendingEmail && !m_pendingEmail->isEmpty()) {
                m_email = m_pendingEmail;
                m_pendingEmail.reset();
            } else if (state.email && !state.email->isEmpty()) {
                m_email = state.email;
            }
            markVerified("emailAlreadyVerifiedLogin");
            setBusy(false);
            co_return;
        }
    }
    messageFailure(failure);
    setBusy(false);
}

void AccountSheetState::passwordAction() {
    if (m_resetNeedsMfa)
        runDetached(submitResetMfaTask(), "signing in after the reset");
    else if (m_resetMode)
        runDetached(confirmResetPasswordTask(), "resetting the password");
    else
        runDetached(changePasswordTask(), "changing the password");
}

QCoro::Task<> AccountSheetState::changePasswordTask() {
    const QString accessToken = token();
    if (busy() || accessToken.isEmpty()) co_return;
    if (m_newPassword != m_confirmPassword) {
        message(t("snackPasswordsMismatch"));
        co_return;
    }
    const bool hadPassword = hasPassword();
    const QString current = hadPassword && !m_resetMode ? m_currentPassword : QString();
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        co_await m_api.changePassword(accessToken, current, m_newPassword);
        if (!ticket) co_return;
        m_currentPassword.clear();
        m_newPassword.clear();
        m_confirmPassword.clear();
        Q_EMIT inputsChanged();
        message(t(hadPassword ? "snackPasswordChanged" : "snackPasswordSet"));
        co_await reloadMethods();
        if (!ticket) co_return;
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

QCoro::Task<> AccountSheetState::reloadMethods() {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    const Ticket ticket = beginAction();
    try {
        const AuthMethods loaded = co_await m_api.authMethods(accessToken);
        if (!ticket) co_return;
        m_methods = loaded;
        notify();
    } catch (...) {
    }
}

void AccountSheetState::requestPasswordReset() {
    runDetached(requestPasswordResetTask(), "requesting a password reset");
}

QCoro::Task<> AccountSheetState::requestPasswordResetTask() {
    if (busy()) co_return;
    const QString address = m_email.value_or(QString()).trimmed();
    if (address.isEmpty()) {
        message(t("enterEmailFirst"));
        co_return;
    }
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        (void)co_await m_api.requestPasswordReset(address);
        if (!ticket) co_return;
        m_resetMode = true;
        notify();
        message(t("resetCodeSent"));
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

QCoro::Task<> AccountSheetState::confirmResetPasswordTask() {
    if (busy()) co_return;
    if (m_newPassword != m_confirmPassword) {
        message(t("snackPasswordsMismatch"));
        co_return;
    }
    const QString code = normalizeEmailCode(m_resetCode);
    if (code.isEmpty()) {
        message(t("enterResetCode"));
        co_return;
    }
    const QString address = m_email.value_or(QString()).trimmed();
    setBusy(true);
    const Ticket ticket = beginAction();
    std::exception_ptr failure;
    try {
        co_await m_api.confirmPasswordReset(m_newPassword, code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket) co_return;
    if (failure) {
        messageFailure(failure);
    } else {
        co_await loginAfterReset(address);
        if (!ticket) co_return;
    }
    setBusy(false);
}

QCoro::Task<> AccountSheetState::submitResetMfaTask() {
    if (busy()) co_return;
    setBusy(true);
    const Ticket ticket = beginAction();
    co_await loginAfterReset(m_email.value_or(QString()).trimmed());
    if (!ticket) co_return;
    setBusy(false);
}

QCoro::Task<> AccountSheetState::loginAfterReset(QString address) {
    const Ticket ticket = beginAction();
    std::optional<QString> mfa;
    if (m_resetNeedsMfa && !m_resetMfaCode.trimmed().isEmpty()) mfa = m_resetMfaCode.trimmed();
    std::exception_ptr failure;
    bool needsMfa = false;
    std::optional<Session> fresh;
    try {
        fresh = co_await m_api.login(address, m_newPassword, mfa);
    } catch (const MfaRequiredException &) {
        needsMfa = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket) co_return;
    if (fresh) {
        report(*fresh);
        closeSheet(false);
        co_return;
    }
    if (needsMfa) {
        m_resetNeedsMfa = true;
        notify();
        message(t("mfaEnterCode"));
        co_return;
    }
    const QString text = t("snackPasswordReset");
    if (m_deps.outerMessenger)
        m_deps.outerMessenger->show(text);
    else
        message(text);
    closeSheet(true);
}

// Sign-in methods

QVariantList AccountSheetState::identities() const {
    QVariantList rows;
    for (const AuthMethodIdentity &identity : m_methods.identities)
        rows.append(QVariantMap{{QStringLiteral("provider"), identity.provider},
                                {QStringLiteral("title"), providerTitle(identity.provider)}});
    return rows;
}

QVariantList AccountSheetState::passkeys() const {
    QVariantList rows;
    for (const PasskeyMethod &passkey : m_methods.passkeys)
        rows.append(QVariantMap{{QStringLiteral("id"), passkey.id}, {QStringLiteral("name"), passkey.name}});
    return rows;
}

int AccountSheetState::signInWays() const {
    return (m_methods.password ? 1 : 0) + int(m_methods.identities.size()) + int(m_methods.passkeys.size());
}

void AccountSheetState::linkProvider(const QString &provider) {
    runDetached(linkProviderTask(provider), "linking a sign-in provider");
}

QCoro::Task<> AccountSheetState::linkProviderTask(QString provider) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        (void)co_await m_api.signInWithProvider(provider, accessToken);
        if (!ticket) co_return;
        co_await reloadMethods();
        if (!ticket) co_return;
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

void AccountSheetState::unlinkIdentity(const QString &provider) {
    runDetached(unlinkIdentityTask(provider), "unlinking a sign-in provider");
}

QCoro::Task<> AccountSheetState::unlinkIdentityTask(QString provider) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    if (signInWays() <= 1) {
        message(t("accountLastSignInMethod"));
        co_return;
    }
    const Ticket ticket = beginAction();
    const QString title = providerTitle(provider);
    AccountConfirm question{QStringLiteral("account-unlink-confirm"),
                            t("accountUnlinkConfirmTitle", {{QStringLiteral("provider"), title}}),
                            t("accountUnlinkConfirmBody", {{QStringLiteral("provider"), title}}),
                            t("unlink")};
    const bool yes = co_await ask(std::move(question));
    if (!ticket || !yes || busy()) co_return;
    setBusy(true);
    try {
        co_await m_api.unlinkOidc(accessToken, provider);
        if (!ticket) co_return;
        co_await reloadMethods();
        if (!ticket) co_return;
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

void AccountSheetState::deletePasskey(const QString &passkeyId) {
    runDetached(deletePasskeyTask(passkeyId), "deleting a passkey");
}

QCoro::Task<> AccountSheetState::deletePasskeyTask(QString passkeyId) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    if (signInWays() <= 1) {
        message(t("accountLastSignInMethod"));
        co_return;
    }
    QString name = QStringLiteral("Passkey");
    for (const PasskeyMethod &passkey : m_methods.passkeys)
        if (passkey.id == passkeyId) name = passkey.name;
    const Ticket ticket = beginAction();
    AccountConfirm question{QStringLiteral("account-passkey-delete-confirm"), t("accountPasskeyDeleteTitle"),
                            t("accountPasskeyDeleteBody", {{QStringLiteral("name"), name}}), t("delete")};
    const bool yes = co_await ask(std::move(question));
    if (!ticket || !yes || busy()) co_return;
    setBusy(true);
    try {
        co_await m_api.deletePasskey(accessToken, passkeyId);
        if (!ticket) co_return;
        co_await reloadMethods();
        if (!ticket) co_return;
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

void AccountSheetState::addPasskey() {
    runDetached(addPasskeyTask(), "adding a passkey");
}

QCoro::Task<> AccountSheetState::addPasskeyTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        co_await m_api.addPasskey(accessToken, t("thisPc"));
        if (!ticket) co_return;
        co_await reloadMethods();
        if (!ticket) co_return;
        message(t("accountPasskeyAdded"));
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

// Two-factor sign-in

void AccountSheetState::setMfa(bool on) {
    if (on)
        runDetached(startMfaTask(), "starting two-factor sign-in");
    else
        runDetached(disableMfaTask(), "turning two-factor sign-in off");
}

void AccountSheetState::confirmMfa() {
    runDetached(confirmMfaTask(), "confirming two-factor sign-in");
}

QCoro::Task<> AccountSheetState::startMfaTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        const MfaSetup setup = co_await m_api.setupMfa(accessToken);
        if (!ticket) co_return;
        m_mfaSetup = setup;
        m_mfaCode.clear();
        Q_EMIT inputsChanged();
        notify();
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

QCoro::Task<> AccountSheetState::confirmMfaTask() {
    const QString accessToken = token();
    const QString code = m_mfaCode.trimmed();
    if (accessToken.isEmpty() || code.isEmpty() || busy()) co_return;
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        const QStringList codes = co_await m_api.confirmMfa(accessToken, code);
        if (!ticket) co_return;
        Session::Changes changes;
        changes.mfaEnabled = true;
        report(m_session.copyWith(changes));
        m_mfaEnabled = true;
        m_mfaSetup.reset();
        m_recoveryCodes = codes;
        m_mfaCode.clear();
        Q_EMIT inputsChanged();
        notify();
        message(t("snackMfaOn"));
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    setBusy(false);
}

QCoro::Task<> AccountSheetState::disableMfaTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    const QString code = m_mfaCode.trimmed();
    // An account without a password has none to give; the code alone is asked for.
    const QString password = hasPassword() ? m_currentPassword : QString();
    if (code.isEmpty() || (hasPassword() && password.isEmpty())) {
        message(t("snackMfaOffNeed"));
        notify(); // the switch shows the confirmed value again
        co_return;
    }
    setBusy(true);
    const Ticket ticket = beginAction();
    try {
        co_await m_api.disableMfa(accessToken, code, password);
        if (!ticket) co_return;
        Session::Changes changes;
        changes.mfaEnabled = false;
        report(m_session.copyWith(changes));
        m_mfaEnabled = false;
        m_recoveryCodes.clear();
        m_mfaCode.clear();
        Q_EMIT inputsChanged();
        message(t("snackMfaOff"));
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    notify();
    setBusy(false);
}

// Language, preferences, privacy, storage

void AccountSheetState::saveAccountLanguage(const QString &code) {
    runDetached(saveAccountLanguageTask(code), "saving the account language");
}

QCoro::Task<> AccountSheetState::saveAccountLanguageTask(QString code) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    QString language = code;
    if (code == QLatin1String("system"))
        language = m_deps.language ? m_deps.language->resolvedCode() : QString();
    if (!profileLanguages().contains(language)) co_return;
    if (m_profile && m_profile->locale == language) co_return;
    ProfileChanges changes;
    changes.locale = language;
    const Ticket ticket = beginAction();
    try {
        const ProfileMe saved = co_await m_api.patchProfile(accessToken, changes);
        if (!ticket) co_return;
        m_profile = saved;
        notify();
    } catch (...) {
        if (!ticket) co_return;
        message(t("accountNoticeLanguageFailed"));
    }
}

void AccountSheetState::setAskSendAfterSave(bool ask) {
    if (busy()) return;
    AskSendDiveStore(m_session.userId).save(ask);
    m_askSendAfterSave = ask;
    notify();
}

bool AccountSheetState::analyticsEnabled() const {
    return hasToken() && !m_savingAnalytics && m_productAnalytics.has_value();
}

void AccountSheetState::setProductAnalytics(bool enabled) {
    runDetached(setProductAnalyticsTask(enabled), "saving the analytics choice");
}

QCoro::Task<> AccountSheetState::setProductAnalyticsTask(bool enabled) {
    const QString accessToken = token();
    if (accessToken.isEmpty()) co_return;
    const std::optional<bool> before = m_productAnalytics;
    m_productAnalytics = enabled;
    m_savingAnalytics = true;
    notify();
    const Ticket ticket = beginAction();
    try {
        const bool answer = co_await m_api.putProductAnalytics(accessToken, enabled);
        if (!ticket) co_return;
        m_productAnalytics = answer;
    } catch (...) {
        if (!ticket) co_return;
        m_productAnalytics = before;
        message(t("productAnalyticsFailed"));
    }
    m_savingAnalytics = false;
    notify();
}

void AccountSheetState::clearCache() {
    runDetached(clearCacheTask(), "clearing the local caches");
}

QCoro::Task<> AccountSheetState::clearCacheTask() {
    if (m_clearingCache) co_return;
    m_clearingCache = true;
    notify();
    const Ticket ticket = beginAction();
    bool ok = true;
    try {
        if (m_deps.clearCaches)
            co_await m_deps.clearCaches();
        else
            co_await clearLocalMediaCaches();
    } catch (...) {
        ok = false;
    }
    if (!ticket) co_return;
    m_clearingCache = false;
    notify();
    if (ok) message(t("clearCacheDone"));
}

QString AccountSheetState::storageUsage() const {
    if (!m_storage) return QString();
    const QString used = formatStorageBytes(m_storage->usedBytes);
    if (m_storage->limitBytes)
        return t("storageUsedOf", {{QStringLiteral("used"), used},
                                   {QStringLiteral("limit"), formatStorageBytes(*m_storage->limitBytes)}});
    return t("storageUsedUnlimited", {{QStringLiteral("used"), used}});
}

double AccountSheetState::storageFraction() const {
    return m_storage ? m_storage->fraction().value_or(0.0) : 0.0;
}

bool AccountSheetState::storageWarn() const {
    return m_storage && (m_storage->warn || storageFraction() >= 0.8);
}

QString AccountSheetState::storageBreakdown() const {
    if (!m_storage || (m_storage->mediaBytes <= 0 && m_storage->dbBytes <= 0)) return QString();
    return t("storageBreakdown", {{QStringLiteral("media"), formatStorageBytes(m_storage->mediaBytes)},
                                  {QStringLiteral("db"), formatStorageBytes(m_storage->dbBytes)}});
}

// Deletion

void AccountSheetState::sendDeleteCode() {
    runDetached(sendDeleteCodeTask(), "requesting a deletion code");
}

QCoro::Task<> AccountSheetState::sendDeleteCodeTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || m_sendingDeleteCode || busy()) co_return;
    m_sendingDeleteCode = true;
    notify();
    const Ticket ticket = beginAction();
    try {
        const QString sentTo = co_await m_api.requestDeleteCode(accessToken);
        if (!ticket) co_return;
        m_deleteCodeSentTo = sentTo.isEmpty() ? m_email.value_or(QString()) : sentTo;
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
    }
    m_sendingDeleteCode = false;
    notify();
}

void AccountSheetState::deleteAccount() {
    runDetached(deleteAccountTask(), "deleting the account");
}

QCoro::Task<> AccountSheetState::deleteAccountTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    if (m_deleteConfirm.trimmed().toUpper() != QLatin1String("DELETE")) {
        message(t("snackTypeDelete"));
        co_return;
    }
    const bool withPassword = hasPassword();
    if (!withPassword && m_deleteCode.trimmed().isEmpty()) {
        message(t("errDeleteCodeRequired"));
        co_return;
    }
    std::optional<QString> emailCode;
    if (!withPassword) emailCode = m_deleteCode.trimmed();
    std::optional<QString> mfaCode;
    if (m_mfaEnabled) mfaCode = m_mfaCode.trimmed();
    const QString password = withPassword ? m_deletePassword : QString();
    setBusy(true);
    const Ticket ticket = beginAction();
    QPointer<OfflineEngine> engine = m_deps.engine;
    try {
        co_await m_api.deleteAccount(accessToken, emailCode, mfaCode, password);
    } catch (...) {
        if (!ticket) co_return;
        messageFailure(std::current_exception());
        setBusy(false);
        co_return;
    }
    // The account is gone on the service: its unsent work can never be delivered.
    if (engine) {
        try {
            co_await engine->store().clear();
        } catch (const std::exception &e) {
            qWarning() << "the deleted account's outbox could not be emptied:" << e.what();
        }
    }
    if (!ticket) co_return;
    closeSheet(true);
}

// Opening

QCoro::Task<> showAccountSheet(AppNavigator &navigator, AccountSheetDeps deps) {
    if (!deps.outerMessenger) deps.outerMessenger = navigator.snackBars();
    auto *state = new AccountSheetState(std::move(deps));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("AccountSheet");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("account-sheet");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.barrierDismissible = true;
    routeSpec.look.maxWidth = 720;
    routeSpec.ownedState = state;
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.92;
    QPointer<AccountSheetState> watched(state);
    (void)co_await navigator.show(std::move(routeSpec));
    if (watched) watched->close();
}

AccountSheetDeps accountSheetDepsOf(PelarvindeAppState &root) {
    AccountSheetDeps deps;
    deps.api = &root.api();
    deps.session = root.session();
    QPointer<PelarvindeAppState> owner(&root);
    deps.onSession = [owner](Session session) {
        if (owner) owner->onSessionChangedByShell(std::move(session));
    };
    deps.onSignOut = [owner] {
        if (owner) owner->signOut();
    };
    deps.engine = &root.engine();
    deps.language = root.language();
    return deps;
}
