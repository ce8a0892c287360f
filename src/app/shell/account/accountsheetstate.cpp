#include "shell/account/accountsheetstate.h"

#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "auth/login/mailcodes.h"
#include "auth/login/signinstep.h"
#include "features/dive_edit/aftersave/asksenddivestore.h"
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

// What a confirmation code came to: the address confirmed now, or before (`before`), as
// the account's own state tells; `email` is the address the account has then.
struct AddressConfirmed {
    bool before = false;
    std::optional<QString> email;
};

// The operation, then the sign-in methods it changed; they stay as they were when they do
// not load. `api` is the sheet's long-lived client, passed by reference.
template <typename T>
QCoro::Task<std::optional<AuthMethods>> withMethods(HttpPelarvindeApi &api, QString accessToken,
                                                    QCoro::Task<T> operation) {
    (void)co_await std::move(operation);
    try {
        co_return co_await api.authMethods(accessToken);
    } catch (...) {
        co_return std::nullopt;
    }
}

// A refused code may be one used before: the account's own state tells. While a new address
// awaits its code, only that address in place and confirmed tells so; the old one is
// confirmed all along. `api` as above.
QCoro::Task<AddressConfirmed> confirmEmailCode(HttpPelarvindeApi &api, QString code, QString accessToken,
                                               QString pendingEmail) {
    std::exception_ptr failure;
    bool refused = false;
    try {
        co_await api.verifyEmail(code);
        co_return AddressConfirmed{};
    } catch (const ApiException &e) {
        failure = std::current_exception();
        refused = e.statusCode == 400;
    }
    if (refused && !accessToken.isEmpty()) {
        EmailState state;
        try {
            state = co_await api.meEmailState(accessToken);
        } catch (...) {
            state.verified = false;
        }
        const bool pendingInPlace =
            pendingEmail.isEmpty() ||
            state.email.value_or(QString()).trimmed().compare(pendingEmail.trimmed(), Qt::CaseInsensitive) == 0;
        if (state.verified && pendingInPlace) co_return AddressConfirmed{true, state.email};
    }
    std::rethrow_exception(failure);
}

// The account is gone on the service: its unsent work can never be delivered. `api` as above.
QCoro::Task<> deleteAndForget(HttpPelarvindeApi &api, QString accessToken, std::optional<QString> emailCode,
                              std::optional<QString> mfaCode, QString password,
                              QPointer<OfflineEngine> engine) {
    co_await api.deleteAccount(accessToken, emailCode, mfaCode, password);
    if (!engine) co_return;
    try {
        co_await engine->store().clear();
    } catch (const std::exception &e) {
        qWarning() << "the deleted account's outbox could not be emptied:" << e.what();
    }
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
}

void AccountSheetState::startLoads() {
    runDetached(loadAll(), "loading the account sheet");
}

AccountSheetState::~AccountSheetState() {
    if (m_holdingExpiry && m_deps.holdSessionExpiry) m_deps.holdSessionExpiry(false);
}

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

QCoro::Task<bool> AccountSheetState::agreed(AccountConfirm question) {
    bool yes = false;
    std::function<void(bool)> done = [&yes](bool answer) { yes = answer; };
    QCoro::Task<bool> asking = ask(std::move(question));
    const bool asked = co_await act(std::move(asking), std::move(done));
    if (!asked) co_return false;
    co_return yes;
}

