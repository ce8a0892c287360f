/*
 * Checks that uuid7 gives lower-case version 7 ids that open with the clock's milliseconds and
 * stay distinct within one millisecond. FakePlatform supplies the clock, so a test can fix the
 * time and predict the leading digits.
 */
#include "fakeplatform.h"
#include "offline/uuid7.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QSet>

class Uuid7Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formVersionAndVariant() {
        testing::FakePlatform platform;
        static const QRegularExpression form(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = uuid7();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // One millisecond for all of them: only the random part tells them apart.
        QCOMPARE(seen.size(), 2000);
    }

    void startsWithTheClockMilliseconds() {
        testing::FakePlatform platform;
        platform.clock.setNowMs(0x0123456789AB);
        QVERIFY(uuid7().startsWith(QStringLiteral("01234567-89ab-7")));
        // Small times are padded to twelve hex digits, so 1 fills the first two groups as
        // 00000000-0001.
        platform.clock.setNowMs(1);
        QVERIFY(uuid7().startsWith(QStringLiteral("00000000-0001-7")));
    }
};

PELARVINDE_TEST(Uuid7Test)
#include "tst_uuid7.moc"
