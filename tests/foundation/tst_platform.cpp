#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "platform/linux/envlocale.h"
#include "testregistry.h"

class PlatformTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void standInsNeverClaimSuccess() {
        platform::install({});
        const auto &s = platform::services();
        QVERIFY(!platform::passkeys().isSupported());
        const auto passkey = QCoro::waitFor(platform::passkeys().authenticate(QStringLiteral("{}")));
        QVERIFY(!passkey.ok);
        QVERIFY(!passkey.error.isEmpty());
        QVERIFY(!QCoro::waitFor(platform::push().token()).has_value());
        QVERIFY(!platform::brightness().set(0.9));
        QCOMPARE(QCoro::waitFor(platform::shareSheet().share({}, {}, {})),
                 platform::ShareSheet::Outcome::Unavailable);
        const auto stored =
            QCoro::waitFor(platform::secureStorage().write(QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(!stored.ok);
        QVERIFY(!QCoro::waitFor(platform::urlOpener().openUrl(QUrl(QStringLiteral("https://example.org")))));
        QVERIFY(s.clock != nullptr);
    }

    void fakesInstallAndUninstall() {
        {
            testing::FakePlatform fake;
            QVERIFY(
                QCoro::waitFor(platform::secureStorage().write(QStringLiteral("a"), QStringLiteral("1"))).ok);
            QCOMPARE(fake.secureStorage.items.value(QStringLiteral("a")), QStringLiteral("1"));
            fake.clock.advanceSecs(5);
            QCOMPARE(platform::clock().nowMs(), 1'767'225'605'000);
            int seen = -1;
            const int id = platform::connectivity().changed.add([&](bool up) { seen = up; });
            fake.connectivity.setUp(false);
            QCOMPARE(seen, 0);
            platform::connectivity().changed.remove(id);
            QVERIFY(
                QCoro::waitFor(platform::urlOpener().openUrl(QUrl(QStringLiteral("https://example.org/a")))));
            QCOMPARE(fake.urlOpener.opened.size(), 1);
        }
        QVERIFY(!QCoro::waitFor(platform::urlOpener().openUrl(QUrl(QStringLiteral("https://example.org")))));
    }

    void anInnerFakeGivesBackTheOuterOne() {
        testing::FakePlatform outer;
        {
            testing::FakePlatform inner;
            QVERIFY(QCoro::waitFor(
                platform::urlOpener().openUrl(QUrl(QStringLiteral("https://example.org/in")))));
            QCOMPARE(inner.urlOpener.opened.size(), 1);
        }
        QVERIFY(
            QCoro::waitFor(platform::urlOpener().openUrl(QUrl(QStringLiteral("https://example.org/out")))));
        QCOMPARE(outer.urlOpener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/out"))});
        QCOMPARE(&platform::clock(), static_cast<const platform::Clock *>(&outer.clock));
    }

    void aFakeGivesBackTheLanguageItFound() {
        UiCopy::bind(QStringLiteral("de"));
        {
            testing::FakePlatform platform;
            UiCopy::bind(QStringLiteral("fr"));
        }
        QCOMPARE(UiCopy::boundLanguage(), QStringLiteral("de"));
        UiCopy::bind(QStringLiteral("en"));
    }

    void environmentLocale_data() {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcNumeric");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("country");
        QTest::newRow("lang only") << QByteArray() << QByteArray() << QByteArray("nl_NL.UTF-8") << "nl_NL"
                                   << "NL";
        QTest::newRow("numeric wins over lang")
            << QByteArray() << QByteArray("de_DE.UTF-8") << QByteArray("en_US.UTF-8") << "de_DE"
            << "DE";
        QTest::newRow("all wins") << QByteArray("fr_BE.UTF-8@euro") << QByteArray("de_DE")
                                  << QByteArray("en_US") << "fr_BE"
                                  << "BE";
        QTest::newRow("C is unset") << QByteArray("C") << QByteArray("POSIX") << QByteArray("es_ES")
                                    << "es_ES"
                                    << "ES";
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << "en_US"
                                 << "US";
    }
    void environmentLocale() {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcNumeric);
        QFETCH(QByteArray, lang);
        QFETCH(QString, name);
        QFETCH(QString, country);
        const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_NUMERIC"), qgetenv("LANG")};
        auto set = [](const char *var, const QByteArray &v) {
            v.isEmpty() ? qunsetenv(var) : qputenv(var, v);
        };
        set("LC_ALL", lcAll);
        set("LC_NUMERIC", lcNumeric);
        set("LANG", lang);
        platform::EnvLocale locale;
        QCOMPARE(locale.platformLocaleName(), name);
        QCOMPARE(locale.systemCountryCode(), country);
        set("LC_ALL", saved[0]);
        set("LC_NUMERIC", saved[1]);
        set("LANG", saved[2]);
    }
};

PELARVINDE_TEST(PlatformTest)
#include "tst_platform.moc"
