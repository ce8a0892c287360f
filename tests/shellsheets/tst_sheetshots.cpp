/*
 * Opens the sheets one after another in a real window and grabs a picture of each, once per
 * combination of window size and theme. One fixture and one harness serve a whole row: each sheet
 * is started as a task, waited for by the key of one of its controls, grabbed by the shoot lambda,
 * sent away with back(), and its task awaited before the next one opens. The busy overlay comes
 * last and is tied to a scope instead of a task.
 */
#include "qmlharness.h"
#include "sheetsfixture.h"
#include "sheettask.h"
#include "shell/sheets/exportflow.h"
#include "shell/sheets/importflow.h"
#include "shell/sheets/logbooksettingssheetstate.h"
#include "shell/sheets/mediaexportpanelstate.h"
#include "shell/sheets/moresheetstate.h"
#include "shell/sheets/sheetbusyoverlay.h"
#include "testregistry.h"

#include <QDir>
#include <QTest>

using testing::FakeReply;
using testing::SheetsFixture;

// Pictures of every sheet for a person to look at: light and dark, a large and a small
// window, into the folder named by PELARVINDE_SHEET_SHOTS. Without it every sheet still
// opens and renders, so the run at twice the scale shows a sheet that no longer does.
class SheetShotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grabEverySheet_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("large light") << QSize(1600, 1000) << false;
        QTest::newRow("large dark") << QSize(1600, 1000) << true;
        QTest::newRow("small light") << QSize(900, 700) << false;
        QTest::newRow("small dark") << QSize(900, 700) << true;
    }
    void grabEverySheet() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHEET_SHOTS");
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        if (!folder.isEmpty()) QDir().mkpath(folder);
        // Keeps the files of the four rows apart: the more sheet in the first row is saved as
        // more-1600x1000-light.png.
        const QString tag =
            QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
        SheetsFixture f;
        f.session.printLogbook = true;
        testing::QmlHarness harness(size, dark);
        QVERIFY(harness.hostNavigator(
            &f.navigator, "Rectangle { anchors.fill: parent; color: AppTheme.colors.background }"));
        // A failed check in here leaves only this lambda: the row counts as failed, but the
        // remaining sheets are still opened.
        const auto shoot = [&](const char *name) {
            harness.settle();
            // A picture that will be kept gets 600 ms after settling; without a folder 50 ms will
            // do, as the grab only has to be non-null.
            QTest::qWait(folder.isEmpty() ? 50 : 600);
            const QImage shot = harness.grab();
            QVERIFY(!shot.isNull());
            if (folder.isEmpty()) return;
            QVERIFY(
                shot.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(name), tag))));
        };

        // The more sheet hides rows whose screen has no hook, so the hooks are there to make rows
        // appear in the picture. None of them is run here.
        MoreSheetHooks hooks;
        for (MoreChoice c : {MoreChoice::horizon, MoreChoice::newTrip, MoreChoice::buddies, MoreChoice::stats,
                             MoreChoice::help, MoreChoice::printLog, MoreChoice::personal})
            hooks.screens[c] = [] { return noChange(); };
        auto more = testing::startViewTask(showMoreSheet(f.api.get(), f.session, hooks));
        QVERIFY(harness.waitForShown(QStringLiteral("more-horizon")));
        shoot("more");
        f.navigator.back();
        // The task has to end first, so that the next picture does not hold two sheets.
        QVERIFY(harness.waitFor([&] { return *more.done; }));

        auto prefs = f.loadedPrefs(R"({"first_dive_number":120,"units":"imperial","temp_scale":"c"})");
        auto settings = testing::startViewTask(showLogbookSettingsSheet({}, prefs.get()));
        QVERIFY(harness.waitForShown(QStringLiteral("logbook-first-number")));
        shoot("logbook-settings");
        f.navigator.back();
        QVERIFY(harness.waitFor([&] { return *settings.done; }));

        auto exports = testing::startViewTask(showExportSheet(f.api.get(), f.session));
        QVERIFY(harness.waitForShown(QStringLiteral("more-export")));
        shoot("export-chooser");
        f.navigator.back();
        QVERIFY(harness.waitFor([&] { return *exports.done; }));

        auto imports = testing::startViewTask(showImportSheet(f.api.get(), f.session, ImportHooks{}));
        QVERIFY(harness.waitForShown(QStringLiteral("more-import")));
        shoot("import-chooser");
        f.navigator.back();
        QVERIFY(harness.waitFor([&] { return *imports.done; }));

        // Set before the sheet opens, because opening sends the listing. The parts carry different
        // sizes and file counts, and the next free time adds the limit line. The key waited for
        // below ends in the name of the first part.
        f.fake.route(
            "GET", "/me/exports/media",
            FakeReply::json(
                200, QByteArray("{\"items\":[{\"status\":\"ready\",\"parts\":[{\"name\":\"media-1.zip\","
                                "\"bytes\":1234567,\"files\":12,\"url\":\"https://x.example/"
                                "1\"},{\"name\":\"media-2.zip\",\"bytes\":98000000,\"files\":240,\"url\":"
                                "\"https://x.example/2\"}]}],\"next_free_at\":\"2026-01-02T10:00:00Z\"}")));
        auto media = testing::startViewTask(showMediaExportSheet(f.api.get(), f.session));
        QVERIFY(harness.waitForShown(QStringLiteral("media-export-part-media-1.zip")));
        shoot("media-export");
        f.navigator.back();
        QVERIFY(harness.waitFor([&] { return *media.done; }));

        {
            // The inner block ends the overlay while the navigator it points to still exists.
            SheetBusyOverlay busy(&f.navigator, QStringLiteral("import-busy-run"),
                                  QStringLiteral("importBusyRun"));
            QVERIFY(harness.waitForShown(QStringLiteral("import-busy-run")));
            shoot("busy");
        }
    }

private:
    static QCoro::Task<bool> noChange() { co_return false; }
};

PELARVINDE_TEST(SheetShotsTest)
#include "tst_sheetshots.moc"
