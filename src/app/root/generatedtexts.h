/*
 * Puts the texts of AppLocalizations within reach of QML bindings. Each getter asks table() for
 * the table of the language UiCopy has bound, and returns that table's text, so nothing here
 * stores a text or a language. A listener registered with UiCopy for the object's whole life turns
 * a language change into languageChanged, the notify signal the properties share; the bindings
 * then call their getters again and get the new language. Texts that need an argument cannot be
 * properties and are invokable methods instead.
 */
#pragma once

#include "l10n/applocalizations.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The generated table's texts for QML, in the bound language: read as properties
// (Copy.gen.loginPassword), so a binding follows a change of the language.
class GeneratedTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as Copy.gen")
    Q_PROPERTY(QString account READ account NOTIFY languageChanged)
    Q_PROPERTY(QString busy READ busy NOTIFY languageChanged)
    Q_PROPERTY(QString cancel READ cancel NOTIFY languageChanged)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString languageDutch READ languageDutch NOTIFY languageChanged)
    Q_PROPERTY(QString languageEnglish READ languageEnglish NOTIFY languageChanged)
    Q_PROPERTY(QString languageFrench READ languageFrench NOTIFY languageChanged)
    Q_PROPERTY(QString languageGerman READ languageGerman NOTIFY languageChanged)
    Q_PROPERTY(QString languageSpanish READ languageSpanish NOTIFY languageChanged)
    Q_PROPERTY(QString languageSystem READ languageSystem NOTIFY languageChanged)
    Q_PROPERTY(QString login READ login NOTIFY languageChanged)
    Q_PROPERTY(QString loginAcceptTerms READ loginAcceptTerms NOTIFY languageChanged)
    Q_PROPERTY(QString loginConfirmEmail READ loginConfirmEmail NOTIFY languageChanged)
    Q_PROPERTY(QString loginConfirmPassword READ loginConfirmPassword NOTIFY languageChanged)
    Q_PROPERTY(QString loginContinueGoogle READ loginContinueGoogle NOTIFY languageChanged)
    Q_PROPERTY(QString loginContinueMicrosoft READ loginContinueMicrosoft NOTIFY languageChanged)
    Q_PROPERTY(QString loginCreateAccount READ loginCreateAccount NOTIFY languageChanged)
    Q_PROPERTY(QString loginHaveAccount READ loginHaveAccount NOTIFY languageChanged)
    Q_PROPERTY(QString loginMagicCode READ loginMagicCode NOTIFY languageChanged)
    Q_PROPERTY(QString loginMfaCode READ loginMfaCode NOTIFY languageChanged)
    Q_PROPERTY(QString loginNewHere READ loginNewHere NOTIFY languageChanged)
    Q_PROPERTY(QString loginOtherMethods READ loginOtherMethods NOTIFY languageChanged)
    Q_PROPERTY(QString loginPasskey READ loginPasskey NOTIFY languageChanged)
    Q_PROPERTY(QString loginPassword READ loginPassword NOTIFY languageChanged)
    Q_PROPERTY(QString loginPasswordHint READ loginPasswordHint NOTIFY languageChanged)
    Q_PROPERTY(QString loginPrivacy READ loginPrivacy NOTIFY languageChanged)
    Q_PROPERTY(QString loginResendCode READ loginResendCode NOTIFY languageChanged)
    Q_PROPERTY(QString loginSendMagicLink READ loginSendMagicLink NOTIFY languageChanged)
    Q_PROPERTY(QString loginSendMagicLinkAgain READ loginSendMagicLinkAgain NOTIFY languageChanged)
    Q_PROPERTY(QString loginShowOtherMethods READ loginShowOtherMethods NOTIFY languageChanged)
    Q_PROPERTY(QString loginTerms READ loginTerms NOTIFY languageChanged)
    Q_PROPERTY(QString loginVerifyCode READ loginVerifyCode NOTIFY languageChanged)
    Q_PROPERTY(QString loginWithCode READ loginWithCode NOTIFY languageChanged)
    Q_PROPERTY(QString navBuddy READ navBuddy NOTIFY languageChanged)
    Q_PROPERTY(QString navDive READ navDive NOTIFY languageChanged)
    Q_PROPERTY(QString navGlobe READ navGlobe NOTIFY languageChanged)
    Q_PROPERTY(QString navLogbook READ navLogbook NOTIFY languageChanged)
    Q_PROPERTY(QString navMore READ navMore NOTIFY languageChanged)
    Q_PROPERTY(QString navSite READ navSite NOTIFY languageChanged)
    Q_PROPERTY(QString offlineDisconnected READ offlineDisconnected NOTIFY languageChanged)
    Q_PROPERTY(QString offlineSendFailed READ offlineSendFailed NOTIFY languageChanged)
