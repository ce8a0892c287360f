#include "data/diveagencies.h"
#include "testregistry.h"

namespace {
QStringList codes(const QList<DiveAgency> &agencies) {
    QStringList out;
    for (const auto &a : agencies)
        out << a.code;
    return out;
}
} // namespace

class DiveAgenciesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void agencies_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("code") << "gue" << QStringList{"GUE"};
        QTest::newRow("code and names in table order") << "SSI" << QStringList{"PADI", "SSI", "PDIC", "PSAI"};
        QTest::newRow("accent needed") << "confed" << QStringList{};
        QTest::newRow("accent prefix") << " conf " << QStringList{"CMAS"};
        QTest::newRow("name part") << "nitrox" << QStringList{"IANTD", "ANDI", "SNSI"};
    }
    void agencies() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(codes(agenciesMatching(query)), expected);
    }

    void blankQueryListsAll() {
        const auto all = agenciesMatching(QStringLiteral("   "));
        QCOMPARE(all.size(), 18);
        QCOMPARE(all.first().code, QStringLiteral("PADI"));
        QCOMPARE(all.last().code, QStringLiteral("PSAI"));
        QCOMPARE(all[3].fullName, QStringLiteral("Confédération Mondiale des Activités Subaquatiques"));
    }

    void padiCourses() {
        QCOMPARE(padiRecreationalMatching(QStringLiteral("open")),
                 (QStringList{"Open Water Diver", "Advanced Open Water Diver"}));
        QCOMPARE(padiRecreationalMatching(QStringLiteral("DIVER")),
                 (QStringList{"Scuba Diver", "Open Water Diver", "Adventure Diver",
                              "Advanced Open Water Diver", "Rescue Diver", "Master Scuba Diver"}));
        QCOMPARE(padiRecreationalMatching(QString()).size(), 12);
        QCOMPARE(padiRecreationalMatching(QString()).last(), QStringLiteral("ReActivate"));
    }
};

PELARVINDE_TEST(DiveAgenciesTest)
#include "tst_diveagencies.moc"
