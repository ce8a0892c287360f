#include "features/dive_edit/sections/people/choicelists.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {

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
        const QList<NamedEntity> nl = countryChoicesFor("nederland");
        QCOMPARE(ids(nl), QStringList{"NL"});
        QCOMPARE(nl[0].name, QStringLiteral("Netherlands"));
        QCOMPARE(nl[0].source, QStringLiteral("country"));
        QCOMPARE(nl[0].subtitle, QStringLiteral("NL"));
        UiCopy::bind(QStringLiteral("de"));
        QCOMPARE(countryChoicesFor("nederland").first().name, QStringLiteral("Niederlande"));
        UiCopy::bind(QStringLiteral("en"));
    }
};

PELARVINDE_TEST(ChoiceListsTest)
#include "tst_choicelists.moc"
