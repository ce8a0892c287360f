#include "l10n/applocalizations.h"

#include "l10n/uicopy.h"

#include <QObject>
#include <QVariant>

struct AppLocalizations::Texts {
    const char *account;
    const char *busy;
    const char *cancel;
    const char *language;
    const char *languageDutch;
    const char *languageEnglish;
    const char *languageFrench;
    const char *languageGerman;
    const char *languageSpanish;
    const char *languageSystem;
    const char *login;
    const char *loginAcceptTerms;
    const char *loginConfirmEmail;
    const char *loginConfirmPassword;
    const char *loginContinueGoogle;
    const char *loginContinueMicrosoft;
    const char *loginCreateAccount;
    const char *loginHaveAccount;
    const char *loginMagicCode;
    const char *loginMfaCode;
    const char *loginNewHere;
    const char *loginOtherMethods;
    const char *loginPasskey;
    const char *loginPassword;
    const char *loginPasswordHint;
    const char *loginPrivacy;
    const char *loginResendCode;
    const char *loginSendMagicLink;
    const char *loginSendMagicLinkAgain;
    const char *loginShowOtherMethods;
    const char *loginTerms;
    const char *loginVerifyCode;
    const char *loginWithCode;
    const char *navBuddy;
    const char *navDive;
    const char *navGlobe;
    const char *navLogbook;
    const char *navMore;
    const char *navSite;
    const char *offlineDisconnected;
    const char *offlineSendFailed;
    const char *pendingSyncOne;
    const char *pendingSyncBefore;
    const char *pendingSyncAfter;
    const char *disconnectedPendingBefore;
    const char *disconnectedPendingAfter;
    const char *sendFailedDetailBefore;
};

