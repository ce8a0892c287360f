#pragma once

#include "api/records/authrecords.h"
#include "api/records/session.h"
#include "auth/login/signinstep.h"
#include "media/mediapick.h"
#include "root/screenstate.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppNavigator;
class HttpPelarvindeApi;
class LanguageController;
class OfflineEngine;
class PelarvindeAppState;
class SnackBars;

// A yes/no question before a destructive step: the dialog's control key (its buttons'
// keys are derived from it), title and body, already in the user's language.
struct AccountConfirm {
    QString key;
    QString title;
    QString body;
    QString yesLabel;
};

// What the account sheet is opened with. Only `api` is required; the hooks left empty
// take their application defaults (the file dialog, the cache clearing, the dialogs of
// the current navigator) or hide what needs them (milestones, intent wizard).
struct AccountSheetDeps {
    HttpPelarvindeApi *api = nullptr;
    Session session;
    std::function<void(Session)> onSession;
    std::function<void()> onSignOut;
    // The opener's snack bars: the one message shown after the sheet closed itself.
    QPointer<SnackBars> outerMessenger;
    // The unsent work of the account is dropped from it once a deletion is confirmed.
    QPointer<OfflineEngine> engine;
    // Resolves "system" to a language code for the profile and the help pages.
    QPointer<LanguageController> language;
    // Held from a password reset until the sheet goes: the reset ends the session that the
    // sign-in after it replaces.
    std::function<void(bool)> holdSessionExpiry;
    std::function<void()> requestGlobeReload;
    std::function<void()> openMilestones;
    std::function<void()> openIntentWizard;
    std::function<QCoro::Task<QList<PickedImageFile>>()> pickAvatar;
    std::function<QCoro::Task<>()> clearCaches;
    std::function<QCoro::Task<bool>(AccountConfirm)> confirm;
};

