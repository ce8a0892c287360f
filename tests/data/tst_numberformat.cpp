/*
 * Checks number and money formatting and the parsing of typed numbers across locales. The
 * functions under test take no locale argument, so each test first puts a LocaleScope in place and
 * keeps it alive through the calls. Formatting and parsing each have their own tables of rows, and
 * a further test joins them by formatting values in the locales Qt knows and parsing the results
 * back. Money rows cover the choice of symbol or code, its position and the currency's own number
 * of decimals.
 */
#include "data/numberformat.h"
#include "localescope.h"
#include "testregistry.h"

using testing::LocaleScope;

class NumberFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatsDecimals_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("maxDigits");
        QTest::addColumn<bool>("grouping");
        QTest::addColumn<int>("minDigits");
        QTest::addColumn<QString>("expected");
        // The maximum of one decimal rounds 1234.56 to 1234.6 before the locale's marks are
        // applied.
        QTest::newRow("en grouped") << "en_US" << 1234.56 << 1 << true << 0 << "1,234.6";
        QTest::newRow("nl grouped") << "nl_NL" << 1234.56 << 1 << true << 0 << "1.234,6";
        // A minimum equal to the maximum pads: 1234.5 with two and two gives "1234,50", and
        // grouping is off, so no dot appears.
        QTest::newRow("de ungrouped, forced digits") << "de_DE" << 1234.5 << 2 << false << 2 << "1234,50";
        QTest::newRow("fr narrow space") << "fr_FR" << 12345.6 << 1 << true << 0 << "12\u202F345,6";
        QTest::newRow("trailing zeros dropped") << "en_US" << 18.0 << 2 << true << 0 << "18";
        // Zeros are dropped only down to the minimum: 18.1 at three decimals is 18.100, and with a
        // minimum of two it stops at 18.10.
        QTest::newRow("kept down to the minimum") << "en_US" << 18.1 << 3 << true << 2 << "18.10";
        // When the two limits conflict the maximum wins, so 1.26 becomes 1.3 and is not padded to
        // three decimals.
        QTest::newRow("minimum above maximum") << "en_US" << 1.26 << 1 << true << 3 << "1.3";
        QTest::newRow("negative") << "en_US" << -1234.5 << 1 << true << 0 << "-1,234.5";
        // Locales with a minimum grouping of two leave four digits alone, but once they
        // group, every group has three digits.
        QTest::newRow("es millions") << "es_ES" << 1234567.25 << 2 << true << 0 << "1.234.567,25";
        QTest::newRow("es four digits") << "es_ES" << 1234.5 << 1 << true << 0 << "1234,5";
        QTest::newRow("es five digits") << "es_ES" << 12345.0 << 0 << true << 0 << "12.345";
        QTest::newRow("es billions") << "es_ES" << 1234567890.0 << 0 << true << 0 << "1.234.567.890";
        QTest::newRow("pl negative millions") << "pl_PL" << -1234567.5 << 1 << true << 0
                                              << "-1\u00A0234\u00A0567,5";
        QTest::newRow("es ungrouped") << "es_ES" << 1234567.0 << 0 << false << 0 << "1234567";
        // The three-digit rule for large numbers must not override locales with other group sizes:
        // here the last group has three digits and those before it two.
        QTest::newRow("Indian groups stay") << "en_IN" << 1234567.0 << 0 << true << 0 << "12,34,567";
    }
    void formatsDecimals() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(int, maxDigits);
        QFETCH(bool, grouping);
        QFETCH(int, minDigits);
        QFETCH(QString, expected);
        // Declared before the formatting call and kept until the slot ends, since formatDecimal
        // has no parameter for the locale.
        LocaleScope scope(locale);
        QCOMPARE(formatDecimal(value, maxDigits, grouping, minDigits), expected);
    }

    // Text meant for input fields takes the locale's decimal mark but no group marks, so 1234.5 is
    // "1234,5" in Dutch and not "1.234,5".
    void inputFormsNeverGroup() {
        LocaleScope scope(QStringLiteral("nl_NL"));
        QCOMPARE(formatInputDecimal(1234.5), QStringLiteral("1234,5"));
        // An explicit digit count pads in formatInputDecimal, so 12 becomes "12,00"; without one,
        // 1234.5 above keeps its single decimal.
        QCOMPARE(formatInputDecimal(12, 2), QStringLiteral("12,00"));
        QCOMPARE(formatInputNumber(1234.0), QStringLiteral("1234"));
        QCOMPARE(formatInputNumber(1234.56, 2), QStringLiteral("1234,56"));
    }

    void numbersFollowTheSystemNotTheInterface() {
        LocaleScope scope(QStringLiteral("nl_NL"));
        // Passing English here must leave number marks alone: the Dutch scope still decides, and
        // the result is "1.234,5".
        syncSystemLocale(QStringLiteral("en"));
        QCOMPARE(formatDecimal(1234.5, 1), QStringLiteral("1.234,5"));
    }

    void parsesTypedNumbers_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<double>("expected");
        // These rows must give the same result in a locale with a decimal dot and in one with a
        // decimal comma. The locale goes into the row name so that the rows can be told apart.
        for (const char *locale : {"en_US", "de_DE"}) {
            // With both marks present the last one is the decimal mark, whatever the locale says:
            // "1.234,5" and "1,234.5" are both 1234.5.
            QTest::addRow("%s both marks, comma last", locale) << locale << "1.234,5" << true << 1234.5;
            QTest::addRow("%s both marks, dot last", locale) << locale << "1,234.5" << true << 1234.5;
            QTest::addRow("%s unicode minus", locale) << locale << "\u22123" << true << -3.0;
            QTest::addRow("%s narrow no-break space", locale) << locale << "12\u202F345" << true << 12345.0;
            QTest::addRow("%s no-break space", locale) << locale << "12\u00A0345" << true << 12345.0;
            QTest::addRow("%s blanks", locale) << locale << "   " << false << 0.0;
            QTest::addRow("%s letters", locale) << locale << "abc" << false << 0.0;
            // Both marks repeat, so neither can be the single decimal mark and the text is
            // refused.
            QTest::addRow("%s two decimal marks", locale) << locale << "1.2.3,4,5" << false << 0.0;
        }
        // A lone comma in English is a group mark when exactly three digits follow, giving 1500.
        QTest::newRow("en group of three") << "en_US"
                                           << "1,500" << true << 1500.0;
        // One digit after the comma cannot be a group, so the comma is taken as a decimal mark
        // instead of failing the text.
        QTest::newRow("en comma as decimal") << "en_US"
                                             << "1,5" << true << 1.5;
        QTest::newRow("en dot") << "en_US"
                                << " 2.75 " << true << 2.75;
        QTest::newRow("en exponent") << "en_US"
                                     << "1e3" << true << 1000.0;
        QTest::newRow("de group of three") << "de_DE"
                                           << "1.500" << true << 1500.0;
        QTest::newRow("de dot as decimal") << "de_DE"
                                           << "1.5" << true << 1.5;
        // The same text as the English group of three, but the comma is the decimal mark here, so
        // the locale's own reading wins and gives 1.5.
        QTest::newRow("de comma") << "de_DE"
                                  << "1,500" << true << 1.5;
        // A mark with no digit after it is neither a group nor a fraction, so half-typed input
        // gives no value.
        QTest::newRow("de mark alone") << "de_DE"
                                       << "1." << false << 0.0;
        QTest::newRow("fr grouped by blanks") << "fr_FR"
                                              << "12 345,5" << true << 12345.5;
        // Digits of other scripts, as those locales write them.
        QTest::newRow("ar_EG digits") << "ar_EG"
                                      << "\u0668\u0668\u0666" << true << 886.0;
        // An invisible Arabic letter mark precedes the sign and must be skipped. U+066C separates
        // the thousands and U+066B the decimals, giving -1234.5.
        QTest::newRow("ar_EG signed decimal")
            << "ar_EG"
            << "\u061C-\u0661\u066C\u0662\u0663\u0664\u066B\u0665" << true << -1234.5;
        QTest::newRow("fa_IR digits") << "fa_IR"
                                      << "\u200E\u2212\u06F1\u06F2\u066B\u06F5" << true << -12.5;
        QTest::newRow("bn_BD digits") << "bn_BD"
                                      << "\u09E7\u09E8\u09E9.\u09EB" << true << 123.5;
        QTest::newRow("mr_IN grouped digits")
            << "mr_IN"
            << "\u0967\u0968,\u0969\u096A,\u096B\u096C\u096D" << true << 1234567.0;
        QTest::newRow("my_MM digits") << "my_MM"
                                      << "\u1041\u1040.\u1045" << true << 10.5;
        QTest::newRow("Swiss grouping") << "de_CH"
                                        << "1\u2019234.5" << true << 1234.5;
        // The apostrophe groups while a comma marks the decimals, so both have to be recognised
        // within one text.
        QTest::newRow("Swiss grouping, comma decimal") << "wae_CH"
                                                       << "1\u2019234,5" << true << 1234.5;
        QTest::newRow("Indian grouping") << "en_IN"
                                         << "12,34,567" << true << 1234567.0;
        // Groups of two are not accepted in English, so the comma in "12,34" falls back to being a
        // decimal mark and gives 12.34.
        QTest::newRow("two pieces stay strict") << "en_US"
                                                << "12,34" << true << 12.34;
    }
    void parsesTypedNumbers() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(double, expected);
        LocaleScope scope(locale);
        const auto value = parseLocaleNumber(text);
        // Comparing presence first keeps the dereference below valid; in refused rows the expected
        // 0.0 is only a filler and is not compared.
        QCOMPARE(value.has_value(), parses);
        if (parses) QCOMPARE(*value, expected);
    }

    // Whatever a locale's own format shows, the parser reads back: marks, digits, signs.
    void displayedNumbersParseBackInEveryLocale() {
        const QList<QLocale> all =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Without a lower bound, a short list from Qt would let the loops pass after checking next
        // to nothing.
        QVERIFY(all.size() > 300);
        // Failures are collected rather than stopping at the first, so one run shows which locales
        // have trouble.
        QStringList problems;
        for (const QLocale &locale : all) {
            LocaleScope scope(locale.name());
            // These values have at most two decimals and are exact in binary, so formatting at two
            // digits loses nothing and the strict comparison below is fair.
            for (const double value : {1234.5, -1234.5, 1234567.0, -0.25, 12.0, 987654321.75}) {
                for (const QString &shown :
                     {formatDecimal(value, 2), formatInputNumber(value, 2), formatInputDecimal(value, 2)}) {
                    const auto back = parseLocaleNumber(shown);
                    if (!back || *back != value)
                        problems << locale.name() + QLatin1Char(' ') + shown + QStringLiteral(" → ") +
                                        (back ? QString::number(*back, 'f') : QStringLiteral("none"));
                }
            }
        }
        // At most twenty failures are printed, to keep the message readable when many locales
        // break at once.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 20).join(QLatin1Char('\n'))));
    }

    void formatsMoney_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        // A null code becomes nullopt in formatsMoney; the amount is then a plain number without
        // padding, "12.5" rather than "12.50".
        QTest::newRow("no code") << "en_US" << QString() << 12.5 << "12.5";
        // A code of blanks counts as no code, and the amount is rounded to two decimals.
        QTest::newRow("blank code") << "en_US"
                                    << "  " << 1234.567 << "1,234.57";
        // Codes match in any case, and a known currency pads to its own digits, so 12.5 shows as
        // 12.50.
        QTest::newRow("own currency") << "en_US"
                                      << "usd" << 12.5 << "$12.50";
        QTest::newRow("euro in en") << "en_US"
                                    << "eur" << 12.5 << "€12.50";
        QTest::newRow("euro in nl") << "nl_NL"
                                    << " EUR " << 1234.5 << "€\u00A01.234,50";
        QTest::newRow("dollar in de") << "de_DE"
                                      << "USD" << 12.5 << "12,50\u00A0$";
        // Currencies that the locale naming them best gives no symbol: the ISO code,
        // set apart from the digits as letters are.
        QTest::newRow("rufiyaa in nl") << "nl_NL"
                                       << "MVR" << 120.0 << "MVR\u00A0120,00";
        QTest::newRow("franc in en") << "en_US"
                                     << "CHF" << 12.5 << "CHF\u00A012.50";
        QTest::newRow("birr in en") << "en_US"
                                    << "etb" << 12.5 << "ETB\u00A012.50";
        // This currency is shown without decimals, and the half rounds up to 13.
        QTest::newRow("rial in en") << "en_US"
                                    << "IRR" << 12.5 << "IRR\u00A013";
        QTest::newRow("sudanese pound in de") << "de_DE"
                                              << "SDG" << 12.5 << "12,50\u00A0SDG";
        // Borrowed from Japanese, the yen loses its full-width form; Japanese keeps it.
        QTest::newRow("yen in en") << "en_US"
                                   << "JPY" << 1234.4 << "¥1,234";
        QTest::newRow("yen in ja") << "ja_JP"
                                   << "JPY" << 1234.4 << "\uFFE51,234";
        // German and Italian Swiss write the currency first, the minus after it.
        QTest::newRow("franc in de_CH") << "de_CH"
                                        << "CHF" << 1234.5 << "CHF\u00A01\u2019234.50";
        // With a minus the no-break space disappears: the sign itself stands between the code and
        // the digits.
        QTest::newRow("franc owed in de_CH") << "de_CH"
                                             << "CHF" << -12.5 << "CHF-12.50";
        QTest::newRow("euro in it_CH") << "it_CH"
                                       << "EUR" << 12.5 << "€\u00A012.50";
        // The amount rounds to zero, so the minus must go and the layout for positive amounts,
        // with its space, has to return.
        QTest::newRow("a minus that rounds away in de_CH") << "de_CH"
                                                           << "CHF" << -0.001 << "CHF\u00A00.00";
        QTest::newRow("franc in fr_CH stays after") << "fr_CH"
                                                    << "CHF" << 12.5 << "12,50\u00A0CHF";
        // An unrecognised code is trimmed but keeps its case, and follows the amount after an
        // ordinary space, with two decimals.
        QTest::newRow("unknown code") << "en_US"
                                      << " xyz " << 12.5 << "12.50 xyz";
        QTest::newRow("unknown code in nl") << "nl_NL"
                                            << "xyz" << 1234.5 << "1.234,50 xyz";
    }
    void formatsMoney() {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        LocaleScope scope(locale);
        QCOMPARE(formatCurrencyAmount(code.isNull() ? std::nullopt : std::optional(code), amount), expected);
    }

    // Checks the digits apart from the exact symbol: the amount must end without decimals, and
    // something must stand before its first digit.
    void moneyTakesTheCurrencysDigits() {
        LocaleScope scope(QStringLiteral("en_US"));
        const QString yen = formatCurrencyAmount(QStringLiteral("JPY"), 1234.4);
        QVERIFY2(yen.endsWith(QStringLiteral("1,234")), qPrintable(yen));
        QVERIFY2(!yen.startsWith(QStringLiteral("1")), qPrintable(yen));
    }
};

PELARVINDE_TEST(NumberFormatTest)
#include "tst_numberformat.moc"
