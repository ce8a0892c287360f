#include "l10n/applocalizations.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

class AppLocalizationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void pendingCount_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("two");
        QTest::newRow("en") << "en"
                            << "1 dive waiting to send"
                            << "2 dives waiting to send";
        QTest::newRow("nl") << "nl"
                            << "1 duik wacht op verzenden"
                            << "2 duiken wachten op verzenden";
        QTest::newRow("de") << "de"
                            << "1 Tauchgang wartet aufs Senden"
                            << "2 Tauchgänge warten aufs Senden";
        QTest::newRow("fr") << "fr"
                            << "1 plongée en attente d'envoi"
                            << "2 plongées en attente d'envoi";
        QTest::newRow("es") << "es"
                            << "1 inmersión pendiente de envío"
                            << "2 inmersiones pendientes de envío";
    }
    void pendingCount() {
        QFETCH(QString, locale);
        QFETCH(QString, one);
        QFETCH(QString, two);
        const AppLocalizations &table = AppLocalizations::load(locale);
        QCOMPARE(table.localeName(), locale);
        QCOMPARE(table.offlinePendingSync(1), one);
        QCOMPARE(table.offlinePendingSync(2), two);
    }

    void argumentsAreJoinedIn() {
        const AppLocalizations &en = AppLocalizations::load(QStringLiteral("en"));
        QCOMPARE(en.offlineDisconnectedPending(1), QStringLiteral("Not connected — 1 waiting to send"));
        QCOMPARE(en.offlineDisconnectedPending(12), QStringLiteral("Not connected — 12 waiting to send"));
        // A detail that looks like a placeholder is shown as it is.
        QCOMPARE(en.offlineSendFailedDetail(QStringLiteral("HTTP 500 {count}")),
                 QStringLiteral("Send failed — HTTP 500 {count}"));
        const AppLocalizations &nl = AppLocalizations::load(QStringLiteral("nl"));
        QCOMPARE(nl.offlineDisconnectedPending(3), QStringLiteral("Niet verbonden — 3 wachten op verzenden"));
        QCOMPARE(nl.offlineSendFailedDetail(QStringLiteral("x")), QStringLiteral("Verzenden mislukt — x"));
    }

    void tablesArePickedByLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("login");
        QTest::newRow("de_CH") << "de_CH" << true << "de"
                               << "Anmelden";
        QTest::newRow("fr-BE") << "fr-BE" << true << "fr"
                               << "Connexion";
        QTest::newRow("ES") << "ES" << true << "es"
                            << "Iniciar sesión";
        QTest::newRow("nl_NL") << "nl_NL" << true << "nl"
                               << "Inloggen";
        QTest::newRow("pt-BR") << "pt-BR" << false << "en"
                               << "Log in";
        QTest::newRow("empty") << "" << false << "en"
                               << "Log in";
    }
    void tablesArePickedByLanguage() {
        QFETCH(QString, locale);
        QFETCH(bool, supported);
        QFETCH(QString, table);
        QFETCH(QString, login);
        QCOMPARE(AppLocalizations::isSupported(locale), supported);
        QCOMPARE(AppLocalizations::load(locale).localeName(), table);
        QCOMPARE(AppLocalizations::load(locale).login(), login);
    }

    void languageNamesReadTheSameEverywhere() {
        for (const QString &language : UiCopy::languages()) {
            const AppLocalizations &table = AppLocalizations::load(language);
            QCOMPARE(table.languageDutch(), QStringLiteral("Nederlands"));
            QCOMPARE(table.languageEnglish(), QStringLiteral("English"));
            QCOMPARE(table.languageGerman(), QStringLiteral("Deutsch"));
            QCOMPARE(table.languageFrench(), QStringLiteral("Français"));
            QCOMPARE(table.languageSpanish(), QStringLiteral("Español"));
        }
    }

    void fixedTexts() {
        const AppLocalizations &de = AppLocalizations::load(QStringLiteral("de"));
        QCOMPARE(de.account(), QStringLiteral("Konto"));
        QCOMPARE(de.busy(), QStringLiteral("Bitte warten…"));
        QCOMPARE(de.navDive(), QStringLiteral("Tauchgang"));
        QCOMPARE(de.offlineSendFailed(), QStringLiteral("Senden fehlgeschlagen"));
        const AppLocalizations &fr = AppLocalizations::load(QStringLiteral("fr"));
        QCOMPARE(fr.loginAcceptTerms(),
                 QStringLiteral("J’accepte les conditions et la politique de confidentialité"));
        QCOMPARE(fr.loginHaveAccount(), QStringLiteral("Déjà un compte ? Se connecter"));
        QCOMPARE(AppLocalizations::load(QStringLiteral("es")).languageSystem(), QStringLiteral("Sistema"));
    }

    void ofFollowsTheScopeElseTheBoundLanguage() {
        QObject scope;
        scope.setProperty(UiCopy::scopeLanguageProperty, QStringLiteral("fr_FR"));
        QObject child(&scope);
        QCOMPARE(AppLocalizations::of(&child).localeName(), QStringLiteral("fr"));
        UiCopy::bind(QStringLiteral("nl"));
        QObject orphan;
        QCOMPARE(AppLocalizations::of(&orphan).localeName(), QStringLiteral("nl"));
        QCOMPARE(AppLocalizations::of(nullptr).navLogbook(), QStringLiteral("Logboek"));
    }
};

PELARVINDE_TEST(AppLocalizationsTest)
#include "tst_applocalizations.moc"
