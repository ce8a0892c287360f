/*
 * Checks the choice lists behind the agency, course and country fields, and how the country on a
 * contact card is read. The lists are searched by text the user may not see in the name, and
 * country names follow the bound language.
 */
#include "features/dive_edit/sections/people/choicelists.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {

// Keeps the order of the entries, so the comparisons below fix the order of the choices too.
QStringList ids(const QList<NamedEntity> &entries) {
    QStringList out;
    for (const auto &e : entries)
        out << e.id;
    return out;
}

} // namespace

class ChoiceListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void agencies() {
        // The search covers the full name shown as subtitle, not just the code: "ssi" is also in
        // "Professional", which brings in PADI, PDIC and PSAI.
        const QList<NamedEntity> ssi = agencyChoicesFor(" ssi ");
        QCOMPARE(ids(ssi), (QStringList{"PADI", "SSI", "PDIC", "PSAI"}));
        QCOMPARE(ssi[1].name, QStringLiteral("SSI"));
        QCOMPARE(ssi[1].source, QStringLiteral("agency"));
        QCOMPARE(ssi[1].subtitle, QStringLiteral("Scuba Schools International"));
        QCOMPARE(ids(agencyChoicesFor("Nitrox")), (QStringList{"IANTD", "ANDI", "SNSI"}));
        QCOMPARE(agencyChoicesFor("").size(), 18);
    }

    void courses() {
        QCOMPARE(brevetChoicesFor("").size(), 12);
        const QList<NamedEntity> rescue = brevetChoicesFor("RESCUE");
        QCOMPARE(ids(rescue), QStringList{"Rescue Diver"});
        QCOMPARE(rescue[0].name, QStringLiteral("Rescue Diver"));
        QCOMPARE(rescue[0].source, QStringLiteral("padi"));
        QCOMPARE(rescue[0].subtitle, QStringLiteral("PADI · Recreational"));
    }

    void countries() {
        QCOMPARE(countryChoicesFor("").size(), 12);
        QVERIFY(countryChoicesFor("a").size() <= 12);
        // The Dutch name finds the country although English is bound; only the name shown follows
        // the language.
        const QList<NamedEntity> nl = countryChoicesFor("nederland");
        QCOMPARE(ids(nl), QStringList{"NL"});
        QCOMPARE(nl[0].name, QStringLiteral("Netherlands"));
        QCOMPARE(nl[0].source, QStringLiteral("country"));
        QCOMPARE(nl[0].subtitle, QStringLiteral("NL"));
        UiCopy::bind(QStringLiteral("de"));
        QCOMPARE(countryChoicesFor("nederland").first().name, QStringLiteral("Niederlande"));
        // English has to be bound again, because initTestCase runs once and the card rows below
        // expect English names.
        UiCopy::bind(QStringLiteral("en"));
    }

    // The country a contact card names, as the new person's country field takes it.
    void countryOfACard_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("two letters") << " nl " << true << "NL" << "Netherlands";
        // An unknown pair of letters is still taken as a code, in capitals, and serves as its own
        // name.
        QTest::newRow("two unknown letters") << "zz" << true << "ZZ" << "ZZ";
        QTest::newRow("one country's name") << "Nederland" << true << "NL" << "Netherlands";
        // The name fits more than one country, so no code is chosen and the text is kept as the
        // name.
        QTest::newRow("several countries") << "Guinea" << true << "" << "Guinea";
        QTest::newRow("blank") << "  " << false << "" << "";
    }
    void countryOfACard() {
        QFETCH(QString, card);
        QFETCH(bool, taken);
        QFETCH(QString, code);
        QFETCH(QString, name);
        const std::optional<CardCountry> country = countryFromCard(card);
        QCOMPARE(country.has_value(), taken);
        if (!country) return;
        // A missing code is compared as an empty string, which is how the rows write it.
        QCOMPARE(country->code.value_or(QString()), code);
        QCOMPARE(country->name, name);
    }
};

PELARVINDE_TEST(ChoiceListsTest)
#include "tst_choicelists.moc"