namespace {

const AppLocalizations::Texts nlTexts = {
    "Account",                                               // account
    "Bezig…",                                                // busy
    "Annuleren",                                             // cancel
    "Taal",                                                  // language
    "Nederlands",                                            // languageDutch
    "English",                                               // languageEnglish
    "Français",                                              // languageFrench
    "Deutsch",                                               // languageGerman
    "Español",                                               // languageSpanish
    "Systeem",                                               // languageSystem
    "Inloggen",                                              // login
    "Ik ga akkoord met de voorwaarden en privacyverklaring", // loginAcceptTerms
    "E-mail bevestigen",                                     // loginConfirmEmail
    "Bevestig wachtwoord",                                   // loginConfirmPassword
    "Doorgaan met Google",                                   // loginContinueGoogle
    "Doorgaan met Microsoft",                                // loginContinueMicrosoft
    "Account aanmaken",                                      // loginCreateAccount
    "Al een account? Inloggen",                              // loginHaveAccount
    "Inlogcode",                                             // loginMagicCode
    "Authenticator-code",                                    // loginMfaCode
    "Nieuw hier? Account aanmaken",                          // loginNewHere
    "Andere inlogmethodes",                                  // loginOtherMethods
    "Passkey",                                               // loginPasskey
    "Wachtwoord",                                            // loginPassword
    "Minimaal 10 tekens",                                    // loginPasswordHint
    "Privacy",                                               // loginPrivacy
    "Nieuwe code sturen",                                    // loginResendCode
    "Stuur inloglink",                                       // loginSendMagicLink
    "Nieuwe inloglink sturen",                               // loginSendMagicLinkAgain
    "Andere inlogmethodes tonen",                            // loginShowOtherMethods
    "Voorwaarden",                                           // loginTerms
    "Bevestigingscode",                                      // loginVerifyCode
    "Inloggen met code",                                     // loginWithCode
    "Buddy",                                                 // navBuddy
    "Duik",                                                  // navDive
    "Globe",                                                 // navGlobe
    "Logboek",                                               // navLogbook
    "Meer",                                                  // navMore
    "Locatie",                                               // navSite
    "Niet verbonden — werken op dit apparaat",               // offlineDisconnected
    "Verzenden mislukt",                                     // offlineSendFailed
    "1 duik wacht op verzenden",
    "",
    " duiken wachten op verzenden", // offlinePendingSync
    "Niet verbonden — ",
    " wachten op verzenden", // offlineDisconnectedPending
    "Verzenden mislukt — ",  // offlineSendFailedDetail
};

const AppLocalizations::Texts enTexts = {
    "Account",                                 // account
    "Working…",                                // busy
    "Cancel",                                  // cancel
    "Language",                                // language
    "Nederlands",                              // languageDutch
    "English",                                 // languageEnglish
    "Français",                                // languageFrench
    "Deutsch",                                 // languageGerman
    "Español",                                 // languageSpanish
    "System",                                  // languageSystem
    "Log in",                                  // login
    "I agree to the terms and privacy policy", // loginAcceptTerms
    "Confirm email",                           // loginConfirmEmail
    "Confirm password",                        // loginConfirmPassword
    "Continue with Google",                    // loginContinueGoogle
    "Continue with Microsoft",                 // loginContinueMicrosoft
    "Create account",                          // loginCreateAccount
    "Already have an account? Log in",         // loginHaveAccount
    "Sign-in code",                            // loginMagicCode
    "Authenticator code",                      // loginMfaCode
    "New here? Create an account",             // loginNewHere
    "Other sign-in methods",                   // loginOtherMethods
    "Passkey",                                 // loginPasskey
    "Password",                                // loginPassword
    "At least 10 characters",                  // loginPasswordHint
    "Privacy",                                 // loginPrivacy
    "Send a new code",                         // loginResendCode
    "Send sign-in link",                       // loginSendMagicLink
    "Send a new sign-in link",                 // loginSendMagicLinkAgain
    "Show other sign-in methods",              // loginShowOtherMethods
    "Terms",                                   // loginTerms
    "Confirmation code",                       // loginVerifyCode
    "Log in with code",                        // loginWithCode
    "Buddy",                                   // navBuddy
    "Dive",                                    // navDive
    "Globe",                                   // navGlobe
    "Logbook",                                 // navLogbook
    "More",                                    // navMore
    "Site",                                    // navSite
    "Not connected — working on this device",  // offlineDisconnected
    "Send failed",                             // offlineSendFailed
    "1 dive waiting to send",
    "",
    " dives waiting to send", // offlinePendingSync
    "Not connected — ",
    " waiting to send", // offlineDisconnectedPending
    "Send failed — ",   // offlineSendFailedDetail
};

const AppLocalizations::Texts deTexts = {
    "Konto",                                                      // account
    "Bitte warten…",                                              // busy
    "Abbrechen",                                                  // cancel
    "Sprache",                                                    // language
    "Nederlands",                                                 // languageDutch
    "English",                                                    // languageEnglish
    "Français",                                                   // languageFrench
    "Deutsch",                                                    // languageGerman
    "Español",                                                    // languageSpanish
    "System",                                                     // languageSystem
    "Anmelden",                                                   // login
    "Ich stimme den Bedingungen und der Datenschutzerklärung zu", // loginAcceptTerms
    "E-Mail bestätigen",                                          // loginConfirmEmail
    "Passwort bestätigen",                                        // loginConfirmPassword
    "Weiter mit Google",                                          // loginContinueGoogle
    "Weiter mit Microsoft",                                       // loginContinueMicrosoft
    "Konto erstellen",                                            // loginCreateAccount
    "Schon ein Konto? Anmelden",                                  // loginHaveAccount
    "Anmeldecode",                                                // loginMagicCode
    "Authenticator-Code",                                         // loginMfaCode
    "Neu hier? Konto erstellen",                                  // loginNewHere
    "Andere Anmeldemethoden",                                     // loginOtherMethods
    "Passkey",                                                    // loginPasskey
    "Passwort",                                                   // loginPassword
    "Mindestens 10 Zeichen",                                      // loginPasswordHint
    "Datenschutz",                                                // loginPrivacy
    "Neuen Code senden",                                          // loginResendCode
    "Anmeldelink senden",                                         // loginSendMagicLink
    "Neuen Anmeldelink senden",                                   // loginSendMagicLinkAgain
    "Andere Anmeldemethoden zeigen",                              // loginShowOtherMethods
    "Bedingungen",                                                // loginTerms
    "Bestätigungscode",                                           // loginVerifyCode
    "Mit Code anmelden",                                          // loginWithCode
    "Buddy",                                                      // navBuddy
    "Tauchgang",                                                  // navDive
    "Globus",                                                     // navGlobe
    "Logbuch",                                                    // navLogbook
    "Mehr",                                                       // navMore
    "Spot",                                                       // navSite
    "Nicht verbunden — Arbeit auf diesem Gerät",                  // offlineDisconnected
    "Senden fehlgeschlagen",                                      // offlineSendFailed
    "1 Tauchgang wartet aufs Senden",
    "",
    " Tauchgänge warten aufs Senden", // offlinePendingSync
    "Nicht verbunden — ",
    " warten aufs Senden",      // offlineDisconnectedPending
    "Senden fehlgeschlagen — ", // offlineSendFailedDetail
};

const AppLocalizations::Texts frTexts = {
    "Compte",                                                      // account
    "Patientez…",                                                  // busy
    "Annuler",                                                     // cancel
    "Langue",                                                      // language
    "Nederlands",                                                  // languageDutch
    "English",                                                     // languageEnglish
    "Français",                                                    // languageFrench
    "Deutsch",                                                     // languageGerman
    "Español",                                                     // languageSpanish
    "Système",                                                     // languageSystem
    "Connexion",                                                   // login
    "J’accepte les conditions et la politique de confidentialité", // loginAcceptTerms
    "Confirmer l’e-mail",                                          // loginConfirmEmail
    "Confirmer le mot de passe",                                   // loginConfirmPassword
    "Continuer avec Google",                                       // loginContinueGoogle
    "Continuer avec Microsoft",                                    // loginContinueMicrosoft
    "Créer un compte",                                             // loginCreateAccount
    "Déjà un compte ? Se connecter",                               // loginHaveAccount
    "Code de connexion",                                           // loginMagicCode
    "Code d’authentification",                                     // loginMfaCode
    "Nouveau ? Créer un compte",                                   // loginNewHere
    "Autres modes de connexion",                                   // loginOtherMethods
    "Clé d’accès",                                                 // loginPasskey
    "Mot de passe",                                                // loginPassword
    "Au moins 10 caractères",                                      // loginPasswordHint
    "Confidentialité",                                             // loginPrivacy
    "Envoyer un nouveau code",                                     // loginResendCode
    "Envoyer un lien de connexion",                                // loginSendMagicLink
    "Envoyer un nouveau lien",                                     // loginSendMagicLinkAgain
    "Afficher d’autres modes de connexion",                        // loginShowOtherMethods
    "Conditions",                                                  // loginTerms
    "Code de confirmation",                                        // loginVerifyCode
    "Se connecter avec un code",                                   // loginWithCode
    "Binôme",                                                      // navBuddy
    "Plongée",                                                     // navDive
    "Globe",                                                       // navGlobe
    "Carnet",                                                      // navLogbook
    "Plus",                                                        // navMore
    "Site",                                                        // navSite
    "Hors ligne — travail sur cet appareil",                       // offlineDisconnected
    "Échec de l'envoi",                                            // offlineSendFailed
    "1 plongée en attente d'envoi",
    "",
    " plongées en attente d'envoi", // offlinePendingSync
    "Hors ligne — ",
    " en attente d'envoi", // offlineDisconnectedPending
    "Échec de l'envoi — ", // offlineSendFailedDetail
};

const AppLocalizations::Texts esTexts = {
    "Cuenta",                                             // account
    "Un momento…",                                        // busy
    "Cancelar",                                           // cancel
    "Idioma",                                             // language
    "Nederlands",                                         // languageDutch
    "English",                                            // languageEnglish
    "Français",                                           // languageFrench
    "Deutsch",                                            // languageGerman
    "Español",                                            // languageSpanish
    "Sistema",                                            // languageSystem
    "Iniciar sesión",                                     // login
    "Acepto las condiciones y la política de privacidad", // loginAcceptTerms
    "Confirmar correo",                                   // loginConfirmEmail
    "Confirmar contraseña",                               // loginConfirmPassword
    "Continuar con Google",                               // loginContinueGoogle
    "Continuar con Microsoft",                            // loginContinueMicrosoft
    "Crear cuenta",                                       // loginCreateAccount
    "¿Ya tienes cuenta? Inicia sesión",                   // loginHaveAccount
    "Código de acceso",                                   // loginMagicCode
    "Código del autenticador",                            // loginMfaCode
    "¿Nuevo aquí? Crea una cuenta",                       // loginNewHere
    "Otros métodos de acceso",                            // loginOtherMethods
    "Llave de acceso",                                    // loginPasskey
    "Contraseña",                                         // loginPassword
    "Mínimo 10 caracteres",                               // loginPasswordHint
    "Privacidad",                                         // loginPrivacy
    "Enviar un código nuevo",                             // loginResendCode
    "Enviar enlace de acceso",                            // loginSendMagicLink
    "Enviar un enlace nuevo",                             // loginSendMagicLinkAgain
    "Mostrar otros métodos de acceso",                    // loginShowOtherMethods
    "Condiciones",                                        // loginTerms
    "Código de confirmación",                             // loginVerifyCode
    "Entrar con código",                                  // loginWithCode
    "Buddy",                                              // navBuddy
    "Inmersión",                                          // navDive
    "Globo",                                              // navGlobe
    "Diario",                                             // navLogbook
    "Más",                                                // navMore
    "Sitio",                                              // navSite
    "Sin conexión — trabajando en este dispositivo",      // offlineDisconnected
    "Envío fallido",                                      // offlineSendFailed
    "1 inmersión pendiente de envío",
    "",
    " inmersiones pendientes de envío", // offlinePendingSync
    "Sin conexión — ",
    " pendientes de envío", // offlineDisconnectedPending
    "Envío fallido — ",     // offlineSendFailedDetail
};

} // namespace

