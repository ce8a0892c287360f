// The dive editor's footer line for what stopped in a section, and the one file dialog the
// editor lets open at a time; both observed on the editor's page.
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/profile/profilesection.h"
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using testing::FakeReply;
using testing::QmlHarness;

namespace {

const QByteArray kFooterStoredDive =
    R"({"id":"d1","started_at":"2025-12-31T09:00:00Z","number":12,"duration_s":2700,"max_depth_m":30,)"
    R"("log_level":"professional","visibility":"private","site_id":"s1","site_name":"Reef",)"
    R"("buddy_ids":[],"buddy_names":[]})";

QCoro::Task<std::optional<PlatformFile>> footerNotAProfile() {
    co_return PlatformFile{QStringLiteral("notes.json"), QString(), QByteArray("{\"hello\":1}")};
}

QCoro::Task<std::optional<PlatformFile>> footerProfileFile(QString name) {
    co_return PlatformFile{name, QString(),
                           QByteArray("<html><table><tr><th>Time [sec]</th><th>Depth [m]</th></tr>"
                                      "<tr><td>0</td><td>0</td></tr><tr><td>60</td><td>12,5</td></tr></table></html>")};
}

// A stored professional dive with one photo, open on the editor's page in a window tall
// enough to show every section without scrolling.
struct FooterFixture : testing::SheetFixture {
    FooterFixture() {
        fake.route("GET", "/me/logbook", FakeReply::json(200, R"({"first_dive_number":1,"units":"metric"})"));
        fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
        fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[]})"));
        fake.route("GET", "/dives/preview", FakeReply::json(200, R"({"number":12,"day_index":1,"day_total":1})"));
        fake.route("GET", "/me/profile", FakeReply::json(200, R"({"default_log_level":"professional"})"));
        fake.route("GET", "/dives/d1", FakeReply::json(200, kFooterStoredDive));
        fake.route("GET", "/media",
                   FakeReply::json(200, R"([{"id":"a1","content_type":"image/jpeg","scan_status":"clean"}])"));
        session.emailVerified = true;
        fake.route("POST", "/auth/login",
                   FakeReply::json(200, R"({"user":{"id":"u1","email":"ana@example.org"},)"
                                        R"("access_token":"tok","refresh_token":"r1"})"));
        (void)testing::await(api->login(QStringLiteral("ana@example.org"), QStringLiteral("pw")));
        fake.clearLog();
    }
    // Opens the page; false when it did not load.
    bool open() {
        DiveEditorServices services = editorServices();
        services.snackBars = &snackBars;
        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        state = std::make_unique<NewDivePageState>(services, options);
        if (!h.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(state.get())}}))
            return false;
        state->scheduleHydration();
        return h.waitFor([this] { return !state->loading() && !state->listsLoading(); }, 10'000) &&
               h.waitForShown(QStringLiteral("dive-media-a1"));
    }
    SnackBars snackBars;
    std::unique_ptr<NewDivePageState> state;
    QmlHarness h{QSize(1600, 2400)}; // goes before the state it shows
};

bool footerEnabled(QmlHarness &h, const QString &key) {
    return h.property(key, "enabled").toBool();
}

// The keyed control below the window's fold, taken by the keyboard.
bool pressReturnOn(QmlHarness &h, const QString &key) {
    QQuickItem *item = h.find(key);
    if (!item || !item->isEnabled()) return false;
    item->forceActiveFocus(Qt::TabFocusReason);
    h.press(Qt::Key_Return);
    return true;
}

// The title line of the profile row: the file the profile came from.
QString footerProfileRowTitle(QmlHarness &h) {
    const auto *content = h.property(QStringLiteral("dive-profile-row"), "contentItem").value<QQuickItem *>();
    const QList<QQuickItem *> lines = content ? content->childItems() : QList<QQuickItem *>();
    return lines.isEmpty() ? QString() : lines.first()->property("text").toString();
}

