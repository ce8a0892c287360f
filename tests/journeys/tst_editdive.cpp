// A diver reopens a logged dive from the logbook, changes its depth and
// duration, and sees the change in the logbook and at the service.
#include "journey.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

using journeys::Journey;

// Both slots put their dives into the service directly, before the window starts, and then work on
// them through the logbook and the editor. Each has its own Journey and account, so neither
// depends on the other having run.
class EditDiveJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reopenADiveAndChangeIt() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("editor@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        // Depth in metres and time in minutes, as the row checked below shows them: "24.5 m · 45
        // min".
        const QString id = j.createDive(token, 24.5, 45);
        QVERIFY2(!id.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(id), j.why());
        QVERIFY(
            j.text(QStringLiteral("logbook-dive-when-") + id).contains(QStringLiteral("24.5 m · 45 min")));

        QVERIFY2(j.click(QStringLiteral("logbook-dive-") + id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("edit-dive-page")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("dive-editor")), j.why());
        QVERIFY2(j.waitEditorLoaded(), j.why());
        // The stored depth must stand in its field before anything is typed, so that values
        // arriving late cannot be mixed up with the changes.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("dive-depth")) == QStringLiteral("24.5"); }),
                 qPrintable(j.text(QStringLiteral("dive-depth"))));
        // Logged behind the window without a site, which the editor asks for.
        QVERIFY2(j.type(QStringLiteral("dive-site"), QStringLiteral("Shark Point")), j.why());
        // Depth and duration already hold values and are retyped, while the empty site is simply
        // typed.
        QVERIFY2(j.retype(QStringLiteral("dive-depth"), QStringLiteral("21")), j.why());
        QVERIFY2(j.retype(QStringLiteral("dive-duration"), QStringLiteral("52")), j.why());
        // The start moves a day back and an hour on, picked by keyboard: day, then time.
        const QDateTime before = j.dives(token).first().startedAt.toLocal().toDateTime();
        const QString shownBefore = j.text(QStringLiteral("dive-when-value"));
        QVERIFY2(j.press(QStringLiteral("dive-when")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-when-days")), j.why());
        // The arrow keys go to whatever has the focus, so the days must have it before Left is
        // pressed.
        QCOMPARE(j.focusedKey(), QStringLiteral("dive-when-days"));
        j.shoot(QStringLiteral("editdive-when-day"));
        j.key(Qt::Key_Left);
        // Return takes the day and leads on to the time; a second Return, after the hour was
        // raised, closes the picker.
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("dive-when-hour")), j.why());
        j.shoot(QStringLiteral("editdive-when-time"));
        j.key(Qt::Key_Up);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("dive-when-hour")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("dive-when-value")) != shownBefore; }), qPrintable(shownBefore));
        j.shoot(QStringLiteral("editdive-editor"));
        QVERIFY2(j.saveDive(), j.why());

        QVERIFY2(j.waitShown(QStringLiteral("logbook-dive-when-") + id), j.why());
        QVERIFY2(j.waitFor([&] {
            // The typed "21" comes back with one decimal, as "21.0 m".
            return j.text(QStringLiteral("logbook-dive-when-") + id)
                .contains(QStringLiteral("21.0 m · 52 min"));
        }),
                 qPrintable(j.text(QStringLiteral("logbook-dive-when-") + id)));
        QVERIFY(j.shownText(QStringLiteral("logbook-dive-") + id).contains(QStringLiteral("Shark Point")));
        const QList<DiveListItem> stored = j.dives(token);
        // Still one dive: the save changed the stored one and did not add another.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().maxDepthM.value_or(0), 21.0);
        // The service keeps seconds, so the 52 minutes typed are 3120 there.
        QCOMPARE(stored.first().durationS.value_or(0), 52 * 60);
        const QDateTime moved = stored.first().startedAt.toLocal().toDateTime();
        QCOMPARE(moved.date(), before.date().addDays(-1));
        // The hour wraps without touching the date: a start at 23:10 on the 5th is expected at
        // 00:10 on the 4th, one day back from the picked day alone. QTime built from hour and
        // minute has zero seconds, so the stored start must have none either.
        QCOMPARE(moved.time(), QTime((before.time().hour() + 1) % 24, before.time().minute()));
        j.shoot(QStringLiteral("editdive-logbook"));
    }

    // Stepping through the dives in the editor takes the logbook along: the dive stepped to
    // is highlighted in the list and scrolled into view behind the editor.
    void steppingInTheEditorTakesTheLogbookAlong() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("stepper@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QStringList ids; // newest first, as the logbook lists them
        for (int day = 1; day <= 14; ++day) {
            // The last argument places the dive that many days back, and the depth grows with it:
            // ids[0] is 11 m deep, ids[13] is 24 m. No two depths are alike, so the depth shown in
            // the editor tells which dive it is.
            const QString id = j.createDive(token, 10.0 + day, 40, {}, day);
            QVERIFY2(!id.isEmpty(), j.why());
            ids << id;
        }
        // The size is fixed here because the check further down depends on which rows fit into the
        // list.
        QVERIFY2(j.launch(QSize(1400, 900)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(ids.first()), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-dive-") + ids.first()), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        // From ids[0], eleven steps lead to ids[11], the dive of 22 m, far enough down to put the
        // scrolling to the test.
        const int steps = 11;
        for (int i = 0; i < steps; ++i) {
            // Each step waits for the dive before it to be loaded, so presses do not pile up.
            QVERIFY2(j.waitEditorLoaded(), j.why());
            QVERIFY2(j.press(QStringLiteral("dive-step-down")), j.why());
            // The next older dive, told by its depth.
            const QString depth = QStringLiteral("%1.0").arg(12 + i);
            QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("dive-depth")) == depth; }),
                     qPrintable(j.text(QStringLiteral("dive-depth")) + QStringLiteral(" for ") + depth));
        }
        const QString row = QStringLiteral("logbook-dive-") + ids[steps];
        // The row may not exist while the list is still moving, so a missing item counts as not
        // yet there. Its rectangle is mapped into the list's own coordinates and must lie between
        // 0 and the list's height, so a row cut off at either edge does not pass.
        QVERIFY2(j.waitFor([&] {
                     QQuickItem *item = j.find(row);
                     QQuickItem *list = j.find(QStringLiteral("logbook-list"));
                     if (!item || !list || !item->property("selected").toBool()) return false;
                     const QRectF at = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
                     return at.top() >= 0 && at.bottom() <= list->height();
                 }),
                 qPrintable(row));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-dive-page")), j.why());
        // With the editor closed, the row must still be in view: the logbook stays where the
        // stepping took it.
        QVERIFY(j.isShown(row));
    }
};

PELARVINDE_TEST(EditDiveJourney)
#include "tst_editdive.moc"