template <typename T>
QCoro::Task<bool> AccountSheetState::perform(QCoro::Task<T> operation,
                                             typename detail::LoadApply<T>::type done) {
    // The sheet tells its failures in its snack bars; the switches show the kept values.
    RunStyle style;
    style.failed = [this](const QString &text) {
        message(text);
        notify();
    };
    const bool performed = co_await act(std::move(operation), std::move(done), std::move(style));
    co_return performed;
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

template <typename T>
QCoro::Task<> AccountSheetState::quietLoad(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply) {
    // Each load applies its answer only while the sheet is open; a failure keeps the start
    // values and shows nothing.
    typename detail::LoadApply<T>::type applied = [this, apply = std::move(apply)](T value) {
        apply(std::move(value));
        notify();
        --m_loadsRunning;
    };
    RunStyle style;
    style.showsBusy = false;
    style.failed = [this](const QString &) { --m_loadsRunning; };
    (void)co_await act(std::move(task), std::move(applied), std::move(style));
}

QCoro::Task<> AccountSheetState::loadChallenge() {
    QCoro::Task<AuthChallenge> task = m_api.authChallenge();
    std::function<void(AuthChallenge)> apply = [this](AuthChallenge value) { m_challenge = value; };
    co_await quietLoad(std::move(task), std::move(apply));
}

QCoro::Task<> AccountSheetState::loadProfile(QString accessToken) {
    QCoro::Task<ProfileMe> task = m_api.getProfile(accessToken);
    std::function<void(ProfileMe)> apply = [this](ProfileMe value) { applyLoadedProfile(value); };
    co_await quietLoad(std::move(task), std::move(apply));
}

QCoro::Task<> AccountSheetState::loadAnalytics(QString accessToken) {
    QCoro::Task<std::optional<bool>> task = m_api.getProductAnalytics(accessToken);
    std::function<void(std::optional<bool>)> apply = [this](std::optional<bool> value) {
        m_productAnalytics = value.value_or(true);
    };
    co_await quietLoad(std::move(task), std::move(apply));
}

QCoro::Task<> AccountSheetState::loadMethods(QString accessToken) {
    QCoro::Task<AuthMethods> task = m_api.authMethods(accessToken);
    std::function<void(AuthMethods)> apply = [this](AuthMethods value) { m_methods = value; };
    co_await quietLoad(std::move(task), std::move(apply));
}

QCoro::Task<> AccountSheetState::loadLimits(QString accessToken) {
    QCoro::Task<std::optional<StorageQuota>> task = m_api.getMeLimits(accessToken);
    std::function<void(std::optional<StorageQuota>)> apply = [this](std::optional<StorageQuota> value) {
        if (value) m_storage = value;
    };
    co_await quietLoad(std::move(task), std::move(apply));
}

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
    std::function<void(ProfileMe)> done = [this](ProfileMe saved) {
        applyProfile(saved);
        message(t("snackProfileSaved"));
    };
    auto operation = m_api.patchProfile(accessToken, changes);
    co_await perform(std::move(operation), std::move(done));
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
    std::function<void(bool)> done = [this](bool yes) {
        m_profilePublic = yes;
        notify();
    };
    QCoro::Task<bool> asking = ask(std::move(question));
    (void)co_await act(std::move(asking), std::move(done));
}

void AccountSheetState::pickAvatar() {
    runDetached(pickAvatarTask(), "picking the profile photo");
}

QCoro::Task<> AccountSheetState::pickAvatarTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    std::optional<PickedImageFile> file;
    std::function<void(QList<PickedImageFile>)> picking = [&file](QList<PickedImageFile> files) {
        if (!files.isEmpty()) file = files.first();
    };
    QCoro::Task<QList<PickedImageFile>> picks = pickedAvatar();
    const bool picked = co_await act(std::move(picks), std::move(picking));
    if (!picked || !file) co_return;
    if (!m_profile) {
        ProfileMe made;
        made.firstName = m_session.firstName;
        made.lastName = m_session.lastName;
        made.displayName = m_session.displayName;
        made.avatarMediaId = m_session.avatarMediaId;
        made.profilePublic = m_session.profilePublic;
        m_profile = made;
    }
    m_profile = m_profile->copyWith(file->bytes);
    notify();
    const QByteArray bytes = file->bytes;
    std::function<void(ProfileMe)> done = [this, bytes](ProfileMe uploaded) {
        if (!uploaded.avatarBytes || uploaded.avatarBytes->isEmpty()) uploaded = uploaded.copyWith(bytes);
        applyProfile(uploaded);
    };
    auto operation = m_api.uploadAvatar(accessToken, file->bytes, file->contentType, file->name);
    co_await perform(std::move(operation), std::move(done));
}

QCoro::Task<QList<PickedImageFile>> AccountSheetState::pickedAvatar() {
    if (m_deps.pickAvatar) co_return co_await m_deps.pickAvatar();
    // A refused photo is told in the sheet, where the pick was made.
    PickImagesOptions options;
    QPointer<AccountSheetState> sheet(this);
    options.onNotice = [sheet](const MediaPickNotice &notice) {
        if (sheet) sheet->pickNotice(notice);
    };
    QPointer<QObject> context(this);
    co_return co_await pickAccountAvatar(context, std::move(options));
}

void AccountSheetState::removeAvatar() {
    runDetached(removeAvatarTask(), "removing the profile photo");
}