AppLocalizationsNl::AppLocalizationsNl()
    : AppLocalizations(nlTexts) {}
AppLocalizationsEn::AppLocalizationsEn()
    : AppLocalizations(enTexts) {}
AppLocalizationsDe::AppLocalizationsDe()
    : AppLocalizations(deTexts) {}
AppLocalizationsFr::AppLocalizationsFr()
    : AppLocalizations(frTexts) {}
AppLocalizationsEs::AppLocalizationsEs()
    : AppLocalizations(esTexts) {}

QString AppLocalizations::account() const {
    return QString::fromUtf8(m_texts.account);
}
QString AppLocalizations::busy() const {
    return QString::fromUtf8(m_texts.busy);
}
QString AppLocalizations::cancel() const {
    return QString::fromUtf8(m_texts.cancel);
}
QString AppLocalizations::language() const {
    return QString::fromUtf8(m_texts.language);
}
QString AppLocalizations::languageDutch() const {
    return QString::fromUtf8(m_texts.languageDutch);
}
QString AppLocalizations::languageEnglish() const {
    return QString::fromUtf8(m_texts.languageEnglish);
}
QString AppLocalizations::languageFrench() const {
    return QString::fromUtf8(m_texts.languageFrench);
}
QString AppLocalizations::languageGerman() const {
    return QString::fromUtf8(m_texts.languageGerman);
}
QString AppLocalizations::languageSpanish() const {
    return QString::fromUtf8(m_texts.languageSpanish);
}
QString AppLocalizations::languageSystem() const {
    return QString::fromUtf8(m_texts.languageSystem);
}
QString AppLocalizations::login() const {
    return QString::fromUtf8(m_texts.login);
}
QString AppLocalizations::loginAcceptTerms() const {
    return QString::fromUtf8(m_texts.loginAcceptTerms);
}
QString AppLocalizations::loginConfirmEmail() const {
    return QString::fromUtf8(m_texts.loginConfirmEmail);
}
QString AppLocalizations::loginConfirmPassword() const {
    return QString::fromUtf8(m_texts.loginConfirmPassword);
}
QString AppLocalizations::loginContinueGoogle() const {
    return QString::fromUtf8(m_texts.loginContinueGoogle);
}
QString AppLocalizations::loginContinueMicrosoft() const {
    return QString::fromUtf8(m_texts.loginContinueMicrosoft);
}
QString AppLocalizations::loginCreateAccount() const {
    return QString::fromUtf8(m_texts.loginCreateAccount);
}
QString AppLocalizations::loginHaveAccount() const {
    return QString::fromUtf8(m_texts.loginHaveAccount);
}
QString AppLocalizations::loginMagicCode() const {
    return QString::fromUtf8(m_texts.loginMagicCode);
}
QString AppLocalizations::loginMfaCode() const {
    return QString::fromUtf8(m_texts.loginMfaCode);
}
QString AppLocalizations::loginNewHere() const {
    return QString::fromUtf8(m_texts.loginNewHere);
}
QString AppLocalizations::loginOtherMethods() const {
    return QString::fromUtf8(m_texts.loginOtherMethods);
}
QString AppLocalizations::loginPasskey() const {
    return QString::fromUtf8(m_texts.loginPasskey);
}
QString AppLocalizations::loginPassword() const {
    return QString::fromUtf8(m_texts.loginPassword);
}
QString AppLocalizations::loginPasswordHint() const {
    return QString::fromUtf8(m_texts.loginPasswordHint);
}
QString AppLocalizations::loginPrivacy() const {
    return QString::fromUtf8(m_texts.loginPrivacy);
}
QString AppLocalizations::loginResendCode() const {
    return QString::fromUtf8(m_texts.loginResendCode);
}
QString AppLocalizations::loginSendMagicLink() const {
    return QString::fromUtf8(m_texts.loginSendMagicLink);
}
QString AppLocalizations::loginSendMagicLinkAgain() const {
    return QString::fromUtf8(m_texts.loginSendMagicLinkAgain);
}
QString AppLocalizations::loginShowOtherMethods() const {
    return QString::fromUtf8(m_texts.loginShowOtherMethods);
}
QString AppLocalizations::loginTerms() const {
    return QString::fromUtf8(m_texts.loginTerms);
}
QString AppLocalizations::loginVerifyCode() const {
    return QString::fromUtf8(m_texts.loginVerifyCode);
}
QString AppLocalizations::loginWithCode() const {
    return QString::fromUtf8(m_texts.loginWithCode);
}
QString AppLocalizations::navBuddy() const {
    return QString::fromUtf8(m_texts.navBuddy);
}
QString AppLocalizations::navDive() const {
    return QString::fromUtf8(m_texts.navDive);
}
QString AppLocalizations::navGlobe() const {
    return QString::fromUtf8(m_texts.navGlobe);
}
QString AppLocalizations::navLogbook() const {
    return QString::fromUtf8(m_texts.navLogbook);
}
QString AppLocalizations::navMore() const {
    return QString::fromUtf8(m_texts.navMore);
}
QString AppLocalizations::navSite() const {
    return QString::fromUtf8(m_texts.navSite);
}
QString AppLocalizations::offlineDisconnected() const {
    return QString::fromUtf8(m_texts.offlineDisconnected);
}
QString AppLocalizations::offlineSendFailed() const {
    return QString::fromUtf8(m_texts.offlineSendFailed);
}

