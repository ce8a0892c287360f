#include "data/systemlocale.h"
#include "localescope.h"
#include "testregistry.h"

using testing::LocaleScope;

class SystemLocaleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void canonicalNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hyphen") << "de-ch"
                                << "de_CH";
        QTest::newRow("language only") << "NL"
                                       << "nl";
        QTest::newRow("already canonical") << "en_US"
                                           << "en_US";
        QTest::newRow("script") << "sr-latn-rs"
                                << "sr_Latn_RS";
        QTest::newRow("posix suffixes") << " nl_NL.UTF-8@euro "
                                        << "nl_NL";
        QTest::newRow("numeric region") << "es-419"
                                        << "es_419";
        // Names that look written so already, and those that only nearly are.
        QTest::newRow("script, canonical") << "zh_Hans_CN"
                                           << "zh_Hans_CN";
        QTest::newRow("long part as it comes") << "en_US_POSIX"
                                               << "en_US_POSIX";
        QTest::newRow("region in lower case") << "en_us"
                                              << "en_US";
        QTest::newRow("script in upper case") << "sr_LATN_RS"
                                              << "sr_Latn_RS";
        QTest::newRow("empty part") << "nl__NL"
                                    << "nl_NL";
        QTest::newRow("language in upper case") << "NL_nl"
                                                << "nl_NL";
    }
    void canonicalNames() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(canonicalLocaleName(name), expected);
    }

    void syncSetsTheDefaultLocale() {
        LocaleScope scope(QStringLiteral("nl_NL"));
        QCOMPARE(syncSystemLocale(QStringLiteral("de-ch")), QStringLiteral("de_CH"));
        QCOMPARE(QLocale().name(), QStringLiteral("de_CH"));
        QCOMPARE(formattingLocaleName(), QStringLiteral("de_CH"));
        // Without a locale the platform's own is taken.
        QCOMPARE(syncSystemLocale(), QStringLiteral("nl_NL"));
        QCOMPARE(QLocale().name(), QStringLiteral("nl_NL"));
        scope.locale.name.clear();
        scope.locale.preferred = {QStringLiteral("fr-FR")};
        QCOMPARE(syncSystemLocale(), QStringLiteral("fr_FR"));
    }

    void initSyncsAndCompletes() {
        LocaleScope scope(QStringLiteral("es_ES"));
        QLocale::setDefault(QLocale::c());
        QCoro::waitFor(initSystemLocale());
        QCOMPARE(QLocale().name(), QStringLiteral("es_ES"));
    }

    void numberLocaleSources() {
        LocaleScope scope(QStringLiteral("nl-be"));
        syncSystemLocale(QStringLiteral("en"));
        QCOMPARE(numberLocaleName(), QStringLiteral("nl_BE"));
        scope.locale.name = QStringLiteral("  ");
        scope.locale.preferred = {QStringLiteral("de-AT")};
        QCOMPARE(numberLocaleName(), QStringLiteral("de_AT"));
        scope.locale.preferred.clear();
        QCOMPARE(numberLocaleName(), QStringLiteral("en"));
    }

    void platformNameIsTrimmed() {
        LocaleScope scope(QStringLiteral(" nl_NL "));
        QCOMPARE(platformLocaleName(), std::optional(QStringLiteral("nl_NL")));
        scope.locale.name = QStringLiteral(" ");
        QCOMPARE(platformLocaleName(), std::nullopt);
    }

    void countryCodes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("region"); // what the platform reports besides the name
        QTest::addColumn<QString>("expected");
        QTest::newRow("from the name") << "en_GB"
                                       << ""
                                       << "GB";
        QTest::newRow("lower-case region") << "pt-br"
                                           << ""
                                           << "BR";
        QTest::newRow("after a script") << "sr_Latn_RS"
                                        << ""
                                        << "RS";
        QTest::newRow("no region in the name") << "nl"
                                               << "be"
                                               << "BE";
        QTest::newRow("numeric region falls through") << "es_419"
                                                      << "MX"
                                                      << "MX";
        QTest::newRow("retired region") << "my"
                                        << "BU"
                                        << "MM";
        QTest::newRow("retired zaire") << "fr"
                                       << "ZR"
                                       << "CD";
        QTest::newRow("none at all") << "nl"
                                     << ""
                                     << "";
    }
    void countryCodes() {
        QFETCH(QString, name);
        QFETCH(QString, region);
        QFETCH(QString, expected);
        LocaleScope scope(name);
        scope.locale.region = region;
        QCOMPARE(systemCountryCode().value_or(QString()), expected);
    }

    void infersUnits_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("tempScale");
        QTest::addColumn<QString>("units");
        QTest::newRow("GB") << "en_GB"
                            << "c"
                            << "metric";
        QTest::newRow("LR") << "en_LR"
                            << "c"
                            << "imperial";
        QTest::newRow("PR") << "es_PR"
                            << "f"
                            << "metric";
        QTest::newRow("US") << "en_US"
                            << "f"
                            << "imperial";
        QTest::newRow("MM") << "my_MM"
                            << "c"
                            << "imperial";
        QTest::newRow("no region") << "nl"
                                   << "c"
                                   << "metric";
    }
    void infersUnits() {
        QFETCH(QString, locale);
        QFETCH(QString, tempScale);
        QFETCH(QString, units);
        LocaleScope scope(locale);
        scope.locale.region.clear();
        QCOMPARE(inferLogbookUnitsFromSystem(), (LogbookUnits{tempScale, units}));
    }
};

PELARVINDE_TEST(SystemLocaleTest)
#include "tst_systemlocale.moc"
