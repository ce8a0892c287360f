#include "data/countries.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {

const char *const kTableOrder =
    "AF AX AL DZ AS VI AD AO AI AQ AG AR AM AW AU AZ BS BH BD BB BE BZ BJ BM BT BO BQ BA BW BV BR IO VG BN "
    "BG BF BI "
    "KH CA CF CL CN CX CC CO KM CG CD CK CR CU CW CY DK DJ DM DO DE EC EG SV GQ ER EE SZ ET FO FK FJ PH FI "
    "FR GF PF "
    "TF GA GM GE GH GI GD GR GL GP GU GT GG GN GW GY HT HM HN HU HK IE IS IN ID IQ IR IL IT CI JM JP YE JE "
    "JO KY CV "
    "CM KZ KE KG KI KW HR LA LS LV LB LR LY LI LT LU MO MG MW MV MY ML MT IM MA MH MQ MR MU YT MX FM MD MC "
    "MN ME MS "
    "MZ MM NA NR NL NP NI NC NZ NE NG NU KP MK MP NO NF UG UA UZ OM TL AT PK PW PS PA PG PY PE PN PL PT PR "
    "QA RE RO "
    "RU RW BL KN LC PM VC SB WS SM ST SA SN RS SC SL SG SH MF SX SI SK SD SO ES SJ LK SR SY TJ TW TZ TH TG "
    "TK TO TT "
    "TD CZ TN TR TM TC TV UY VU VA VE AE US GB VN WF EH BY ZM ZW ZA GS KR SS SE CH";

const QStringList &preferred() {
    static const QStringList codes =
        QStringLiteral("NL BE DE FR ES IT EG ID MV TH AU MX HR GR MT CY CW AW BQ SX").split(QLatin1Char(' '));
    return codes;
}

// The row the tests look at, by code.
const WorldCountry &row(const char *code) {
    return *countryByCode(QString::fromLatin1(code));
}

QString code(const WorldCountry *country) {
    return country ? country->code : QStringLiteral("none");
}

} // namespace

class CountriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void tableHoldsEveryCodeOnceInOrder() {
        const QStringList expected = QString::fromLatin1(kTableOrder).split(QLatin1Char(' '));
        QCOMPARE(expected.size(), 248);
        QStringList codes;
        for (const auto &c : worldCountries()) {
            codes << c.code;
            for (const QString &name : {c.nameNl, c.nameEn, c.nameDe, c.nameFr, c.nameEs})
                QVERIFY2(!name.trimmed().isEmpty() && name == name.trimmed(), qPrintable(c.code));
        }
        QCOMPARE(codes, expected);
        QVERIFY(!codes.contains(QStringLiteral("UM")));
    }

    void everyRowIsFoundByItsCodeAndNames() {
        for (const auto &c : worldCountries()) {
            QCOMPARE(countryByCode(c.code.toLower()), &c);
            for (const QString &name : c.searchNames()) {
                QVERIFY2(countryFromStored(name) == &c, qPrintable(c.code + QLatin1Char(' ') + name));
                QVERIFY2(countryFromStored(name.toUpper()) == &c, qPrintable(name));
                if (name.size() > 2) // shorter queries match codes only
                    QVERIFY2(countryCodeMatchesQuery(c.code, name), qPrintable(name));
            }
        }
    }

    void namesInEveryLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("names"); // nl, en, de, fr, es
        const auto add = [](const char *c, QStringList names) {
            QTest::newRow(c) << QString::fromLatin1(c) << names;
        };
        add("AF", {"Afghanistan", "Afghanistan", "Afghanistan", "Afghanistan", "Afganistán"});
        add("AX", {"Åland", "Åland", "Åland", "Åland", "Åland"});
        add("VI", {"Amerikaanse Maagdeneilanden", "U.S. Virgin Islands", "Amerikanische Jungferninseln",
                   "Îles Vierges des États-Unis", "Islas Vírgenes de EE. UU."});
        add("BS", {"Bahama’s", "Bahamas", "Bahamas", "Bahamas", "Bahamas"});
        add("CI", {"Ivoorkust", "Ivory Coast", "Elfenbeinküste", "Côte d'Ivoire", "Costa de Marfil"});
        add("CD", {"Congo-Kinshasa", "Congo-Kinshasa", "Kongo-Kinshasa", "Congo-Kinshasa", "Congo-Kinshasa"});
        add("TL", {"Oost-Timor", "East Timor", "Osttimor", "Timor oriental", "Timor Oriental"});
        add("BQ", {"Bonaire, Sint Eustatius en Saba", "Bonaire, Sint Eustatius and Saba",
                   "Bonaire, Sint Eustatius und Saba", "Bonaire, Saint-Eustache et Saba",
                   "Bonaire, San Eustaquio y Saba"});
        add("SX", {"Sint Maarten", "Sint Maarten", "Sint Maarten", "Saint-Martin (NL)", "Sint Maarten"});
        add("MF", {"Sint-Maarten (FR)", "Saint Martin (FR)", "Saint-Martin (FR)", "Saint-Martin (FR)",
                   "San Martín (FR)"});
        add("HK", {"Hongkong", "Hong Kong", "Hongkong", "Hong Kong", "Hong Kong"});
        add("VA", {"Vaticaanstad", "Vatican City", "Vatikanstadt", "Vatican", "Ciudad del Vaticano"});
        add("CH", {"Zwitserland", "Switzerland", "Schweiz", "Suisse", "Suiza"});
    }
    void namesInEveryLanguage() {
        QFETCH(QString, code);
        QFETCH(QStringList, names);
        const WorldCountry *c = countryByCode(code);
        QVERIFY(c);
        QCOMPARE((QStringList{c->nameFor(QStringLiteral("nl")), c->nameFor(QStringLiteral("en")),
                              c->nameFor(QStringLiteral("de")), c->nameFor(QStringLiteral("fr")),
                              c->nameFor(QStringLiteral("es"))}),
                 names);
        QCOMPARE(c->nameFor(QStringLiteral("it")), names.first());
    }

    void nameFollowsTheBoundLanguage() {
        UiCopy::bind(QStringLiteral("de"));
        QCOMPARE(row("EG").name(), QStringLiteral("Ägypten"));
        UiCopy::bind(QStringLiteral("nl"));
        QCOMPARE(row("EG").name(), QStringLiteral("Egypte"));
    }

    void searchNamesAddAliases() {
        QCOMPARE(row("NL").searchNames(), (QStringList{"Nederland", "Netherlands", "Niederlande", "Pays-Bas",
                                                       "Países Bajos", "Holland", "The Netherlands"}));
        QCOMPARE(row("AL").searchNames().size(), 5);
    }

    void folds() {
        QCOMPARE(foldCountryText(QStringLiteral("  Côte d’Ivoire ")), QStringLiteral("cote d'ivoire"));
        QCOMPARE(foldCountryText(QStringLiteral("ÅÆŒßÑÇØÿ´‘`")), QStringLiteral("aaeoessncoy'''"));
        QCOMPARE(foldCountryText(QStringLiteral("Ελλάδα")), QStringLiteral("ελλάδα"));
    }

    void looksUpByCode() {
        QCOMPARE(code(countryByCode(QStringLiteral("al"))), QStringLiteral("AL"));
        QCOMPARE(code(countryByCode(QStringLiteral("ALB"))), QStringLiteral("none"));
        QCOMPARE(code(countryByCode(QStringLiteral("  "))), QStringLiteral("none"));
        QCOMPARE(code(countryByCode(QString())), QStringLiteral("none"));
        QCOMPARE(code(countryByCode(QStringLiteral("UM"))), QStringLiteral("none"));
    }

    void readsStoredValues_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        for (const char *text : {"Albanië", "albanie", "ALBANIEN", "Albania", " al "})
            QTest::newRow(text) << QString::fromUtf8(text) << "AL";
        for (const char *text : {"Nederland", "pays-bas", "Paises Bajos", "Holland", "the netherlands"})
            QTest::newRow(text) << QString::fromUtf8(text) << "NL";
        for (const char *text : {"Ivoorkust", "Côte d'Ivoire", "Côte d’Ivoire", "cote d`ivoire"})
            QTest::newRow(text) << QString::fromUtf8(text) << "CI";
        QTest::newRow("egypte") << "egypte"
                                << "EG";
        QTest::newRow("alias UK") << "uk"
                                  << "GB";
        QTest::newRow("part of a name") << "Alban"
                                        << "none";
        QTest::newRow("blank") << "  "
                               << "none";
        QTest::newRow("unknown") << "Atlantis"
                                 << "none";
    }
    void readsStoredValues() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(code(countryFromStored(stored)), expected);
    }

    void codeFromPlaceText() {
        QCOMPARE(countryCodeFromText(QString(), QStringLiteral("Ksamil, Albanië")),
                 std::optional(QStringLiteral("AL")));
        QCOMPARE(countryCodeFromText(QString(), QStringLiteral("Ksamil,  ")), std::nullopt);
        QCOMPARE(countryCodeFromText(QString(), QStringLiteral("Dahab\nEgypte\n")),
                 std::optional(QStringLiteral("EG")));
        QCOMPARE(countryCodeFromText(QStringLiteral("Malta"), QStringLiteral("Ksamil, Albanië")),
                 std::optional(QStringLiteral("MT")));
        QCOMPARE(countryCodeFromText(QString(), QString()), std::nullopt);
    }

    void resolvesCodes() {
        QCOMPARE(resolvedCountryCode(QStringLiteral("xx"), QString()), std::optional(QStringLiteral("XX")));
        QCOMPARE(resolvedCountryCode(QString(), QStringLiteral("Duitsland")),
                 std::optional(QStringLiteral("DE")));
        QCOMPARE(resolvedCountryCode(QStringLiteral("DEU"), QStringLiteral("Duitsland")),
                 std::optional(QStringLiteral("DE")));
        QCOMPARE(resolvedCountryCode(QString(), QStringLiteral("Atlantis")), std::nullopt);
    }

    void matchesQueries_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("code") << "AL"
                              << "al" << true;
        QTest::newRow("start of a name") << "AL"
                                         << "alban" << true;
        QTest::newRow("too short for a name") << "AL"
                                              << "an" << false;
        QTest::newRow("inside a name") << "AL"
                                       << "bani" << true;
        QTest::newRow("accents folded") << "CI"
                                        << "côte" << true;
        QTest::newRow("blanks collapsed") << "US"
                                          << "united   states" << true;
        QTest::newRow("alias") << "AE"
                               << "uae" << true;
        QTest::newRow("blank query") << "AL"
                                     << "  " << false;
        QTest::newRow("unknown code") << "XX"
                                      << "xx" << false;
    }
    void matchesQueries() {
        QFETCH(QString, code);
        QFETCH(QString, query);
        QFETCH(bool, matches);
        QCOMPARE(countryCodeMatchesQuery(code, query), matches);
    }

    void listsMatchesPreferredFirst() {
        for (const char *language : {"nl", "en", "fr"}) {
            UiCopy::bind(QString::fromLatin1(language));
            const auto all = countriesMatching(QString());
            QCOMPARE(all.size(), 248);
            const auto split = std::find_if(all.cbegin(), all.cend(), [](const WorldCountry *c) {
                return !preferred().contains(c->code);
            });
            QCOMPARE(split - all.cbegin(), preferred().size());
            const auto sortedByName = [&](auto from, auto to) {
                return std::is_sorted(from, to, [&](const WorldCountry *a, const WorldCountry *b) {
                    return a->name().toLower() < b->name().toLower();
                });
            };
            QVERIFY(sortedByName(all.cbegin(), split));
            QVERIFY(sortedByName(split, all.cend()));
        }
        UiCopy::bind(QStringLiteral("en"));
        const auto nl = countriesMatching(QStringLiteral("ne"));
        QVERIFY(!nl.isEmpty());
        // Short queries match inside names too: "Niederlande", "Niger", "Allemagne".
        QVERIFY(preferred().contains(nl.first()->code));
        for (const char *expected : {"NL", "NE", "DE"}) {
            QVERIFY2(std::any_of(nl.cbegin(), nl.cend(),
                                 [&](const WorldCountry *c) { return c->code == expected; }),
                     expected);
        }
        QCOMPARE(countriesMatching(QStringLiteral("Côte")).size(), 1);
        QCOMPARE(countriesMatching(QStringLiteral("zzz")).size(), 0);
    }

    void localizesCountryLabels() {
        UiCopy::bind(QStringLiteral("fr"));
        QCOMPARE(
            localizedPlaceLabel(QStringLiteral("AL"), QStringLiteral("Albania"), QStringLiteral("country")),
            QStringLiteral("Albanie"));
        QCOMPARE(
            localizedPlaceLabel(QStringLiteral("XX"), QStringLiteral("Label"), QStringLiteral("country")),
            QStringLiteral("Label"));
        QCOMPARE(localizedPlaceLabel(QStringLiteral("AL"), QStringLiteral("Tirana"), QStringLiteral("city")),
                 QStringLiteral("Tirana"));
    }
};

PELARVINDE_TEST(CountriesTest)
#include "tst_countries.moc"