QString AppLocalizations::offlinePendingSync(qint64 count) const {
    if (count == 1) return QString::fromUtf8(m_texts.pendingSyncOne);
    return QString::fromUtf8(m_texts.pendingSyncBefore) + QString::number(count) +
           QString::fromUtf8(m_texts.pendingSyncAfter);
}

QString AppLocalizations::offlineDisconnectedPending(qint64 count) const {
    return QString::fromUtf8(m_texts.disconnectedPendingBefore) + QString::number(count) +
           QString::fromUtf8(m_texts.disconnectedPendingAfter);
}

QString AppLocalizations::offlineSendFailedDetail(const QString &detail) const {
    return QString::fromUtf8(m_texts.sendFailedDetailBefore) + detail;
}

bool AppLocalizations::isSupported(const QString &localeTag) {
    return UiCopy::languageOf(localeTag).has_value();
}

const AppLocalizations &AppLocalizations::load(const QString &localeTag) {
    static const AppLocalizationsNl nl;
    static const AppLocalizationsEn en;
    static const AppLocalizationsDe de;
    static const AppLocalizationsFr fr;
    static const AppLocalizationsEs es;
    const QString language = UiCopy::languageOf(localeTag).value_or(QStringLiteral("en"));
    if (language == QLatin1String("nl")) return nl;
    if (language == QLatin1String("de")) return de;
    if (language == QLatin1String("fr")) return fr;
    if (language == QLatin1String("es")) return es;
    return en;
}

const AppLocalizations &AppLocalizations::of(const QObject *context) {
    for (const QObject *o = context; o; o = o->parent()) {
        const QVariant language = o->property(UiCopy::scopeLanguageProperty);
        if (language.isValid()) return load(language.toString());
    }
    return load(UiCopy::boundLanguage());
}