// The state of the account sheet: the account's profile, address, password, sign-in
// methods, two-factor sign-in, settings and deletion. `busy` (from the base) serialises
// the account operations; the cache clearing, the analytics switch and the deletion code
// have flags of their own. Every changed session is reported through `onSession`, built
// on the last one reported. Messages go to the sheet's own snack bars.
class AccountSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by showAccountSheet")
    Q_MOC_INCLUDE("widgets/feedback/snackbars.h")

    Q_PROPERTY(SnackBars *messenger READ messenger CONSTANT)

    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY inputsChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY inputsChanged)
    Q_PROPERTY(QString emailCode READ emailCode WRITE setEmailCode NOTIFY inputsChanged)
    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY inputsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY inputsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY inputsChanged)
    Q_PROPERTY(QString newEmail READ newEmail WRITE setNewEmail NOTIFY inputsChanged)
    Q_PROPERTY(QString emailPassword READ emailPassword WRITE setEmailPassword NOTIFY inputsChanged)
    Q_PROPERTY(QString resetCode READ resetCode WRITE setResetCode NOTIFY inputsChanged)
    Q_PROPERTY(QString resetMfaCode READ resetMfaCode WRITE setResetMfaCode NOTIFY inputsChanged)
    Q_PROPERTY(QString mfaCode READ mfaCode WRITE setMfaCode NOTIFY inputsChanged)
    Q_PROPERTY(QString deletePassword READ deletePassword WRITE setDeletePassword NOTIFY inputsChanged)
    Q_PROPERTY(QString deleteConfirm READ deleteConfirm WRITE setDeleteConfirm NOTIFY inputsChanged)
    Q_PROPERTY(QString deleteCode READ deleteCode WRITE setDeleteCode NOTIFY inputsChanged)

    Q_PROPERTY(QString email READ emailText NOTIFY changed)
    Q_PROPERTY(QString pendingEmail READ pendingEmailText NOTIFY changed)
    Q_PROPERTY(bool hasPendingEmail READ hasPendingEmail NOTIFY changed)
    Q_PROPERTY(bool emailVerified READ emailVerified NOTIFY changed)
    Q_PROPERTY(bool profilePublic READ profilePublic NOTIFY changed)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY changed)
    Q_PROPERTY(QByteArray avatarBytes READ avatarBytes NOTIFY changed)
    Q_PROPERTY(QString avatarName READ avatarName NOTIFY inputsChanged)
    Q_PROPERTY(bool hasToken READ hasToken CONSTANT)
    Q_PROPERTY(bool milestonesShown READ milestonesShown CONSTANT)
    Q_PROPERTY(bool intentWizardShown READ intentWizardShown CONSTANT)
    Q_PROPERTY(bool hasPassword READ hasPassword NOTIFY changed)
    Q_PROPERTY(QVariantList identities READ identities NOTIFY changed)
    Q_PROPERTY(QVariantList passkeys READ passkeys NOTIFY changed)
    Q_PROPERTY(bool microsoftOffered READ microsoftOffered NOTIFY changed)
    // What the service says it can link; without its answer Google and passkeys are offered.
    Q_PROPERTY(bool googleOffered READ googleOffered NOTIFY changed)
    Q_PROPERTY(bool passkeysOffered READ passkeysOffered NOTIFY changed)
    Q_PROPERTY(bool mfaEnabled READ mfaEnabled NOTIFY changed)
    Q_PROPERTY(bool mfaSetupShown READ mfaSetupShown NOTIFY changed)
    Q_PROPERTY(QString mfaQrPng READ mfaQrPng NOTIFY changed)
    Q_PROPERTY(QString mfaOtpauthUrl READ mfaOtpauthUrl NOTIFY changed)
    Q_PROPERTY(QString mfaSecret READ mfaSecret NOTIFY changed)
    Q_PROPERTY(QStringList recoveryCodes READ recoveryCodes NOTIFY changed)
    Q_PROPERTY(bool resetMode READ resetMode NOTIFY changed)
    Q_PROPERTY(bool resetNeedsMfa READ resetNeedsMfa NOTIFY changed)
    Q_PROPERTY(bool clearingCache READ clearingCache NOTIFY changed)
    Q_PROPERTY(bool storageKnown READ storageKnown NOTIFY changed)
    Q_PROPERTY(QString storageUsage READ storageUsage NOTIFY changed)
    Q_PROPERTY(double storageFraction READ storageFraction NOTIFY changed)
    Q_PROPERTY(bool storageWarn READ storageWarn NOTIFY changed)
    Q_PROPERTY(QString storageBreakdown READ storageBreakdown NOTIFY changed)
    Q_PROPERTY(bool askSendAfterSave READ askSendAfterSave NOTIFY changed)
    Q_PROPERTY(bool productAnalytics READ productAnalyticsShown NOTIFY changed)
    Q_PROPERTY(bool analyticsEnabled READ analyticsEnabled NOTIFY changed)
    Q_PROPERTY(QString deleteCodeSentTo READ deleteCodeSentToText NOTIFY changed)
    Q_PROPERTY(bool deleteCodeRequested READ deleteCodeRequested NOTIFY changed)
    Q_PROPERTY(bool sendingDeleteCode READ sendingDeleteCode NOTIFY changed)
    // The two fixed signal colours of the sheet: the danger zone's red, the storage warning's amber.
    Q_PROPERTY(QColor dangerColor READ dangerColor CONSTANT)
    Q_PROPERTY(QColor warnColor READ warnColor CONSTANT)

public:
    explicit AccountSheetState(AccountSheetDeps deps, QObject *parent = nullptr);
    ~AccountSheetState() override;

    // The opening loads (the profile, the sign-in methods, the limits …), started by the
    // sheet's opener.
    void startLoads();

    SnackBars *messenger() const { return m_messenger; }