QCoro::Task<> AccountSheetState::removeAvatarTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    AccountConfirm question{QStringLiteral("account-avatar-remove-confirm"), t("dialogAvatarRemoveTitle"),
                            t("dialogAvatarRemoveBody"), t("avatarRemoveConfirm")};
    if (!co_await agreed(std::move(question))) co_return;
    std::function<void(ProfileMe)> done = [this](ProfileMe removed) { applyProfile(removed); };
    auto operation = m_api.removeAvatar(accessToken);
    co_await perform(std::move(operation), std::move(done));
}

void AccountSheetState::openHelp() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) return;
    const QString code = m_deps.language ? m_deps.language->resolvedCode() : QStringLiteral("nl");
    runDetached(openHelpTask(accessToken, code), "opening the help pages");
}

QCoro::Task<> AccountSheetState::openHelpTask(QString accessToken, QString languageCode) {
    QCoro::Task<> opening = openAuthenticatedHelp(accessToken, &m_api, languageCode);
    // The help words its own failures (the browser's, or the help's as a whole), in the
    // sheet's snack bars; the sheet stays usable meanwhile.
    RunStyle style;
    style.showsBusy = false;
    style.takesFailure = [this](const std::exception_ptr &failure) {
        message(helpFailureText(failure));
        return true;
    };
    style.failed = [](const QString &) {};
    std::function<void()> opened;
    (void)co_await act(std::move(opening), std::move(opened), std::move(style));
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
    std::function<void(EmailChange)> done = [this](EmailChange change) {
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
    };
    auto operation = m_api.changeEmail(accessToken, password, address);
    co_await perform(std::move(operation), std::move(done));
}

void AccountSheetState::resendVerify() {
    runDetached(resendVerifyTask(), "sending the verification code again");
}

QCoro::Task<> AccountSheetState::resendVerifyTask() {
    if (token().isEmpty() || busy()) co_return;
    std::function<void(std::optional<QString>)> done = [this](std::optional<QString>) {
        message(t("snackCodeSent"));
    };
    auto operation = m_api.resendVerification(m_email);
    co_await perform(std::move(operation), std::move(done));
}

void AccountSheetState::confirmVerify() {
    runDetached(confirmVerifyTask(), "confirming the e-mail address");
}

QCoro::Task<> AccountSheetState::confirmVerifyTask() {
    const QString code = normalizeEmailCode(m_emailCode);
    if (code.isEmpty() || busy()) co_return;
    std::function<void(AddressConfirmed)> done = [this](AddressConfirmed confirmed) {
        if (m_pendingEmail && !m_pendingEmail->isEmpty()) {
            m_email = m_pendingEmail;
            m_pendingEmail.reset();
        } else if (confirmed.email && !confirmed.email->isEmpty()) {
            m_email = confirmed.email;
        }
        Session::Changes changes;
        changes.email = m_email;
        changes.emailVerified = true;
        report(m_session.copyWith(changes));
        reloadGlobe();
        message(t(confirmed.before ? "emailAlreadyVerifiedLogin" : "snackEmailConfirmed"));
        m_emailVerified = true;
        notify();
    };
    auto operation = confirmEmailCode(m_api, code, token(), m_pendingEmail.value_or(QString()));
    co_await perform(std::move(operation), std::move(done));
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
    std::function<void(std::optional<AuthMethods>)> done = [this,
                                                            hadPassword](std::optional<AuthMethods> methods) {
        m_currentPassword.clear();
        m_newPassword.clear();
        m_confirmPassword.clear();
        Q_EMIT inputsChanged();
        message(t(hadPassword ? "snackPasswordChanged" : "snackPasswordSet"));
        applyMethods(methods);
    };
    auto operation =
        withMethods(m_api, accessToken, m_api.changePassword(accessToken, current, m_newPassword));
    co_await perform(std::move(operation), std::move(done));
}

void AccountSheetState::applyMethods(const std::optional<AuthMethods> &methods) {
    if (methods) m_methods = *methods;
    notify();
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
    std::function<void(std::optional<QString>)> done = [this](std::optional<QString>) {
        m_resetMode = true;
        notify();
        message(t("resetCodeSent"));
    };
    auto operation = m_api.requestPasswordReset(address);
    co_await perform(std::move(operation), std::move(done));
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
    if (!m_holdingExpiry && m_deps.holdSessionExpiry) {
        m_holdingExpiry = true;
        m_deps.holdSessionExpiry(true);
    }
    std::function<void(SignInStep)> done = [this](SignInStep step) { applyResetSignIn(step); };
    auto operation = resetPassword(m_api, code, address, m_newPassword, resetSecondFactor());
    co_await perform(std::move(operation), std::move(done));
}

