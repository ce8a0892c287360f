#include "data/cylindermaterial.h"
#include "testregistry.h"

class CylinderMaterialTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalizes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("short steel") << "st"
                                     << "steel";
        QTest::newRow("dutch steel") << "Staal"
                                     << "steel";
        QTest::newRow("trailing blank") << "Alu "
                                        << "aluminium";
        QTest::newRow("american") << "ALUMINUM"
                                  << "aluminium";
        QTest::newRow("hyphen") << "Carbon-Fibre"
                                << "carbon";
        QTest::newRow("underscore") << "CARBON_fiber"
                                    << "carbon";
        QTest::newRow("runs of separators") << "fibre  -_ de carbone"
                                            << "carbon";
        QTest::newRow("german") << "Kohlefaser"
                                << "carbon";
        QTest::newRow("other") << "anders"
                               << "other";
        QTest::newRow("unknown keeps case") << " Titanium "
                                            << "Titanium";
        QTest::newRow("longer text") << "Steel cylinder"
                                     << "Steel cylinder";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalizes() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(normalizeCylinderMaterial(typed), stored);
    }
};

PELARVINDE_TEST(CylinderMaterialTest)
#include "tst_cylindermaterial.moc"