#define PELAR_ACCOUNT_FIELD(name, setter)                                                                    \
    const QString &name() const {                                                                            \
        return m_##name;                                                                                     \
    }                                                                                                        \
    void setter(const QString &value) {                                                                      \
        setInput(m_##name, value);                                                                           \
    }
    PELAR_ACCOUNT_FIELD(firstName, setFirstName)
    PELAR_ACCOUNT_FIELD(lastName, setLastName)
    PELAR_ACCOUNT_FIELD(emailCode, setEmailCode)
    PELAR_ACCOUNT_FIELD(currentPassword, setCurrentPassword)
    PELAR_ACCOUNT_FIELD(newPassword, setNewPassword)
    PELAR_ACCOUNT_FIELD(confirmPassword, setConfirmPassword)
    PELAR_ACCOUNT_FIELD(newEmail, setNewEmail)
    PELAR_ACCOUNT_FIELD(emailPassword, setEmailPassword)
    PELAR_ACCOUNT_FIELD(resetCode, setResetCode)
    PELAR_ACCOUNT_FIELD(resetMfaCode, setResetMfaCode)
    PELAR_ACCOUNT_FIELD(mfaCode, setMfaCode)
    PELAR_ACCOUNT_FIELD(deletePassword, setDeletePassword)
    PELAR_ACCOUNT_FIELD(deleteConfirm, setDeleteConfirm)
    PELAR_ACCOUNT_FIELD(deleteCode, setDeleteCode)
#undef PELAR_ACCOUNT_FIELD

    const std::optional<QString> &email() const {
        return m_email;
    }
    QString emailText() const {
        return m_email.value_or(QString());
    }
    const std::optional<QString> &pendingEmail() const {
        return m_pendingEmail;
    }
    QString pendingEmailText() const {
        return m_pendingEmail.value_or(QString());
    }
    bool hasPendingEmail() const {
        return m_pendingEmail.has_value();
    }
    bool emailVerified() const {
        return m_emailVerified;
    }
    bool profilePublic() const {
        return m_profilePublic;
    }
    bool hasAvatar() const;
    // The photo on show: the loaded profile's, else the session's; empty for none.
    QByteArray avatarBytes() const;
    QString avatarName() const;
    bool hasToken() const;
    bool milestonesShown() const {
        return m_session.celebrations && bool(m_deps.openMilestones);
    }
    bool intentWizardShown() const {
        return bool(m_deps.openIntentWizard);
    }
    const std::optional<ProfileMe> &profile() const {
        return m_profile;
    }
    const AuthMethods &methods() const {
        return m_methods;
    }
    bool hasPassword() const {
        return m_methods.password;
    }
    QVariantList identities() const;
    QVariantList passkeys() const;
    bool microsoftOffered() const {
        return m_challenge.microsoft;
    }
    bool googleOffered() const {
        return m_challenge.google;
    }
    bool passkeysOffered() const {
        return m_challenge.passkeys;
    }
    bool mfaEnabled() const {
        return m_mfaEnabled;
    }
    bool mfaSetupShown() const {
        return m_mfaSetup.has_value();
    }
    QString mfaQrPng() const {
        return m_mfaSetup ? m_mfaSetup->qrPng.value_or(QString()) : QString();
    }
    QString mfaOtpauthUrl() const {
        return m_mfaSetup ? m_mfaSetup->otpauthUrl : QString();
    }
    QString mfaSecret() const {
        return m_mfaSetup ? m_mfaSetup->secret : QString();
    }
    const QStringList &recoveryCodes() const {
        return m_recoveryCodes;
    }
    bool resetMode() const {
        return m_resetMode;
    }
    bool resetNeedsMfa() const {
        return m_resetNeedsMfa;
    }
    bool clearingCache() const {
        return m_clearingCache;
    }
    const std::optional<StorageQuota> &storage() const {
        return m_storage;
    }
    bool storageKnown() const {
        return m_storage.has_value();
    }
    QString storageUsage() const;
    double storageFraction() const;
    bool storageWarn() const;
    QString storageBreakdown() const; // empty when there is nothing to break down
    bool askSendAfterSave() const {
        return m_askSendAfterSave;
    }
    const std::optional<bool> &productAnalytics() const {
        return m_productAnalytics;
    }
    bool productAnalyticsShown() const {
        return m_productAnalytics.value_or(true);
    }
    bool analyticsEnabled() const;
    bool savingAnalytics() const {
        return m_savingAnalytics;
    }
    const std::optional<QString> &deleteCodeSentTo() const {
        return m_deleteCodeSentTo;
    }
    QString deleteCodeSentToText() const {
        return m_deleteCodeSentTo.value_or(QString());
    }
    bool deleteCodeRequested() const {
        return m_deleteCodeSentTo.has_value();
    }
    bool sendingDeleteCode() const {
        return m_sendingDeleteCode;
    }
    static QColor dangerColor() {
        return QColor::fromRgba(0xFFB42318);
    }
    static QColor warnColor() {
        return QColor::fromRgba(0xFFF59E0B);
    }
    // The last session reported (the opening one before any report).
    const Session &session() const {
        return m_session;
    }
    // Every message shown in the sheet, in order (the sheet's snack bars show them).
    const QStringList &messages() const {
        return m_messages;
    }
    // Whether a load of the opening is still running.
    bool loading() const {
        return m_loadsRunning > 0;
    }

    // Actions of the controls. Each ends in messages, never in a failure.
    Q_INVOKABLE void saveProfile();
    Q_INVOKABLE void togglePublic(bool on);
    Q_INVOKABLE void pickAvatar();
    Q_INVOKABLE void removeAvatar();
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void openMilestones();
    Q_INVOKABLE void openIntentWizard();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void changeEmail();
    Q_INVOKABLE void resendVerify();
    Q_INVOKABLE void confirmVerify();
    Q_INVOKABLE void passwordAction(); // the password button: change, reset or sign in
    Q_INVOKABLE void requestPasswordReset();
    Q_INVOKABLE void linkProvider(const QString &provider);
    Q_INVOKABLE void unlinkIdentity(const QString &provider);
    Q_INVOKABLE void deletePasskey(const QString &passkeyId);
    Q_INVOKABLE void addPasskey();
    Q_INVOKABLE void setMfa(bool on);
    Q_INVOKABLE void confirmMfa();
    Q_INVOKABLE void saveAccountLanguage(const QString &code);
    Q_INVOKABLE void setAskSendAfterSave(bool ask);
    Q_INVOKABLE void setProductAnalytics(bool enabled);
    Q_INVOKABLE void clearCache();
    Q_INVOKABLE void sendDeleteCode();
    Q_INVOKABLE void deleteAccount();
    // The close button, Escape or the barrier: the sheet goes.
    Q_INVOKABLE void dismiss();

    // Coroutine forms of the actions, for callers that wait.
    [[nodiscard]] QCoro::Task<> saveProfileTask();
    [[nodiscard]] QCoro::Task<> pickAvatarTask();
    [[nodiscard]] QCoro::Task<> removeAvatarTask();
    [[nodiscard]] QCoro::Task<> togglePublicTask(bool on);
    [[nodiscard]] QCoro::Task<> changeEmailTask();
    [[nodiscard]] QCoro::Task<> resendVerifyTask();
    [[nodiscard]] QCoro::Task<> confirmVerifyTask();
    [[nodiscard]] QCoro::Task<> changePasswordTask();
    [[nodiscard]] QCoro::Task<> requestPasswordResetTask();
    [[nodiscard]] QCoro::Task<> confirmResetPasswordTask();
    [[nodiscard]] QCoro::Task<> submitResetMfaTask();
    [[nodiscard]] QCoro::Task<> linkProviderTask(QString provider);
    [[nodiscard]] QCoro::Task<> unlinkIdentityTask(QString provider);
    [[nodiscard]] QCoro::Task<> deletePasskeyTask(QString passkeyId);
    [[nodiscard]] QCoro::Task<> addPasskeyTask();
    [[nodiscard]] QCoro::Task<> startMfaTask();
    [[nodiscard]] QCoro::Task<> confirmMfaTask();
    [[nodiscard]] QCoro::Task<> disableMfaTask();
    [[nodiscard]] QCoro::Task<> saveAccountLanguageTask(QString code);
    [[nodiscard]] QCoro::Task<> setProductAnalyticsTask(bool enabled);
    [[nodiscard]] QCoro::Task<> clearCacheTask();
    [[nodiscard]] QCoro::Task<> sendDeleteCodeTask();
    [[nodiscard]] QCoro::Task<> deleteAccountTask();

Q_SIGNALS:
    void inputsChanged();
    void changed();
    // The sheet closes itself (sign-out, deletion, the sign-in after a reset).
    void closeRequested();

private:
    void setInput(QString &field, const QString &value);
    void notify() {
        Q_EMIT changed();
    }
    void message(const QString &text);
    void pickNotice(const MediaPickNotice &notice);
    void report(const Session &session);
    void applyProfile(const ProfileMe &profile);
    void applyLoadedProfile(const ProfileMe &profile);
    void reloadGlobe();
    // Closes the sheet and, when asked, signs out; `this` may be gone afterwards.
    void closeSheet(bool signOut);
    int signInWays() const;
    // The storage lines are made here.
    void retranslate() override {
        notify();
    }
    [[nodiscard]] QCoro::Task<bool> ask(AccountConfirm question);
    // Whether the user said yes, with the sheet still open.
    [[nodiscard]] QCoro::Task<bool> agreed(AccountConfirm question);
    // Runs an account operation as the sheet's action: busy while it runs, `done` with its
    // answer, a failure told in the snack bars. Completes with whether `done` ran.
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> perform(QCoro::Task<T> operation,
                                            typename detail::LoadApply<T>::type done);
    [[nodiscard]] QCoro::Task<QList<PickedImageFile>> pickedAvatar();
    void applyMethods(const std::optional<AuthMethods> &methods);
    // Asks, then removes a sign-in way (`removal` with the access token) unless it is the
    // last one.
    [[nodiscard]] QCoro::Task<> removeSignInWay(AccountConfirm question,
                                                std::function<QCoro::Task<>(QString)> removal);
    std::optional<QString> resetSecondFactor() const;
    // The sign-in with the reset password: the sheet closes, or asks for the second factor.
    void applyResetSignIn(const SignInStep &step);
    [[nodiscard]] QCoro::Task<> loadAll();
    template <typename T>
    [[nodiscard]] QCoro::Task<> quietLoad(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply);
    [[nodiscard]] QCoro::Task<> loadChallenge();
    [[nodiscard]] QCoro::Task<> loadProfile(QString token);
    [[nodiscard]] QCoro::Task<> loadAnalytics(QString token);
    [[nodiscard]] QCoro::Task<> loadMethods(QString token);
    [[nodiscard]] QCoro::Task<> loadLimits(QString token);
    [[nodiscard]] QCoro::Task<> openHelpTask(QString token, QString languageCode);
    QString token() const;

    AccountSheetDeps m_deps;
    HttpPelarvindeApi &m_api;
    Session m_session;
    SnackBars *m_messenger;
    QStringList m_messages;
    int m_loadsRunning = 0;

    QString m_firstName, m_lastName, m_emailCode, m_currentPassword, m_newPassword, m_confirmPassword,
        m_newEmail, m_emailPassword, m_resetCode, m_resetMfaCode, m_mfaCode, m_deletePassword,
        m_deleteConfirm, m_deleteCode;

    bool m_clearingCache = false;
    bool m_mfaEnabled = false;
    bool m_profilePublic = false;
    bool m_emailVerified = false;
    std::optional<QString> m_email;
    std::optional<QString> m_pendingEmail;
    AuthMethods m_methods;
    AuthChallenge m_challenge;
    std::optional<ProfileMe> m_profile;
    std::optional<StorageQuota> m_storage;
    std::optional<QString> m_deleteCodeSentTo;
    bool m_sendingDeleteCode = false;
    std::optional<MfaSetup> m_mfaSetup;
    QStringList m_recoveryCodes;
    bool m_askSendAfterSave = true;
    std::optional<bool> m_productAnalytics;
    bool m_savingAnalytics = false;
    bool m_resetMode = false;
    bool m_resetNeedsMfa = false;
    bool m_holdingExpiry = false;
};

// Opens the account sheet on `navigator` as a modal bottom sheet and completes when it
// closes. `deps.api` is required; the navigator's snack bars become the outer messenger
// when none is given.
[[nodiscard]] QCoro::Task<> showAccountSheet(AppNavigator &navigator, AccountSheetDeps deps);

// What the signed-in shell opens the sheet with: the root's client, its current session,
// its session-changed handler and sign-out, its outbox engine and language controller.
AccountSheetDeps accountSheetDepsOf(PelarvindeAppState &root);
