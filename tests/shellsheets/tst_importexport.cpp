/*
 * Runs the logbook file import and the data export from the chosen file to the snack bar, and
 * checks the small functions that choose a file's kind, a job's message and an imported dive's id.
 * The flow tests queue an answer for the fake file dialog, set the service's replies, await the
 * flow, then read the requests sent, the reload count and the snack bar. Counts add up within a
 * test, so a later figure also covers the runs before it. Snack bars are dismissed between steps
 * because a waiting message shows only after the current one has gone.
 */
#include "api/json/jsonfull.h"
#include "l10n/uicopy.h"
#include "sheetsfixture.h"
#include "shell/sheets/exportflow.h"
#include "shell/sheets/importflow.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testing::FakeReply;
using testing::SheetsFixture;

namespace {

// N counts the literal's closing NUL, so N - 1 bytes are taken. Passing the length keeps NULs
// inside the literal, where a plain `const char *` conversion would stop at the first one.
template <std::size_t N> QByteArray rawBytes(const char (&literal)[N]) {
    return QByteArray(literal, qsizetype(N - 1));
}

// Replaces what the file held. The QFile closes on return, so the bytes are on disk before a flow
// reads them. A failed open marks the test as failed but returns only from this helper.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

ImportJob jobOf(const QByteArray &json) {
    return ImportJob::fromJson(Json::parse(json.toStdString()));
}

// A null `existing` leaves the key out, while an empty string writes it with an empty id. The two
// are separate cases: `candidate(2, "")` ends in `"existing_dive_id":""`.
QByteArray candidate(int index, const char *existing = nullptr) {
    QByteArray out = "{\"index\":" + QByteArray::number(index) + ",\"started_at\":\"2025-05-01T10:00:00Z\"";
    if (existing) out += ",\"existing_dive_id\":\"" + QByteArray(existing) + "\"";
    return out + "}";
}

// Picks every candidate it is shown, and counts how often it was asked.
struct PickAll {
    // Shared, because the hook keeps its own copy of the pointer: the count stays readable here
    // and valid for as long as the hook lives.
    std::shared_ptr<int> asked = std::make_shared<int>(0);
    ImportHooks hooks(int *reloads) const {
        ImportHooks out;
        auto count = asked;
        out.pickCandidates = [count](QList<ImportCandidate> candidates) {
            return pickAll(count, candidates);
        };
        out.requestReload = [reloads] { ++*reloads; };
        return out;
    }
    // A static function taking its arguments by value, so the coroutine's frame owns the counter
    // and the list. A coroutine lambda would reach its captures through the lambda object, which
    // may be gone by the time it resumes.
    static QCoro::Task<std::optional<QList<ImportPick>>> pickAll(std::shared_ptr<int> count,
                                                                 QList<ImportCandidate> candidates) {
        ++*count;
        QList<ImportPick> picks;
        for (const ImportCandidate &c : candidates)
            picks << ImportPick{c.index, false};
        co_return picks;
    }
};

} // namespace

class ImportExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the last extension counts, in either case: `a.json.bak` is judged by `bak`, not `json`.
    // Whatever is not listed, a name without an extension included, falls to `subsurface_xml`.
    void importKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("json") << "dive.json"
                              << "libdivecomputer";
        QTest::newRow("libdc upper") << "DIVE.LIBDC"
                                     << "libdivecomputer";
        QTest::newRow("dump") << "a.Dump"
                              << "libdivecomputer";
        QTest::newRow("uddf") << "log.uddf"
                              << "uddf";
        QTest::newRow("udcf upper") << "LOG.UDCF"
                                    << "udcf";
        QTest::newRow("sql") << "divinglog.SQL"
                             << "pelarvinde_v2";
        QTest::newRow("xml") << "subsurface.xml"
                             << "subsurface_xml";
        QTest::newRow("ssrf") << "a.ssrf"
                              << "subsurface_xml";
        QTest::newRow("zip") << "a.ZIP"
                             << "subsurface_xml";
        QTest::newRow("no extension") << "logbook"
                                      << "subsurface_xml";
        QTest::newRow("json inside the name") << "a.json.bak"
                                              << "subsurface_xml";
    }
    void importKinds() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QCOMPARE(importKindFor(name), kind);
    }

    // The expected texts come from the same `l10n::t` lookup, so the rows pin down which message
    // is chosen and with which figures, not its wording. The order is storage full, then review,
    // then created with or without skipped.
    void resultMessages_data() {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<QString>("text");
        QTest::newRow("storage full wins over review")
            << QByteArray(
                   R"({"status":"needs_review","stats":{"storage_full":true,"dives_created":2,"dives_storage_full":5}})")
            << l10n::t("importStorageFull", {{"count", "2"}, {"left", "5"}});
        // The four skipped dives go unmentioned, since the review status is looked at before the
        // skipped count.
        QTest::newRow("review even with skipped")
            << QByteArray(R"({"status":"needs_review","stats":{"dives_review":3,"dives_skipped":4}})")
            << l10n::t("importReview", {{"count", "3"}});
        QTest::newRow("created") << QByteArray(R"({"status":"done","stats":{"dives_created":6}})")
                                 << l10n::t("importCreated", {{"count", "6"}});
        // A job without `stats` reads as zero dives created, not as an error.
        QTest::newRow("no figures") << QByteArray(R"({"status":"done"})")
                                    << l10n::t("importCreated", {{"count", "0"}});
        QTest::newRow("created and skipped")
            << QByteArray(R"({"status":"done","stats":{"dives_created":1,"dives_skipped":2}})")
            << l10n::t("importCreatedSkipped", {{"count", "1"}, {"skipped", "2"}});
    }
    void resultMessages() {
        QFETCH(QByteArray, job);
        QFETCH(QString, text);
        QCOMPARE(importResultMessage(jobOf(job)), text);
    }

    // An id is looked up in the job's `dive_ids` under the candidate's index written as text, then
    // in the candidate's own existing id; if both are missing or empty there is no id.
    void importedDives() {
        QList<ImportCandidate> candidates;
        for (const QByteArray &c : {candidate(0), candidate(1, "old-1"), candidate(2, "")})
            candidates << ImportCandidate::fromJson(Json::parse(c.toStdString()));
        // The three entries differ on purpose: a usable id, an empty one, and a number where text
        // is expected.
        const ImportJob job = jobOf(R"({"status":"done","stats":{"dive_ids":{"0":"new-0","1":"","2":17}}})");
        QCOMPARE(importedDiveId(candidates, 0, job), std::optional<QString>(QStringLiteral("new-0")));
        // An empty entry falls back to the dive the candidate matched.
        QCOMPARE(importedDiveId(candidates, 1, job), std::optional<QString>(QStringLiteral("old-1")));
        // The number 17 becomes the text "17", so a numeric id works like any other.
        QCOMPARE(importedDiveId(candidates, 2, job), std::optional<QString>(QStringLiteral("17")));
        // Without `dive_ids` only the existing id is left, and for candidate 2 that is empty,
        // which counts as none.
        QCOMPARE(importedDiveId(candidates, 2, jobOf(R"({"status":"done"})")), std::nullopt);
        // Index 5 is in neither the job nor the candidate list, so the lookup has to cope with an
        // index out of range.
        QCOMPARE(importedDiveId(candidates, 5, job), std::nullopt);
    }

    // No candidates: the "none" message, no pick sheet, no import. A full storage shows its
    // text for twelve seconds under its own key and the globe reloads.
    void fileImportOutcomes() {
        SheetsFixture f;
        QTemporaryDir dir;
        // The capital extension takes the kind lookup's case handling through the whole flow; the
        // preview request must still name `subsurface_xml`.
        const QString path = dir.filePath(QStringLiteral("Log.XML"));
        writeFile(path, "<divelog/>");
        int reloads = 0;
        PickAll picker;

        f.fake.route("POST", "/imports/preview", FakeReply::json(200, "[]"));
        f.platform.fileDialogs.nextOpen << QStringList{path};
        testing::await(runLogbookFileImport(f.api.get(), f.session, picker.hooks(&reloads)));
        QCOMPARE(f.navigator.snackBars()->text(), l10n::t("importNone"));
        QCOMPARE(*picker.asked, 0);
        QCOMPARE(f.sent("POST", "/imports"), 0);
        QVERIFY(f.fake.requests("POST", "/imports/preview").first().body.contains("subsurface_xml"));
        // Cleared so that the next import's message is the one on show when it is read below.
        f.navigator.snackBars()->dismiss();

        f.fake.route("POST", "/imports/preview", FakeReply::json(200, "[" + candidate(0) + "]"));
        f.fake.route(
            "POST", "/imports",
            FakeReply::json(
                201,
                R"({"status":"done","stats":{"storage_full":true,"dives_created":1,"dives_storage_full":3}})"));
        f.platform.fileDialogs.nextOpen << QStringList{path};
        testing::await(runLogbookFileImport(f.api.get(), f.session, picker.hooks(&reloads)));
        QCOMPARE(*picker.asked, 1);
        // The counter has run since the first import, so a value of 1 also shows that the empty
        // preview asked for no reload.
        QCOMPARE(reloads, 1);
        SnackBars &bars = *f.navigator.snackBars();
        QCOMPARE(bars.text(), l10n::t("importStorageFull", {{"count", "1"}, {"left", "3"}}));
        QCOMPARE(bars.key(), QStringLiteral("import-storage-full"));
        QCOMPARE(bars.durationMs(), 12000);
        // The clock is moved by hand: at 11999 ms the bar is still up, and one more millisecond
        // completes the 12000 and takes it down. No real time passes.
        f.platform.clock.advanceMs(11999);
        QVERIFY(bars.shown());
        f.platform.clock.advanceMs(1);
        QVERIFY(!bars.shown());

        // Dismissing the pick sheet ends the import without a request to import.
        ImportHooks dismissing;
        // This hook answers with an empty list of picks rather than `nullopt`. It leaves
        // `requestReload` unset, so this run has no reload callback to offer.
        dismissing.pickCandidates =
            [](QList<ImportCandidate>) -> QCoro::Task<std::optional<QList<ImportPick>>> {
            return PickAll::pickAll(std::make_shared<int>(0), {});
        };
        f.platform.fileDialogs.nextOpen << QStringList{path};
        testing::await(runLogbookFileImport(f.api.get(), f.session, dismissing));
        // Still the one request from the run before, so this run added none.
        QCOMPARE(f.sent("POST", "/imports"), 1);
    }

    // A picked file that cannot be read says so, and nothing goes to the service.
    void aFileThatCannotBeReadSaysSo_data() {
        QTest::addColumn<bool>("empty");
        QTest::newRow("gone before it was read") << false;
        QTest::newRow("empty") << true;
    }
    void aFileThatCannotBeReadSaysSo() {
        QFETCH(bool, empty);
        SheetsFixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Log.xml"));
        // In the other row the path is handed over without a file ever being written, so opening
        // it fails; here it opens but yields no bytes. Both must end in the same message.
        if (empty) writeFile(path, QByteArray());
        int reloads = 0;
        PickAll picker;
        f.platform.fileDialogs.nextOpen << QStringList{path};
        testing::await(runLogbookFileImport(f.api.get(), f.session, picker.hooks(&reloads)));
        QCOMPARE(f.navigator.snackBars()->text(), l10n::t("errImportRead"));
        QCOMPARE(f.sent("POST", "/imports/preview"), 0);
        // Nothing was pushed on the navigator, so the failure is told by the snack bar alone.
        QCOMPARE(f.navigator.depth(), 0);
    }

    // Photos a Diving Log dump names beside it follow the imported dives; one that fails
    // to upload is named after the import's result, which still shows, and the globe
    // reloads once. A missing picture file is counted in the note only when none made it.
    void divingLogPhotosFollowTheDives() {
        SheetsFixture f;
        QTemporaryDir dir;
        // Both headers hold NUL bytes, so they go through `rawBytes`; a plain conversion would cut
        // them short.
        writeFile(dir.filePath(QStringLiteral("a.png")), rawBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"));
        writeFile(dir.filePath(QStringLiteral("b.jpg")), rawBytes("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01"));
        const QString dump = dir.filePath(QStringLiteral("divinglog.sql"));
        // A picture's `LogID` points to a logbook row's `ID`: a.png belongs to dive 7, b.jpg and
        // ../gone.jpg to dive 9. One table name is written without backquotes, so the reader has
        // to take both spellings. The last picture has no file on disk.
        writeFile(dump,
                  "CREATE TABLE `DL_Logbook` (`ID` int, `Divedate` varchar(20));\n"
                  "CREATE TABLE DL_Pictures (`ID` int, `LogID` int, `Path` varchar(255));\n"
                  "INSERT INTO `DL_Logbook` VALUES (7,'2024-01-01'),(9,'2024-01-02');\n"
                  "INSERT INTO `DL_Pictures` VALUES (1,7,'a.png'),(2,9,'b.jpg'),(3,9,'../gone.jpg');\n");
        f.fake.route("POST", "/imports/preview",
                     FakeReply::json(200, "[" + candidate(0) + "," + candidate(1, "old-9") + "]"));
        // Only candidate 0 gets a new id. Candidate 1 was skipped as already known, so its photo
        // has to go by the existing id `old-9`.
        f.fake.route(
            "POST", "/imports",
            FakeReply::json(
                201,
                R"({"status":"done","stats":{"dives_created":1,"dives_skipped":1,"dive_ids":{"0":"new-7"}}})"));
        // The answer depends on the request body, so one upload fails while the other succeeds, in
        // whichever order they arrive.
        f.fake.route("POST", "/media/upload", [](const testing::FakeRequest &r) {
            return r.body.contains("b.jpg") ? FakeReply::json(500, "{}")
                                            : FakeReply::json(201, R"({"id":"m1"})");
        });
        f.fake.route("POST", "/media/{media}/attach", FakeReply::json(200, R"({"id":"m1"})"));
        int reloads = 0;
        PickAll picker;
        f.platform.fileDialogs.nextOpen << QStringList{dump};
        testing::await(runLogbookFileImport(f.api.get(), f.session, picker.hooks(&reloads)));

        QVERIFY(f.fake.requests("POST", "/imports").first().body.contains("pelarvinde_v2"));
        // Three pictures are named but two are sent: the missing file never reaches the service.
        QCOMPARE(f.sent("POST", "/media/upload"), 2);
        // Only a.png got a media id, so there is one attach, and it must carry the id of the dive
        // just created for row 7.
        const auto attached = f.fake.requests("POST", "/media/m1/attach");
        QCOMPARE(attached.size(), 1);
        QVERIFY(attached.first().body.contains("new-7"));
        QCOMPARE(reloads, 1);
        SnackBars &bars = *f.navigator.snackBars();
        // The photo count is 1, for a.png alone. The failed b.jpg is left to the next bar and the
        // missing file is not mentioned.
        QCOMPARE(bars.text(), l10n::t("importCreatedSkipped", {{"count", "1"}, {"skipped", "1"}}) +
                                  QLatin1Char(' ') + l10n::t("importPhotosFromDisk", {{"count", "1"}}));
        // An ordinary result stays for four seconds, against the twelve of a full storage.
        QCOMPARE(bars.durationMs(), 4000);
        // The failure waits behind the result, and dismissing the result brings it up.
        bars.dismiss();
        QCOMPARE(bars.text(), l10n::t("uploadFileFailed", {{"name", "b.jpg"}}));
    }

    // The archive goes whole to the chosen file, which it replaces; a cancelled dialog, a
    // refused archive or a failed write leaves no file.
    void dataExportSavesTheArchive() {
        SheetsFixture f;
        QTemporaryDir dir;
        // The NUL in the middle would expose a save that treats the archive as a C string.
        const QByteArray archive = rawBytes("PK\x03\x04 archive bytes \0 with a nul");
        f.fake.route("GET", "/me/export", FakeReply::text(200, archive, "application/zip"));

        const QString target = dir.filePath(QStringLiteral("pelarvinde-export.zip"));
        writeFile(target, "an older export");
        f.platform.fileDialogs.nextSave << target;
        testing::await(runDataExport(f.api.get(), f.session));
        QCOMPARE(f.platform.fileDialogs.saveAsked.size(), 1);
        QCOMPARE(f.platform.fileDialogs.saveAsked.first().suggestedName,
                 QStringLiteral("pelarvinde-export.zip"));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), archive);
        QCOMPARE(f.navigator.snackBars()->text(), l10n::t("exportSaved"));
        f.navigator.snackBars()->dismiss();

        // Cancelled: nothing written, nothing said.
        testing::await(runDataExport(f.api.get(), f.session));
        // No answer was queued for the save dialog, which the fake reports as a cancel. The folder
        // must still hold just the file from the first run.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("pelarvinde-export.zip")});
        QVERIFY(!f.navigator.snackBars()->shown());

        // A folder that is not there: the write fails and leaves nothing behind.
        f.platform.fileDialogs.nextSave << dir.filePath(QStringLiteral("gone/out.zip"));
        testing::await(runDataExport(f.api.get(), f.session));
        QCOMPARE(f.navigator.snackBars()->text(), l10n::t("errMediaFileWrite"));
        // The missing folder must not be created along the way either.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
        f.navigator.snackBars()->dismiss();

        f.fake.route("GET", "/me/export", FakeReply::json(500, "{}"));
        testing::await(runDataExport(f.api.get(), f.session));
        QCOMPARE(f.navigator.snackBars()->text(), l10n::t("errExportDl"));
        // Three dialogs for four runs: saved, cancelled and failed write each asked for a place,
        // while the refused download did not. The dialog therefore comes after the archive has
        // arrived.
        QCOMPARE(f.platform.fileDialogs.saveAsked.size(), 3);

        // Without a token nothing is asked at all.
        Session signedOut;
        testing::await(runDataExport(f.api.get(), signedOut));
        // The four earlier runs each fetched the archive, the cancelled one included; the
        // signed-out run adds no fifth request.
        QCOMPARE(f.sent("GET", "/me/export"), 4);
    }
};

PELARVINDE_TEST(ImportExportTest)
#include "tst_importexport.moc"