QCoro::Task<> AccountSheetState::submitResetMfaTask() {
    if (busy()) co_return;
    const QString address = m_email.value_or(QString()).trimmed();
    std::function<void(SignInStep)> done = [this](SignInStep step) { applyResetSignIn(step); };
    auto operation = keptSignInStep(m_api.login(address, m_newPassword, resetSecondFactor()), false);
    co_await perform(std::move(operation), std::move(done));
}

std::optional<QString> AccountSheetState::resetSecondFactor() const {
    if (m_resetNeedsMfa && !m_resetMfaCode.trimmed().isEmpty()) return m_resetMfaCode.trimmed();
    return std::nullopt;
}

void AccountSheetState::applyResetSignIn(const SignInStep &step) {
    if (step.kind == SignInStep::SignedIn) {
        report(step.session);
        closeSheet(false);
        return;
    }
    if (step.kind == SignInStep::NeedsMfa) {
        m_resetNeedsMfa = true;
        notify();
        message(t("mfaEnterCode"));
        return;
    }
    // The password is reset; the sign-in with it is left to the login page.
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
    std::function<void(std::optional<AuthMethods>)> done = [this](std::optional<AuthMethods> methods) {
        applyMethods(methods);
    };
    auto operation = withMethods(m_api, accessToken, m_api.signInWithProvider(provider, accessToken));
    co_await perform(std::move(operation), std::move(done));
}

void AccountSheetState::unlinkIdentity(const QString &provider) {
    runDetached(unlinkIdentityTask(provider), "unlinking a sign-in provider");
}

QCoro::Task<> AccountSheetState::unlinkIdentityTask(QString provider) {
    const QString title = providerTitle(provider);
    AccountConfirm question{QStringLiteral("account-unlink-confirm"),
                            t("accountUnlinkConfirmTitle", {{QStringLiteral("provider"), title}}),
                            t("accountUnlinkConfirmBody", {{QStringLiteral("provider"), title}}),
                            t("unlink")};
    HttpPelarvindeApi *api = &m_api;
    std::function<QCoro::Task<>(QString)> removal = [api, provider](QString accessToken) {
        return api->unlinkOidc(accessToken, provider);
    };
    co_await removeSignInWay(std::move(question), std::move(removal));
}

void AccountSheetState::deletePasskey(const QString &passkeyId) {
    runDetached(deletePasskeyTask(passkeyId), "deleting a passkey");
}

QCoro::Task<> AccountSheetState::deletePasskeyTask(QString passkeyId) {
    QString name = QStringLiteral("Passkey");
    for (const PasskeyMethod &passkey : m_methods.passkeys)
        if (passkey.id == passkeyId) name = passkey.name;
    AccountConfirm question{QStringLiteral("account-passkey-delete-confirm"), t("accountPasskeyDeleteTitle"),
                            t("accountPasskeyDeleteBody", {{QStringLiteral("name"), name}}), t("delete")};
    HttpPelarvindeApi *api = &m_api;
    std::function<QCoro::Task<>(QString)> removal = [api, passkeyId](QString accessToken) {
        return api->deletePasskey(accessToken, passkeyId);
    };
    co_await removeSignInWay(std::move(question), std::move(removal));
}

QCoro::Task<> AccountSheetState::removeSignInWay(AccountConfirm question,
                                                 std::function<QCoro::Task<>(QString)> removal) {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    // The last way in stays: without it the account could not be signed in to again.
    if (signInWays() <= 1) {
        message(t("accountLastSignInMethod"));
        co_return;
    }
    if (!co_await agreed(std::move(question))) co_return;
    std::function<void(std::optional<AuthMethods>)> done = [this](std::optional<AuthMethods> methods) {
        applyMethods(methods);
    };
    QCoro::Task<> removing = removal(accessToken);
    auto operation = withMethods(m_api, accessToken, std::move(removing));
    co_await perform(std::move(operation), std::move(done));
}

void AccountSheetState::addPasskey() {
    runDetached(addPasskeyTask(), "adding a passkey");
}

