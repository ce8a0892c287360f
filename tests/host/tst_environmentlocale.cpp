/*
 * Checks that locale variables in the process environment decide the interface language and the
 * logbook units, and that a locale change sent to the application reaches the lifecycle's
 * listeners. The first test is driven by a table: it sets the variables, installs EnvLocale in an
 * otherwise fake platform, asks the language controller and the unit inference, and puts the
 * environment back before it compares. The second sends events straight to the application object
 * and counts the calls.
 */
#include "data/systemlocale.h"
#include "fakeplatform.h"
#include "platform/linux/applicationlifecycle.h"
#include "platform/linux/envlocale.h"
#include "root/languagecontroller.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

// The desktop's own locale and lifecycle services, as the host registers them.
class EnvironmentLocaleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The process environment as a desktop session sets it: "system" speaks the language
    // of the messages locale, the units follow the formatting locale's region.
    void theEnvironmentDecidesLanguageAndUnits_data() {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lcNumeric");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("units");
        // LANG is French here to show that it loses to both specific variables: the texts follow
        // de_DE, the units the US region of LC_NUMERIC.
        QTest::newRow("German texts, American numbers")
            << QByteArray() << QByteArray("de_DE.UTF-8") << QByteArray("en_US.UTF-8") << QByteArray("fr_FR.UTF-8")
            << QStringLiteral("de") << QStringLiteral("imperial");
        QTest::newRow("LANG alone") << QByteArray() << QByteArray() << QByteArray() << QByteArray("nl_NL.UTF-8")
                                    << QStringLiteral("nl") << QStringLiteral("metric");
        QTest::newRow("LC_ALL over both") << QByteArray("es_ES.UTF-8") << QByteArray("de_DE") << QByteArray("en_US")
                                          << QByteArray("fr_FR") << QStringLiteral("es") << QStringLiteral("metric");
        // "C" names neither a language nor a region, so the expected result is the fallback,
        // English and metric.
        QTest::newRow("the C locale of a container")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << QStringLiteral("en")
            << QStringLiteral("metric");
        QTest::newRow("POSIX everywhere") << QByteArray("POSIX") << QByteArray() << QByteArray() << QByteArray("C")
                                          << QStringLiteral("en") << QStringLiteral("metric");
    }
    void theEnvironmentDecidesLanguageAndUnits() {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lcNumeric);
        QFETCH(QByteArray, lang);
        QFETCH(QString, language);
        QFETCH(QString, units);
        const char *names[] = {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG", "LANGUAGE"};
        // The fifth value, for LANGUAGE, is empty in each row, so the variable is unset and a
        // developer's own setting cannot colour the result.
        const QByteArray values[] = {lcAll, lcMessages, lcNumeric, lang, QByteArray()};
        QByteArray saved[5];
        for (int i = 0; i < 5; ++i) {
            // qgetenv gives an empty array for an unset variable as well as for an empty one; both
            // are unset again afterwards.
            saved[i] = qgetenv(names[i]);
            values[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], values[i]);
        }
        testing::FakePlatform platform;
        platform::EnvLocale environment;
        auto services = platform.registry();
        services.locale = &environment;
        platform.install(services);
        LanguageController controller;
        // Both answers are taken while the row's variables are in force. The comparisons wait
        // until the old values are back, because a failing QCOMPARE leaves the function at once
        // and would pass the changed environment on to the next row.
        const QString resolved = controller.resolve();
        const QString inferred = inferLogbookUnitsFromSystem().units;
        for (int i = 0; i < 5; ++i)
            saved[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
        QCOMPARE(resolved, language);
        QCOMPARE(inferred, units);
    }

    void aLocaleChangeOfTheToolkitIsTold() {
        platform::ApplicationLifecycle lifecycle;
        int told = 0;
        lifecycle.localesChanged.add([&told] { ++told; });
        QEvent change(QEvent::LocaleChange);
        // sendEvent delivers before it returns, so the count can be compared without waiting.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCOMPARE(told, 1);
        // Other events are not.
        QEvent other(QEvent::FontChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &other);
        QCOMPARE(told, 1);
    }
};

PELARVINDE_TEST(EnvironmentLocaleTest)
#include "tst_environmentlocale.moc"
