#include "l10n/uicopy.h"
#include "testregistry.h"

class UiCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void lookupFallsBack() {
        QCOMPARE(UiCopy::translate("en", "noSuchKeyAnywhere"), QStringLiteral("noSuchKeyAnywhere"));
        QCOMPARE(UiCopy::translate("de", "helpOpenFailed"), *UiCopy::raw("en", "helpOpenFailed"));
        QCOMPARE(UiCopy::translate("en-GB", "oneSite"), QStringLiteral("1 site"));
        QCOMPARE(UiCopy::translate("pt", "oneSite"), QStringLiteral("1 site"));
        QCOMPARE(UiCopy::translate("", "oneSite"), QStringLiteral("1 site"));
        QCOMPARE(UiCopy::translate("nl", "oneSite"), *UiCopy::raw("nl", "oneSite"));
    }

    void bindTakesTheLanguageSubtag_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("bound");
        QTest::newRow("nl_BE") << "nl_BE"
                               << "nl";
        QTest::newRow("nl-NL") << "nl-NL"
                               << "nl";
        QTest::newRow("DE_de") << "DE_de"
                               << "de";
        QTest::newRow("padded fr") << "  fr "
                                   << "fr";
        QTest::newRow("zz") << "zz"
                            << "en";
        QTest::newRow("pt-BR") << "pt-BR"
                               << "en";
        QTest::newRow("empty") << ""
                               << "en";
    }
    void bindTakesTheLanguageSubtag() {
        QFETCH(QString, tag);
        QFETCH(QString, bound);
        UiCopy::bind(QStringLiteral("es"));
        UiCopy::bind(tag);
        QCOMPARE(UiCopy::boundLanguage(), bound);
    }

    void placeholders() {
        QCOMPARE(UiCopy::t("nSites"), QStringLiteral("{count} sites"));
        QCOMPARE(UiCopy::t("siteBuddyReadOnly", {{"name", "Ana"}}),
                 QStringLiteral("This site belongs to Ana. Only Ana can edit it."));
        QCOMPARE(UiCopy::t("nSites", {{"other", "x"}}), QStringLiteral("{count} sites"));
        // A key absent from the table is its own text, and still takes arguments.
        QCOMPARE(UiCopy::t("{a}", {{"a", "{b}"}, {"b", "x"}}), QStringLiteral("x"));
        QCOMPARE(UiCopy::t("{a}", {{"b", "x"}, {"a", "{b}"}}), QStringLiteral("{b}"));
        QCOMPARE(UiCopy::t("{a}", {{"a", "$1 \\n"}}), QStringLiteral("$1 \\n"));
    }

    void countLabels() {
        QCOMPARE(UiCopy::siteCountLabel(1, QStringLiteral("one")), QStringLiteral("1 site"));
        QCOMPARE(UiCopy::siteCountLabel(0), QStringLiteral("0 sites"));
        QCOMPARE(UiCopy::siteCountLabel(-2), QStringLiteral("-2 sites"));
        QCOMPARE(UiCopy::siteCountLabel(1200, QStringLiteral("1.200")), QStringLiteral("1.200 sites"));
        QCOMPARE(UiCopy::diveCountLabel(1), QStringLiteral("1 dive"));
        QCOMPARE(UiCopy::diveCountLabel(0), QStringLiteral("0 dives"));
        QCOMPARE(UiCopy::countryCountLabel(3, QStringLiteral("3")), QStringLiteral("3 countries"));
        UiCopy::bind(QStringLiteral("nl"));
        QCOMPARE(UiCopy::diveCountLabel(2), UiCopy::translate("nl", "nDivesPlain", {{"count", "2"}}));
    }

    // A count of exactly one takes the text's form for one, in every language; every other
    // count, and a text given no count, the form for more.
    void countTextsTakeTheirFormForOne_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<CopyArgs>("args");
        QTest::addColumn<QString>("text");
        const auto count = [](const char *n) { return CopyArgs{{QStringLiteral("count"), QString::fromLatin1(n)}}; };
        QTest::newRow("one photo") << "en" << "tripDayPhotos" << count("1") << "1 photo";
        QTest::newRow("two photos") << "en" << "tripDayPhotos" << count("2") << "2 photos";
        QTest::newRow("no photos") << "en" << "tripDayPhotos" << count("0") << "0 photos";
        QTest::newRow("eleven photos") << "en" << "tripDayPhotos" << count("11") << "11 photos";
        QTest::newRow("one site") << "en" << "tripSitesCount" << count("1") << "1 site";
        QTest::newRow("een foto") << "nl" << "tripDayPhotos" << count("1") << "1 foto";
        QTest::newRow("ein Tag") << "de" << "tripDaysCount" << count("1") << "1 Tag";
        QTest::newRow("une plongée") << "fr" << "slideshowTripDives" << count("1") << "1 plongée";
        QTest::newRow("un punto") << "es" << "tripSitesCount" << count("1") << "1 punto de buceo";
        QTest::newRow("dos puntos") << "es" << "tripSitesCount" << count("2") << "2 puntos de buceo";
        QTest::newRow("the verb agrees") << "en" << "tripConvertOk" << CopyArgs{{"count", "1"}, {"name", "Bonaire"}}
                                         << "1 dive is now in the trip “Bonaire”.";
        QTest::newRow("two counts") << "en" << "slideshowSummary" << CopyArgs{{"photos", "3"}, {"dives", "1"}}
                                    << "3 photos from 1 dive";
        QTest::newRow("a count of its own name") << "en" << "siteMoveMyDives" << CopyArgs{{"n", "1"}}
                                                 << "Move my 1 dive to the copy";
        // A text quoted word for word keeps its wording; its form for one is its own text.
        QTest::newRow("one dive, plain") << "en" << "nDivesPlain" << count("1") << "1 dive";
        QTest::newRow("one site, plain") << "nl" << "nSites" << count("1") << *UiCopy::raw("nl", "oneSite");
        QTest::newRow("three dives, plain") << "en" << "nDivesPlain" << count("3") << "3 dives";
        QTest::newRow("no count given") << "en" << "tripDayPhotos" << CopyArgs{} << "{count} photos";
    }
    void countTextsTakeTheirFormForOne() {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(CopyArgs, args);
        QFETCH(QString, text);
        QCOMPARE(UiCopy::translate(language, key, args), text);
    }

    void ofUsesTheNearestScope() {
        QObject scope;
        scope.setProperty(UiCopy::scopeLanguageProperty, QStringLiteral("nl"));
        QObject child(&scope);
        QCOMPARE(UiCopy::of(&child, "oneSite"), *UiCopy::raw("nl", "oneSite"));
        QObject orphan;
        QCOMPARE(UiCopy::of(&orphan, "oneSite"), QStringLiteral("1 site"));
    }
    void eachLanguageHasItsOwnTable_data() {
        QTest::addColumn<QString>("language");
        for (const QString &language : UiCopy::languages())
            QTest::newRow(language.toLatin1().constData()) << language;
    }
    void eachLanguageHasItsOwnTable() {
        QFETCH(QString, language);
        const QString own = *UiCopy::raw(language, "siteBuddyReadOnly");
        QCOMPARE(UiCopy::translate(language, "siteBuddyReadOnly"), own);
        UiCopy::bind(language);
        QCOMPARE(UiCopy::t("siteBuddyReadOnly"), own);
    }

    void ofTakesTheLanguageOfTheScopeLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("de_CH") << "de_CH"
                               << "de";
        QTest::newRow("FR-be") << "FR-be"
                               << "fr";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "en";
    }
    void ofTakesTheLanguageOfTheScopeLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QObject scope;
        scope.setProperty(UiCopy::scopeLanguageProperty, locale);
        QCOMPARE(UiCopy::of(&scope, "siteBuddyReadOnly"), *UiCopy::raw(language, "siteBuddyReadOnly"));
    }
};

PELARVINDE_TEST(UiCopyTest)
#include "tst_uicopy.moc"