QCoro::Task<> AccountSheetState::addPasskeyTask() {
    const QString accessToken = token();
    if (accessToken.isEmpty() || busy()) co_return;
    std::function<void(std::optional<AuthMethods>)> done = [this](std::optional<AuthMethods> methods) {
        applyMethods(methods);
        message(t("accountPasskeyAdded"));
    };
    auto operation = withMethods(m_api, accessToken, m_api.addPasskey(accessToken, t("thisPc")));
    co_await perform(std::move(operation), std::move(done));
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
    std::function<void(MfaSetup)> done = [this](MfaSetup setup) {
        m_mfaSetup = setup;
        m_mfaCode.clear();
        Q_EMIT inputsChanged();
        notify();
    };
    auto operation = m_api.setupMfa(accessToken);
    co_await perform(std::move(operation), std::move(done));
}

QCoro::Task<> AccountSheetState::confirmMfaTask() {
    const QString accessToken = token();
    const QString code = m_mfaCode.trimmed();
    if (accessToken.isEmpty() || code.isEmpty() || busy()) co_return;
    std::function<void(QStringList)> done = [this](QStringList codes) {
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
    };
    auto operation = m_api.confirmMfa(accessToken, code);
    co_await perform(std::move(operation), std::move(done));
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
    std::function<void()> done = [this] {
        Session::Changes changes;
        changes.mfaEnabled = false;
        report(m_session.copyWith(changes));
        m_mfaEnabled = false;
        m_recoveryCodes.clear();
        m_mfaCode.clear();
        Q_EMIT inputsChanged();
        message(t("snackMfaOff"));
        notify();
    };
    auto operation = m_api.disableMfa(accessToken, code, password);
    co_await perform(std::move(operation), std::move(done));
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
    QCoro::Task<ProfileMe> saving = m_api.patchProfile(accessToken, changes);
    std::function<void(ProfileMe)> done = [this](ProfileMe saved) {
        m_profile = saved;
        notify();
    };
    RunStyle style;
    style.showsBusy = false;
    style.failed = [this](const QString &) { message(t("accountNoticeLanguageFailed")); };
    (void)co_await act(std::move(saving), std::move(done), std::move(style));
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
    QCoro::Task<bool> saving = m_api.putProductAnalytics(accessToken, enabled);
    std::function<void(bool)> done = [this](bool answer) {
        m_productAnalytics = answer;
        m_savingAnalytics = false;
        notify();
    };
    RunStyle style;
    style.showsBusy = false;
    style.failed = [this, before](const QString &) {
        m_productAnalytics = before;
        message(t("productAnalyticsFailed"));
        m_savingAnalytics = false;
        notify();
    };
    (void)co_await act(std::move(saving), std::move(done), std::move(style));
}

void AccountSheetState::clearCache() {
    runDetached(clearCacheTask(), "clearing the local caches");
}

QCoro::Task<> AccountSheetState::clearCacheTask() {
    if (m_clearingCache) co_return;
    m_clearingCache = true;
    notify();
    QCoro::Task<> clearing = m_deps.clearCaches ? m_deps.clearCaches() : clearLocalMediaCaches();
    std::function<void()> done = [this] {
        m_clearingCache = false;
        notify();
        message(t("clearCacheDone"));
    };
    // A cache that could not be cleared is left for the next try, without a word.
    RunStyle style;
    style.showsBusy = false;
    style.failed = [this](const QString &) {
        m_clearingCache = false;
        notify();
    };
    (void)co_await act(std::move(clearing), std::move(done), std::move(style));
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
    QCoro::Task<QString> sending = m_api.requestDeleteCode(accessToken);
    std::function<void(QString)> done = [this](QString sentTo) {
        m_deleteCodeSentTo = sentTo.isEmpty() ? m_email.value_or(QString()) : sentTo;
        m_sendingDeleteCode = false;
        notify();
    };
    RunStyle style;
    style.showsBusy = false;
    style.failed = [this](const QString &text) {
        message(text);
        m_sendingDeleteCode = false;
        notify();
    };
    (void)co_await act(std::move(sending), std::move(done), std::move(style));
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
    std::function<void()> done = [this] { closeSheet(true); };
    auto operation = deleteAndForget(m_api, accessToken, emailCode, mfaCode, password, m_deps.engine);
    co_await perform(std::move(operation), std::move(done));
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
    state->startLoads();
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
    deps.holdSessionExpiry = [owner](bool held) {
        if (owner) owner->holdSessionExpiry(held);
    };
    deps.engine = &root.engine();
    deps.language = root.language();
    return deps;
}
