/*
 * Checks when a chosen category id goes into a save: a new dive at level basic drops it, while a
 * stored dive or one at another tested level, even an empty one, keeps it. Each data row is run
 * twice, with an id and without one.
 */
#include "features/dive_edit/sections/catalog/categorysavegate.h"
#include "testregistry.h"

class CategorySaveGateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rule_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("kept");
        QTest::newRow("new basic dive") << false << "basic" << false;
        QTest::newRow("stored basic dive") << true << "basic" << true;
        QTest::newRow("new professional dive") << false << "professional" << true;
        QTest::newRow("new advanced dive") << false << "advanced" << true;
        QTest::newRow("new dive, unknown level") << false << "" << true;
    }
    void rule() {
        QFETCH(bool, existing);
        QFETCH(QString, level);
        QFETCH(bool, kept);
        const auto got = resolveCategoryIdForSave(QStringLiteral("c1"), existing, level);
        QCOMPARE(got, kept ? std::optional<QString>(QStringLiteral("c1")) : std::nullopt);
        // With no id to begin with, the answer stays empty even in the rows that keep one.
        QCOMPARE(resolveCategoryIdForSave(std::nullopt, existing, level), std::nullopt);
    }
};

PELARVINDE_TEST(CategorySaveGateTest)
#include "tst_categorysavegate.moc"