// With PELARVINDE_SHOTS set to a folder, the page is saved there as it looks now, light and
// dark, in a large and a small window.
void saveFooterShots(NewDivePageState &state) {
    const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    for (const QSize size : {QSize(1600, 1000), QSize(900, 700)})
        for (const bool dark : {false, true}) {
            QmlHarness shot(size, dark);
            if (!shot.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}))
                continue;
            shot.settle();
            QTest::qWait(100);
            shot.grab().save(QStringLiteral("%1/dive-footer-message-%2x%3-%4.png")
                                 .arg(folder)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
}

} // namespace

class EditorFooterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What stopped in the media or profile section shows in the footer, and goes once a
    // save starts; a library that does not load also says so in the snack bar.
    void aSectionsFailureShowsInTheFooterUntilASaveStarts_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a refused deletion of a photo") << "delete" << "errMediaDelete";
        QTest::newRow("a profile file that gives no profile") << "profile" << "errProfileFile";
        QTest::newRow("a library that does not load") << "library" << "errMediaLoad";
    }
    void aSectionsFailureShowsInTheFooterUntilASaveStarts() {
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        expected = expected.startsWith(QLatin1String("err")) ? UiCopy::t(expected) : expected;
        FooterFixture f;
        f.fake.route("DELETE", "/media/a1", FakeReply::json(400, R"({"detail":"Photo is locked"})"));
        f.fake.route("GET", "/me/media", FakeReply::json(400, R"({"detail":"Library asleep"})"));
        QVERIFY2(f.open(), qPrintable(f.h.error()));
        f.state->profile()->pickDumpFile = [] { return footerNotAProfile(); };
        QmlHarness &h = f.h;
        QVERIFY(!h.isShown(QStringLiteral("dive-save-error")));

        if (failure == QLatin1String("delete")) {
            QVERIFY(h.click(QStringLiteral("dive-media-a1-delete")));
            QVERIFY(h.waitForShown(QStringLiteral("dive-media-delete-confirm-yes")));
            QVERIFY(h.click(QStringLiteral("dive-media-delete-confirm-yes")));
        } else if (failure == QLatin1String("profile")) {
            QVERIFY(h.click(QStringLiteral("dive-profile-file")));
        } else {
            QVERIFY(h.click(QStringLiteral("dive-add-library-media")));
        }
        QVERIFY(h.waitForShown(QStringLiteral("dive-save-error")));
        QCOMPARE(h.text(QStringLiteral("dive-save-error")), expected);
        QCOMPARE(f.snackBars.shown() ? f.snackBars.text() : QString(),
                 failure == QLatin1String("library") ? expected : QString());
        // The section's own controls are as they were: the photo stays, the actions work.
        QVERIFY(h.isShown(QStringLiteral("dive-media-a1")));
        QVERIFY(footerEnabled(h, QStringLiteral("dive-add-library-media")));
        QVERIFY(footerEnabled(h, QStringLiteral("dive-profile-file")));
        if (failure == QLatin1String("delete")) saveFooterShots(*f.state);

        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply write = FakeReply::json(200, kFooterStoredDive);
        write.gate = gate;
        f.fake.route("PATCH", "/dives/d1", write);
        QVERIFY(h.click(QStringLiteral("dive-save")));
        QVERIFY(h.waitFor([&] { return f.fake.count("PATCH", "/dives/d1") == 1; }));
        QVERIFY(f.state->saving());
        QVERIFY(!h.isShown(QStringLiteral("dive-save-error")));
        gate->open();
    }

    // A later import that stops replaces the footer's text; one that works takes its own
    // earlier text away but leaves what another part of the editor said since.
    void aNewImportTakesOnlyItsOwnTextAway() {
        FooterFixture f;
        QVERIFY2(f.open(), qPrintable(f.h.error()));
        QmlHarness &h = f.h;
        DiveProfileSection *profile = f.state->profile();
        profile->pickDumpFile = [] { return footerNotAProfile(); };
        QVERIFY(h.click(QStringLiteral("dive-profile-file")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-save-error")));
        profile->pickDumpFile = [] { return footerProfileFile(QStringLiteral("first.htm")); };
        QVERIFY(h.click(QStringLiteral("dive-profile-file")));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-save-error")); }));
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-chart")));

        // The photo's deletion fails after the import's failure: a working import leaves it.
        f.fake.route("DELETE", "/media/a1", FakeReply::json(400, R"({"detail":"Photo is locked"})"));
        profile->pickDumpFile = [] { return footerNotAProfile(); };
        QVERIFY(h.click(QStringLiteral("dive-profile-file")));
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("dive-save-error")) == UiCopy::t("errProfileFile"); }));
        QVERIFY(h.click(QStringLiteral("dive-media-a1-delete")));
        QVERIFY(h.click(QStringLiteral("dive-media-delete-confirm-yes")));
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("dive-save-error")) == UiCopy::t("errMediaDelete"); }));
        profile->pickDumpFile = [] { return footerProfileFile(QStringLiteral("second.htm")); };
        QVERIFY(h.click(QStringLiteral("dive-profile-file")));
        QVERIFY(h.waitForShown(QStringLiteral("profile-replace-ok")));
        QVERIFY(h.click(QStringLiteral("profile-replace-ok")));
        QVERIFY(h.waitFor([&] { return footerProfileRowTitle(h) == QLatin1String("second.htm"); }));
        QCOMPARE(h.text(QStringLiteral("dive-save-error")), UiCopy::t("errMediaDelete"));
    }

    // While one file dialog is open the photo controls of every section are disabled and
    // no other dialog opens; once it closes, also by failing, the next one may.
    void oneFileDialogAtATime() {
        FooterFixture f;
        QVERIFY2(f.open(), qPrintable(f.h.error()));
        QmlHarness &h = f.h;
        TaxonHit octopus;
        octopus.id = QStringLiteral("t1");
        octopus.scientificName = QStringLiteral("Octopus vulgaris");
        f.state->sightings()->addSighting(octopus);
        QVERIFY(h.waitForShown(QStringLiteral("dive-sighting-photo-t1")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("reef.png"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(testing::pngBytes(16, 12, Qt::darkCyan));
        out.close();
        auto &dialogs = f.platform.fileDialogs;
        const QStringList photoControls{QStringLiteral("dive-add-media"), QStringLiteral("dive-add-library-media"),
                                        QStringLiteral("dive-sighting-photo-t1"), QStringLiteral("dive-buddy-photo"),
                                        QStringLiteral("dive-buddy-photo-pick")};
        for (const QString &key : photoControls)
            QVERIFY2(footerEnabled(h, key), qPrintable(key));

        testing::ReplyGate held;
        dialogs.holdOpen = &held;
        dialogs.nextOpen << QStringList{path};
        QVERIFY(h.click(QStringLiteral("dive-add-media")));
        QCOMPARE(dialogs.openAsked.size(), 1);
        h.settle();
        for (const QString &key : photoControls)
            QVERIFY2(!footerEnabled(h, key), qPrintable(key));
        // The import row stays as it is, but opens no second dialog.
        QVERIFY(h.click(QStringLiteral("dive-profile-file")));
        h.settle();
        QCOMPARE(dialogs.openAsked.size(), 1);

        held.open();
        QVERIFY(h.waitForShown(QStringLiteral("dive-media-pending-0")));
        for (const QString &key : photoControls)
            QVERIFY2(footerEnabled(h, key), qPrintable(key));

        // A dialog that cannot be shown lets the next one open.
        dialogs.holdOpen = nullptr;
        dialogs.failOpen = true;
        QVERIFY(pressReturnOn(h, QStringLiteral("dive-sighting-photo-t1")));
        QCOMPARE(dialogs.openAsked.size(), 2);
        QVERIFY(h.waitFor([&] { return footerEnabled(h, QStringLiteral("dive-add-media")); }));
        dialogs.nextOpen << QStringList{path};
        QVERIFY(pressReturnOn(h, QStringLiteral("dive-sighting-photo-t1")));
        QCOMPARE(dialogs.openAsked.size(), 3);
        QVERIFY(h.waitFor([&] {
            return h.property(QStringLiteral("dive-sighting-photo-t1"), "lineIcon").toString() ==
                   QLatin1String("cameraFilled");
        }));
    }
};

PELARVINDE_TEST(EditorFooterTest)
#include "tst_editorfooter.moc"
