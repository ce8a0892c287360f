// A diver logs a dive from the shell's rail and finds it, once, in the logbook.
#include "journey.h"
#include "testregistry.h"

#include <QTest>

using journeys::Journey;

class LogDiveJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logADiveAndFindItInTheLogbook() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("logger@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QVERIFY2(j.waitShown(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.click(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-site")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-site"), QStringLiteral("Blue Hole")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-depth"), QStringLiteral("18")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-duration"), QStringLiteral("40")), j.why());
        // Yesterday at the time the editor opened with, by keyboard: leaving the time keeps it.
        QVERIFY2(j.press(QStringLiteral("dive-when")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-when-days")), j.why());
        j.key(Qt::Key_Left);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("dive-when-hour")), j.why());
        const QTime opened(j.text(QStringLiteral("dive-when-hour")).toInt(), j.text(QStringLiteral("dive-when-minute")).toInt());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("dive-when-hour")), j.why());
        QVERIFY2(j.isShown(QStringLiteral("new-dive-page")), "Escape closed the editor, not the picker");
        j.shoot(QStringLiteral("logdive-editor"));
        QVERIFY2(j.saveDive(), j.why());
        // The first dive is a milestone, celebrated once.
        QCOMPARE(j.acknowledgeMilestones().size(), 1);

        const QList<DiveListItem> stored = j.dives(token);
        QCOMPARE(stored.size(), 1);
        const QString id = stored.first().id;
        const QDateTime started = stored.first().startedAt.toLocal().toDateTime();
        QCOMPARE(started.date(), QDate::currentDate().addDays(-1));
        QCOMPARE(started.time(), opened);
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(id), j.why());
        QVERIFY(j.shownText(QStringLiteral("logbook-dive-") + id).contains(QStringLiteral("Blue Hole")));
        QVERIFY2(
            j.text(QStringLiteral("logbook-dive-when-") + id).contains(QStringLiteral("18.0 m · 40 min")),
            qPrintable(j.text(QStringLiteral("logbook-dive-when-") + id)));
        QCOMPARE(j.shownKeys(QStringLiteral("logbook-dive-when-")).size(), 1);
        j.shoot(QStringLiteral("logdive-logbook"));
    }
};

PELARVINDE_TEST(LogDiveJourney)
#include "tst_logdive.moc"
