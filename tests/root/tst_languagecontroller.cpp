/*
 * Covers how the interface language is chosen: from the stored preference, from the profile, from
 * the system locale or from a fallback. Most tests put their inputs into a `FakePlatform` first,
 * then create a `LanguageController` and read back its preference, its resolved language and its
 * `changed` signals. The preference may be "system", while `resolve` gives a concrete language.
 * The last test needs no controller, as it calls the two free functions that decide whether an
 * account lacks a language and which one to give it.
 */
#include "fakeplatform.h"
#include "root/languagecontroller.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

class LanguageControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedChoices_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<QString>("preference");
        QTest::addColumn<bool>("hasStoredChoice");
        QTest::newRow("nothing stored") << QVariant() << QStringLiteral("system") << false;
        QTest::newRow("English with blanks and capitals")
            << QVariant(QStringLiteral("EN ")) << QStringLiteral("en") << true;
        // An unsupported language still counts as a stored choice, although the preference reads
        // as "system".
        QTest::newRow("Italian reads as system")
            << QVariant(QStringLiteral("it")) << QStringLiteral("system") << true;
        QTest::newRow("system") << QVariant(QStringLiteral("system")) << QStringLiteral("system") << true;
    }
    void storedChoices() {
        QFETCH(QVariant, stored);
        QFETCH(QString, preference);
        QFETCH(bool, hasStoredChoice);
        testing::FakePlatform platform;
        // An invalid value is not written at all, so the key stays absent instead of holding an
        // empty entry.
        if (stored.isValid()) platform.preferences.setValue(QStringLiteral("app_ui_language"), stored);
        LanguageController controller;
        QSignalSpy changed(&controller, &LanguageController::changed);
        controller.load();
        QCOMPARE(controller.preferenceCode(), preference);
        QCOMPARE(controller.hasStoredChoice(), hasStoredChoice);
        // The signal follows the stored choice and not the preference: a stored "system" leaves
        // the preference where it was, yet `changed` fires once.
        QCOMPARE(changed.count(), hasStoredChoice ? 1 : 0);
    }

    void resolution_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("systemName");
        QTest::addColumn<QString>("fallback"); // empty: none given
        QTest::addColumn<QString>("resolved");
        QTest::newRow("a choice beats the system")
            << QStringLiteral("fr") << QStringLiteral("de_DE") << QStringLiteral("") << QStringLiteral("fr");
        QTest::newRow("Swiss German") << QStringLiteral("system") << QStringLiteral("de_CH")
                                      << QStringLiteral("") << QStringLiteral("de");
        QTest::newRow("a dash") << QStringLiteral("system") << QStringLiteral("nl-BE") << QStringLiteral("")
                                << QStringLiteral("nl");
        // The system does have a name here, but neither it nor the fallback is an offered
        // language, so English is the end of the chain.
        QTest::newRow("Brazilian Portuguese falls to English")
            << QStringLiteral("system") << QStringLiteral("pt_BR") << QStringLiteral("pt")
            << QStringLiteral("en");
        QTest::newRow("no system name, the fallback decides")
            << QStringLiteral("system") << QStringLiteral("") << QStringLiteral("es_MX")
            << QStringLiteral("es");
        QTest::newRow("no system name, a foreign fallback")
            << QStringLiteral("system") << QStringLiteral("") << QStringLiteral("it_IT")
            << QStringLiteral("en");
    }
    void resolution() {
        QFETCH(QString, choice);
        QFETCH(QString, systemName);
        QFETCH(QString, fallback);
        QFETCH(QString, resolved);
        testing::FakePlatform platform;
        platform::FixedLocale locale(systemName);
        auto services = platform.registry();
        // The registry holds a pointer to `locale`, so `locale` is declared before the controller
        // and outlives it. The changed registry has to be installed before the controller resolves
        // anything.
        services.locale = &locale;
        platform.install(services);
        LanguageController controller;
        // Sets the choice without going through the stored preferences.
        controller.applyFromProfile(choice);
        // The table writes "no fallback" as an empty string, which is turned into an empty
        // optional here.
        QCOMPARE(controller.resolve(fallback.isEmpty() ? std::nullopt : std::optional<QString>(fallback)),
                 resolved);
    }

    void choosingStoresEvenTheCurrentLanguageOnce() {
        testing::FakePlatform platform;
        LanguageController controller;
        QSignalSpy changed(&controller, &LanguageController::changed);
        // "system" is already the preference of a fresh controller, so the value does not change.
        // The call still counts as a choice: it is stored and signalled. The second call finds the
        // choice stored and stays silent.
        controller.setPreference(UiLanguage::system);
        QVERIFY(controller.hasStoredChoice());
        QCOMPARE(platform.preferences.value(QStringLiteral("app_ui_language")).toString(),
                 QStringLiteral("system"));
        QCOMPARE(changed.count(), 1);
        controller.setPreference(UiLanguage::system);
        QCOMPARE(changed.count(), 1);
        // From then on the profile moves the interface but stores nothing.
        controller.applyFromProfile(QStringLiteral("de"));
        // The profile changes the preference in memory and signals it, which makes the second
        // `changed`, while the stored value remains "system".
        QCOMPARE(controller.preferenceCode(), QStringLiteral("de"));
        QCOMPARE(platform.preferences.value(QStringLiteral("app_ui_language")).toString(),
                 QStringLiteral("system"));
        QCOMPARE(changed.count(), 2);
    }

    void accountLanguageSeeds_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("uiLocale");
        QTest::addColumn<bool>("unset");
        QTest::addColumn<QString>("seed"); // empty: none
        QTest::newRow("set") << QStringLiteral("fr") << QStringLiteral("en") << false << QString();
        QTest::newRow("set with capitals")
            << QStringLiteral(" NL ") << QStringLiteral("en") << false << QString();
        QTest::newRow("empty") << QString() << QStringLiteral("de") << true << QStringLiteral("de");
        QTest::newRow("system") << QStringLiteral("system") << QStringLiteral("es_ES") << true
                                << QStringLiteral("es");
        QTest::newRow("another language")
            << QStringLiteral("it") << QStringLiteral("nl") << true << QStringLiteral("nl");
        // Unset and seed are separate answers: this account has no language, but pt_BR is not
        // offered, so there is nothing to seed.
        QTest::newRow("a foreign UI locale") << QString() << QStringLiteral("pt_BR") << true << QString();
    }
    void accountLanguageSeeds() {
        QFETCH(QString, profile);
        QFETCH(QString, uiLocale);
        QFETCH(bool, unset);
        QFETCH(QString, seed);
        QCOMPARE(accountLocaleUnset(profile), unset);
        // `value_or` turns a missing seed into the empty string that the table uses for "none".
        QCOMPARE(accountLocaleSeed(profile, uiLocale).value_or(QString()), seed);
    }
};

PELARVINDE_TEST(LanguageControllerTest)
#include "tst_languagecontroller.moc"
