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