public:
    // Registers the language listener, so an instance hears changes from its construction on.
    // CopyBridge holds one by value without a parent, declared before its own listener id: this
    // object's listener is therefore added before the bridge's and removed after it.
    explicit GeneratedTexts(QObject *parent = nullptr);
    // Must take the listener out again, because the lambda registered in the constructor uses this
    // object.
    ~GeneratedTexts() override;

    // The getters below follow one pattern: a Q_PROPERTY names the getter, and the getter asks the
    // table for the text of the same name. A new text without arguments needs both parts here as
    // well as the table's own method. Without NOTIFY languageChanged on the property, a binding
    // would keep the text of the language it was first read in. The text is returned by value, so
    // what a caller already holds does not change with the language.
    QString account() const { return table().account(); }
    QString busy() const { return table().busy(); }
    QString cancel() const { return table().cancel(); }
    // A text of the table, unlike CopyBridge::language, which returns the bound language itself.
    // Code that has to know which language is active reads the bridge, not this.
    QString language() const { return table().language(); }
    // The language names come from the bound table like any other text, so they too are read again
    // when the language changes.
    QString languageDutch() const { return table().languageDutch(); }
    QString languageEnglish() const { return table().languageEnglish(); }
    QString languageFrench() const { return table().languageFrench(); }
    QString languageGerman() const { return table().languageGerman(); }
    QString languageSpanish() const { return table().languageSpanish(); }
    QString languageSystem() const { return table().languageSystem(); }
    QString login() const { return table().login(); }
    QString loginAcceptTerms() const { return table().loginAcceptTerms(); }
    QString loginConfirmEmail() const { return table().loginConfirmEmail(); }
    QString loginConfirmPassword() const { return table().loginConfirmPassword(); }
    QString loginContinueGoogle() const { return table().loginContinueGoogle(); }
    QString loginContinueMicrosoft() const { return table().loginContinueMicrosoft(); }
    QString loginCreateAccount() const { return table().loginCreateAccount(); }
    QString loginHaveAccount() const { return table().loginHaveAccount(); }
    QString loginMagicCode() const { return table().loginMagicCode(); }
    QString loginMfaCode() const { return table().loginMfaCode(); }
    QString loginNewHere() const { return table().loginNewHere(); }
    QString loginOtherMethods() const { return table().loginOtherMethods(); }
    QString loginPasskey() const { return table().loginPasskey(); }
    QString loginPassword() const { return table().loginPassword(); }
    QString loginPasswordHint() const { return table().loginPasswordHint(); }
    QString loginPrivacy() const { return table().loginPrivacy(); }
    QString loginResendCode() const { return table().loginResendCode(); }
    QString loginSendMagicLink() const { return table().loginSendMagicLink(); }
    QString loginSendMagicLinkAgain() const { return table().loginSendMagicLinkAgain(); }
    QString loginShowOtherMethods() const { return table().loginShowOtherMethods(); }
    QString loginTerms() const { return table().loginTerms(); }
    QString loginVerifyCode() const { return table().loginVerifyCode(); }
    QString loginWithCode() const { return table().loginWithCode(); }
    QString navBuddy() const { return table().navBuddy(); }
    QString navDive() const { return table().navDive(); }
    QString navGlobe() const { return table().navGlobe(); }
    QString navLogbook() const { return table().navLogbook(); }
    QString navMore() const { return table().navMore(); }
    QString navSite() const { return table().navSite(); }
    QString offlineDisconnected() const { return table().offlineDisconnected(); }
    // The variant without an argument, and so a property that follows the language by itself;
    // offlineSendFailedDetail below takes the detail and has to be called.
    QString offlineSendFailed() const { return table().offlineSendFailed(); }

    // The singular text for 1, else the plural with the count in digits. A binding
    // calling these directly does not follow the language: views call Copy's.
    Q_INVOKABLE QString offlinePendingSync(qint64 count) const;
    // Passes the count to the table unchanged: choosing between singular and plural is the table's
    // work, and no range is checked on the way.
    Q_INVOKABLE QString offlineDisconnectedPending(qint64 count) const;
    // The detail is handed on as it comes, neither translated nor shortened here, so a caller
    // passes text that is ready to be shown.
    Q_INVOKABLE QString offlineSendFailedDetail(const QString &detail) const;

Q_SIGNALS:
    // Carries no value: a receiver reads the texts again through the getters. As the properties
    // share it, one language change makes every binding on them evaluate again, not just those
    // whose text differs.
    void languageChanged();

private:
    // The single place where the language is chosen for the getters and the invokable methods.
    // They use the reference within the one call and do not keep it, so the next read picks up a
    // newly bound language.
    const AppLocalizations &table() const;

    // The id that UiCopy's add returned, which the destructor needs to remove that same listener.
    // It has no default value, so a further constructor would have to set it too.
    int m_listener;
};
