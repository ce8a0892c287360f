#pragma once

#include <QString>

class QObject;

// The small table of the login page, the navigation rail and bar, the offline banner,
// the account sheet and the language picker: one concrete table per language, picked
// by the view's locale. Three texts take an argument, joined in from their pieces.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    AppLocalizations(const AppLocalizations &) = delete;
    AppLocalizations &operator=(const AppLocalizations &) = delete;

    // "nl", "en", "de", "fr" or "es".
    virtual QString localeName() const = 0;

    QString account() const;
    QString busy() const;
    QString cancel() const;
    QString language() const;
    QString languageDutch() const;
    QString languageEnglish() const;
    QString languageFrench() const;
    QString languageGerman() const;
    QString languageSpanish() const;
    QString languageSystem() const;
    QString login() const;
    QString loginAcceptTerms() const;
    QString loginConfirmEmail() const;
    QString loginConfirmPassword() const;
    QString loginContinueGoogle() const;
    QString loginContinueMicrosoft() const;
    QString loginCreateAccount() const;
    QString loginHaveAccount() const;
    QString loginMagicCode() const;
    QString loginMfaCode() const;
    QString loginNewHere() const;
    QString loginOtherMethods() const;
    QString loginPasskey() const;
    QString loginPassword() const;
    QString loginPasswordHint() const;
    QString loginPrivacy() const;
    QString loginResendCode() const;
    QString loginSendMagicLink() const;
    QString loginSendMagicLinkAgain() const;
    QString loginShowOtherMethods() const;
    QString loginTerms() const;
    QString loginVerifyCode() const;
    QString loginWithCode() const;
    QString navBuddy() const;
    QString navDive() const;
    QString navGlobe() const;
    QString navLogbook() const;
    QString navMore() const;
    QString navSite() const;
    QString offlineDisconnected() const;
    QString offlineSendFailed() const;

    // The singular text for 1, else the plural with the count in digits.
    QString offlinePendingSync(qint64 count) const;
    QString offlineDisconnectedPending(qint64 count) const;
    // The failure text followed by the outbox's failure message.
    QString offlineSendFailedDetail(const QString &detail) const;

    // The table of the language scope above `context`, else of the bound UI language.
    static const AppLocalizations &of(const QObject *context);
    // Whether a locale's language is one of the five; the country is ignored.
    static bool isSupported(const QString &localeTag);
    // The table of a locale's language (English for any other); never reloads.
    static const AppLocalizations &load(const QString &localeTag);

    struct Texts;

protected:
    explicit AppLocalizations(const Texts &texts)
        : m_texts(texts) {}

private:
    const Texts &m_texts;
};

class AppLocalizationsNl final : public AppLocalizations {
public:
    AppLocalizationsNl();
    QString localeName() const override { return QStringLiteral("nl"); }
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLocalizationsEn();
    QString localeName() const override { return QStringLiteral("en"); }
};

class AppLocalizationsDe final : public AppLocalizations {
public:
    AppLocalizationsDe();
    QString localeName() const override { return QStringLiteral("de"); }
};

class AppLocalizationsFr final : public AppLocalizations {
public:
    AppLocalizationsFr();
    QString localeName() const override { return QStringLiteral("fr"); }
};

class AppLocalizationsEs final : public AppLocalizations {
public:
    AppLocalizationsEs();
    QString localeName() const override { return QStringLiteral("es"); }
};
