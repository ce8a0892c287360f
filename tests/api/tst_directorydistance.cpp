/*
 * Checks formatDirectoryDistance, which turns metres into a short text in the current locale,
 * around each point where the unit or the number of digits changes.
 */
#include "api/directorydistance.h"
#include "localescope.h"
#include "testregistry.h"

class DirectoryDistanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void distances_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("metres");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << "en_US" << 0.0 << "0 m";
        QTest::newRow("half a metre up") << "en_US" << 12.5 << "13 m";
        QTest::newRow("just below a kilometre") << "en_US" << 999.4 << "999 m";
        // The unit is chosen before rounding: 999.6 is below 1000, so it stays in metres and
        // rounds to "1000 m", not "1 km".
        QTest::newRow("rounds to a thousand metres") << "en_US" << 999.6 << "1000 m";
        QTest::newRow("a kilometre") << "en_US" << 1000.0 << "1 km";
        QTest::newRow("one fraction digit") << "en_US" << 1250.0 << "1.3 km";
        QTest::newRow("decimal comma") << "de_DE" << 2340.0 << "2,3 km";
        QTest::newRow("no fraction from ten") << "en_US" << 12600.0 << "13 km";
        QTest::newRow("grouping") << "de_DE" << 1234000.0 << "1.234 km";
        // Rounding -0.4 gives zero, which must be shown without a minus sign.
        QTest::newRow("tiny negative") << "en_US" << -0.4 << "0 m";
    }
    void distances() {
        QFETCH(QString, locale);
        QFETCH(double, metres);
        QFETCH(QString, text);
        // The scope has to outlive the call below, as separators follow the locale in force.
        testing::LocaleScope scope(locale);
        QCOMPARE(formatDirectoryDistance(metres), text);
    }
};

PELARVINDE_TEST(DirectoryDistanceTest)
#include "tst_directorydistance.moc"
