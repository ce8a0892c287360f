/*
 * Tests the import of dives from a dive computer, both on ComputerImportSheetState alone and
 * through the QML sheet. ImportFixture supplies a fake service, a stub parser program and a
 * signed-in session; scanners, file dialogs and candidate pickers are swapped through the state's
 * Services. A run loads the catalogue, takes a vendor and model where the file needs them, picks a
 * file, decodes it, asks for a preview, lets the picker choose and then either hands the dump back
 * or posts the import. The last choice of computer lives in a store that outlasts a test, so
 * init() clears it.
 */
#include "data/computerdownloadprogress.h"
#include "data/divecomputers.h"
#include "features/dive_edit/import/computerimportsheet.h"
#include "features/dive_edit/import/computerimportstate.h"
#include "importsheetfixture.h"
#include "l10n/uicopy.h"
#include "offline/lastcomputerstore.h"
#include "shell/sheets/importflow.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using testing::FakeReply;
using testing::importCandidate;
using testing::QmlHarness;

namespace {

// The vendor ids are more than labels: the chosen one is passed to the parser program as its
// --vendor argument. The model names are picked for the search tests: Perdix and Petrel 3 share
// their first two letters, and Zoop is the one model that begins with "zo".
const QByteArray kCatalogue = R"([{"id":"dump","label":"Stub Works","models":["Perdix","Petrel 3"]},)"
                              R"({"id":"suunto","label":"Suunto","models":["D5","EON Core","Zoop"]}])";

// The titles carry the units by which such a table is recognised, and both rows are readable, so
// this gives a full profile of two samples at 0 s and 60 s.
const QByteArray kHtm = "<html><table><tr><th>Time [sec]</th><th>Depth [m]</th></tr>"
                        "<tr><td>0</td><td>0</td></tr><tr><td>60</td><td>12,5</td></tr></table></html>";

// The fake service answers with these two whatever is uploaded, which is why the tests can send
// files with an empty "dives" list and still have something to pick.
const QByteArray kTwoCandidates = R"([{"index":0,"started_at":"2025-05-01T10:00:00Z"},)"
                                  R"({"index":1,"started_at":"2025-05-02T10:00:00Z","match":"likely"}])";

// Stands in for the pick sheet. It takes candidates in their given order until the limit is
// reached: with the two above and a limit of 1 it returns index 0 alone, without a limit both. The
// arguments are taken by value because a coroutine may still need them after its caller's own
// variables are gone.
QCoro::Task<std::optional<QList<ImportPick>>>
pickAllOf(std::shared_ptr<int> asked, QList<ImportCandidate> candidates, std::optional<int> limit) {
    ++*asked;
    QList<ImportPick> picks;
    for (const ImportCandidate &c : candidates)
        if (!limit || picks.size() < *limit) picks << ImportPick{c.index, false};
    co_return picks;
}

// No value at all means the sheet was closed, which is a different answer from an empty list of
// picks.
QCoro::Task<std::optional<QList<ImportPick>>> pickNothing(QList<ImportCandidate>, std::optional<int>) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<ComputerDumpFile>> fileOf(ComputerDumpFile file) {
    co_return file;
}

// A platform that reaches live computers over the given links; files go through the
// stub parser as on this desktop.
class LinkedScanner final : public LiveComputerScanner {
public:
    LinkedScanner(const QString &programDir, QList<ComputerLinkKind> links)
        : m_files(programDir)
        , m_links(std::move(links)) {}
    // Only the offered links differ from the wrapped scanner. Everything else is handed on to it,
    // so a test can change what the sheet offers without changing how files are decoded.
    QList<ComputerLinkKind> liveLinks() const override { return m_links; }
    QCoro::Task<QList<LiveComputerHit>> scan() override { return m_files.scan(); }
    QCoro::Task<ComputerDownload> download(LiveComputerHit hit) override { return m_files.download(hit); }
    QCoro::Task<LibdcFile> decodeDump(QByteArray bytes, QString model, QString vendorKey) override {
        return m_files.decodeDump(std::move(bytes), std::move(model), std::move(vendorKey));
    }

private:
    IoLiveComputerScanner m_files;
    QList<ComputerLinkKind> m_links;
};

// Reads no computer: every decode fails as given.
class FailingScanner final : public LiveComputerScanner {
public:
    explicit FailingScanner(std::exception_ptr failure)
        : m_failure(std::move(failure)) {}
    QList<ComputerLinkKind> liveLinks() const override { return {}; }
    QCoro::Task<QList<LiveComputerHit>> scan() override { co_return {}; }
    QCoro::Task<ComputerDownload> download(LiveComputerHit) override {
        std::rethrow_exception(m_failure);
        // Never reached, but the co_return is what makes this function a coroutine. Without it the
        // exception would leave the call itself instead of being kept in the task and thrown where
        // the task is awaited. The same holds for decodeDump and failingDialog.
        co_return {};
    }
    QCoro::Task<LibdcFile> decodeDump(QByteArray, QString, QString) override {
        std::rethrow_exception(m_failure);
        co_return LibdcFile(QByteArray());
    }

private:
    std::exception_ptr m_failure;
};

QCoro::Task<std::optional<ComputerDumpFile>> failingDialog() {
    throw std::runtime_error("file portal went away");
    co_return std::nullopt;
}

// The states made here hold a raw pointer to the fixture's api and the path of its temporary
// directory, so the fixture has to outlive them. In the tests it is declared first and thereby
// destroyed last.
struct ImportFixture : testing::NavigatorSheetFixture {
    ImportFixture() {
        fake.route("GET", "/imports/computers", FakeReply::json(200, kCatalogue));
        parserDir.reset(new QTemporaryDir);
        // The scanner is given only the directory and looks for the parser there, so the stub has
        // to carry this program's name. It is started as a process and therefore needs the right
        // to execute, which is set explicitly rather than relied on from the source file.
        const QString parser = parserDir->filePath(QStringLiteral("pelarvinde-libdc-parse"));
        QFile::copy(QStringLiteral(LIBDC_STUB), parser);
        QFile::setPermissions(parser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A state that reads files through the stub parser and picks every candidate.
    std::unique_ptr<ComputerImportSheetState> state(std::optional<int> limit = std::nullopt,
                                                    std::optional<ComputerDumpFile> file = std::nullopt,
                                                    QList<ComputerLinkKind> links = {}) {
        ComputerImportSheetState::Services services;
        services.api = api.get();
        services.session = session;
        services.scanner = std::make_shared<LinkedScanner>(parserDir->path(), std::move(links));
        services.pickLimit = limit;
        std::shared_ptr<int> count = asked;
        // The counter is captured through its own shared pointer rather than through the fixture,
        // so the callback stays valid by itself.
        services.pickCandidates = [count](QList<ImportCandidate> candidates, std::optional<int> cap) {
            return pickAllOf(count, std::move(candidates), cap);
        };
        if (file) services.pickFile = [file] { return fileOf(*file); };
        auto out = std::make_unique<ComputerImportSheetState>(std::move(services));
        // The catalogue is loaded before the state is returned, and the stored choice is applied
        // against it. A test that wants another catalogue or a stored computer must therefore set
        // the route or save the choice before it calls state().
        testing::await(out->loadCatalog());
        return out;
    }

    std::unique_ptr<QTemporaryDir> parserDir;
    std::shared_ptr<int> asked = std::make_shared<int>(0);
};

// The texts of every shown item under `item`.
QStringList shownTexts(QQuickItem *item) {
    QStringList out;
    if (!item || !item->isVisible() || item->opacity() <= 0) return out;
    const QVariant text = item->property("text");
    if (text.metaType().id() == QMetaType::QString && !text.toString().isEmpty()) out << text.toString();
    for (QQuickItem *child : item->childItems())
        out << shownTexts(child);
    return out;
}

} // namespace

class ComputerImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each of its data rows. Without it a
    // computer remembered by one test would make the next sheet open past the brand step.
    void init() { PrefsLastComputerStore().clear(); }

    // An HTML-table profile needs no brand and no service: it comes back as a dump.
    void htmlProfileClosesDirect() {
        ImportFixture f;
        // No vendor or model is chosen on purpose: the table is turned into a dump by the HTML
        // reader, so the parser program has nothing to do.
        auto state = f.state(std::nullopt, ComputerDumpFile{kHtm, QStringLiteral("profile.htm")});
        testing::await(state->pickDumpFile());
        QCOMPARE(state->sourceName(), QStringLiteral("dump"));
        testing::await(state->importDump());
        QVERIFY(state->result());
        QVERIFY(state->result()->direct);
        QVERIFY(looksLikeLibdcJson(*state->result()->dump));
        QCOMPARE(state->result()->source, QStringLiteral("libdivecomputer"));
        // A direct result goes back to the caller without the service seeing it, neither for a
        // preview nor for an import.
        QCOMPARE(f.fake.count("POST", "/imports/preview"), 0);
        QCOMPARE(f.fake.count("POST", "/imports"), 0);
    }

    // A raw dump goes through the parser program with the chosen vendor and model as
    // separate arguments, is previewed under its ".libdc.json" name, and with a pick
    // limit of 1 comes back as the one candidate without an import job.
    void rawDumpIsDecodedAndHandedBack() {
        ImportFixture f;
        f.fake.route("POST", "/imports/preview", FakeReply::json(200, kTwoCandidates));
        // The limit of 1 makes the picker return index 0 alone, which is the candidate expected
        // below. The bytes are neither JSON nor a table, so they have to go through the parser.
        auto state = f.state(1, ComputerDumpFile{QByteArray("\x01\x02raw", 5), QStringLiteral("x.bin")});
        // The vendor comes first, since the model is chosen from that vendor's list.
        state->chooseVendor(QStringLiteral("dump"));
        state->chooseModel(QStringLiteral("Petrel 3"));
        testing::await(state->pickDumpFile());
        testing::await(state->importDump());
        QVERIFY(state->result());
        // The upload holds the parser's output, which repeats the arguments it was started with.
        // That shows "Petrel 3" arriving as one argument despite its blank, and the original
        // "x.bin" renamed to "x.libdc.json".
        const QByteArray preview = f.fake.requests("POST", "/imports/preview").first().body;
        QVERIFY(preview.contains("filename=\"x.libdc.json\""));
        QVERIFY(preview.contains("libdivecomputer"));
        QVERIFY(preview.contains(R"("args":["--vendor","dump","--model","Petrel 3","--in")"));
        QCOMPARE(f.fake.count("POST", "/imports"), 0);
        QCOMPARE(state->result()->candidate->index, 0);
        QVERIFY(!state->result()->direct);
        QVERIFY(looksLikeLibdcJson(*state->result()->dump));
        QCOMPARE(state->dumpName(), QStringLiteral("x.libdc.json"));
        QCOMPARE(PrefsLastComputerStore().read()->model, QStringLiteral("Petrel 3"));
    }

    // Without a limit the picks go to the service as "select" and the job comes back.
    void multiPickStartsTheImport() {
        ImportFixture f;
        f.fake.route("POST", "/imports/preview", FakeReply::json(200, kTwoCandidates));
        f.fake.route("POST", "/imports",
                     FakeReply::json(201, R"({"status":"done","stats":{"dives_created":2}})"));
        // A file already in the dump format skips the parser, so no vendor or model is needed and
        // the upload keeps its own name, "dives.json".
        const QByteArray dump = R"({"format":"pelarvinde.libdc/1","dives":[]})";
        auto state = f.state(std::nullopt, ComputerDumpFile{dump, QStringLiteral("dives.json")});
        testing::await(state->pickDumpFile());
        testing::await(state->importDump());
        QVERIFY(state->result());
        QCOMPARE(state->result()->job->divesCreated(), 2);
        const QByteArray body = f.fake.requests("POST", "/imports").first().body;
        QVERIFY(body.contains("name=\"select\""));
        // Both candidates are sent by their index from the preview, and none is marked to
        // overwrite an existing dive, since that is what pickAllOf answers.
        QVERIFY(body.contains(R"([{"index":0,"overwrite":false},{"index":1,"overwrite":false}])"));
        QVERIFY(body.contains("filename=\"dives.json\""));
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("chooseModel");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("preview");
        QTest::addColumn<QString>("message");
        const QByteArray some = kTwoCandidates;
        // This row and the next pair their bad file with a preview that would succeed. The
        // expected message can thus only come from a check made before the upload.
        QTest::newRow("raw dump without a model")
            << QByteArray("raw") << false << 200 << some << l10n::t("decodeDumpNeedModel");
        QTest::newRow("table without a profile")
            << QByteArray("<p>time [sec] depth [m]</p>") << false << 200 << some << l10n::t("errProfileFile");
        QTest::newRow("no dives in the file") << QByteArray(R"({"format":"pelarvinde.libdc/1","dives":[]})")
                                              << false << 200 << QByteArray("[]") << l10n::t("importNone");
        // The file itself is well formed here; the 400 from the service alone leads to the message
        // about reading.
        QTest::newRow("preview refused") << QByteArray(R"({"format":"pelarvinde.libdc/1","dives":[]})")
                                         << false << 400 << QByteArray("{}") << l10n::t("errImportRead");
        QTest::newRow("parser fails")
            << QByteArray("raw") << true << 200 << some << QStringLiteral("Onbekend model");
    }
    void failures() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, chooseModel);
        QFETCH(int, status);
        QFETCH(QByteArray, preview);
        QFETCH(QString, message);
        ImportFixture f;
        f.fake.route("GET", "/imports/computers",
                     FakeReply::json(200, R"([{"id":"json-error","label":"Broken","models":["X1"]}])"));
        f.fake.route("POST", "/imports/preview", FakeReply::json(status, preview));
        // Each row uses the same name, "a.bin", so it is the content and not the extension that
        // decides whether a file is taken as JSON, as a table or as a raw dump.
        auto state = f.state(std::nullopt, ComputerDumpFile{bytes, QStringLiteral("a.bin")});
        if (chooseModel) state->chooseHit(QStringLiteral("json-error"), QStringLiteral("X1"));
        testing::await(state->pickDumpFile());
        testing::await(state->importDump());
        QVERIFY(!state->result());
        QCOMPARE(state->message(), message);
        QVERIFY(!state->busy());
        // The picked file survives the failure, so the diver can choose a model or try again
        // without picking it anew.
        QVERIFY(state->dump());
        QCOMPARE(f.fake.count("POST", "/imports"), 0);
    }

    // What went wrong shows in the sheet's message line, never as an empty line: the
    // parser's own words without its prefix, the fallback where it or the file dialog
    // gives none.
    void aFailureIsWordedInTheMessageLine_data() {
        QTest::addColumn<bool>("dialogFails");
        QTest::addColumn<QString>("parserText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the parser's words") << false << "Exception: Onbekend model"
                                            << "Onbekend model";
        // Once the prefix is taken off "Exception: " nothing is left, so the general text has to
        // step in. For the dialog in the next row the exception has words of its own, but they are
        // not shown.
        QTest::newRow("the parser says nothing") << false << "Exception: " << l10n::t("errorLoginFailed");
        QTest::newRow("the file dialog fails") << true << "" << l10n::t("errorLoginFailed");
    }
    void aFailureIsWordedInTheMessageLine() {
        QFETCH(bool, dialogFails);
        QFETCH(QString, parserText);
        QFETCH(QString, shown);
        ImportFixture f;
        ComputerImportSheetState::Services services;
        services.api = f.api.get();
        services.session = f.session;
        services.scanner =
            std::make_shared<FailingScanner>(std::make_exception_ptr(DiveComputerError(parserText)));
        const ComputerDumpFile raw{QByteArray("raw"), QStringLiteral("x.bin")};
        if (dialogFails)
            services.pickFile = [] { return failingDialog(); };
        else
            services.pickFile = [raw] { return fileOf(raw); };
        // The harness gets a bare pointer to this state. It is declared later and so destroyed
        // first, which keeps the QML side from outliving the object it is bound to.
        ComputerImportSheetState state(services);
        testing::await(state.loadCatalog());
        state.chooseHit(QStringLiteral("suunto"), QStringLiteral("Zoop"));
        QmlHarness h(QSize(1000, 800));
        QVERIFY2(h.load(QStringLiteral("ComputerImportSheet"),
                        {{QStringLiteral("importer"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        QVERIFY(h.click(QStringLiteral("computer-import-pick-dump")));
        // Picking runs asynchronously, and the button takes the file's name once it is done.
        // Waiting for that name keeps the submit click from coming before there is a file. With a
        // failing dialog there is no file and the message must come from the pick alone.
        if (!dialogFails) {
            QVERIFY(
                h.waitFor([&] { return h.text(QStringLiteral("computer-import-pick-dump")) == "x.bin"; }));
            QVERIFY(h.click(QStringLiteral("computer-import-submit")));
        }
        QVERIFY(h.waitForShown(QStringLiteral("computer-import-message")));
        QCOMPARE(h.text(QStringLiteral("computer-import-message")), shown);
        QVERIFY(!state.busy());
        // The diver may try again.
        QVERIFY(h.property(QStringLiteral("computer-import-pick-dump"), "enabled").toBool());
    }

    // Closing the pick sheet leaves the import sheet as it was, without a message; no
    // token at all stops the import before any request.
    void pickSheetClosedAndSignedOut() {
        ImportFixture f;
        f.fake.route("POST", "/imports/preview", FakeReply::json(200, kTwoCandidates));
        ComputerImportSheetState::Services services;
        services.api = f.api.get();
        services.session = f.session;
        services.pickCandidates = pickNothing;
        const ComputerDumpFile file{QByteArray(R"({"format":"pelarvinde.libdc/1","dives":[]})"), "d.json"};
        services.pickFile = [file] { return fileOf(file); };
        ComputerImportSheetState state(services);
        testing::await(state.pickDumpFile());
        testing::await(state.importDump());
        QVERIFY(!state.result());
        QVERIFY(!state.busy());
        QCOMPARE(state.message(), QString());

        // The first state was built from a copy of the services, so dropping the token here
        // affects only the second one.
        services.session.accessToken.reset();
        ComputerImportSheetState signedOut(services);
        testing::await(signedOut.loadCatalog());
        QCOMPARE(signedOut.message(), l10n::t("notSignedInDot"));
        QVERIFY(!signedOut.loading());
        testing::await(signedOut.pickDumpFile());
        testing::await(signedOut.importDump());
        // The one preview is that of the signed-in state above; the signed-out state adds none,
        // even though it goes through the same two calls.
        QCOMPARE(f.fake.count("POST", "/imports/preview"), 1);
    }

    // The stored choice comes back when its model is still listed; a removed model
    // leaves the vendor alone chosen and the choice not marked as remembered. Its link
    // comes back only where the platform reaches computers that way.
    void storedChoice_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("usbOffered");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("source");
        // The stored vendor is "dump" in each row, whose models are Perdix and Petrel 3. Teric is
        // not among them, so that row stops at the model step and falls back to the file source
        // although USB is offered.
        QTest::newRow("still listed")
            << QStringLiteral("Petrel 3") << true << QStringLiteral("source") << true << QStringLiteral("usb");
        QTest::newRow("still listed, files only")
            << QStringLiteral("Petrel 3") << false << QStringLiteral("source") << true << QStringLiteral("dump");
        QTest::newRow("model removed")
            << QStringLiteral("Teric") << true << QStringLiteral("type") << false << QStringLiteral("dump");
    }
    void storedChoice() {
        QFETCH(QString, model);
        QFETCH(bool, usbOffered);
        QFETCH(QString, step);
        QFETCH(bool, remembered);
        QFETCH(QString, source);
        ImportFixture f;
        // Saved before the state is made, because the choice is read back while the catalogue
        // loads.
        PrefsLastComputerStore().save(
            LastComputerChoice{QStringLiteral("dump"), model, ComputerLinkKind::infrared});
        auto state = f.state(std::nullopt, std::nullopt,
                             usbOffered ? QList<ComputerLinkKind>{ComputerLinkKind::usb} : QList<ComputerLinkKind>{});
        QCOMPARE(state->vendorId(), QStringLiteral("dump"));
        QCOMPARE(state->step(), step);
        QCOMPARE(state->remembered(), remembered);
        // A stored infrared link acts as USB on this desktop.
        QCOMPARE(state->sourceName(), source);
        // Forgetting has to do both: empty the store, so the next sheet starts afresh, and take
        // this one back to its first step.
        state->forget();
        QVERIFY(!PrefsLastComputerStore().read());
        QCOMPARE(state->step(), QStringLiteral("brand"));
    }

    void searchShortcut_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("model");
        // The leading blank and the capitals are ignored. The two letters must begin a name: "oo"
        // also occurs in Zoop alone but chooses nothing, and "pe" begins both Perdix and Petrel 3,
        // so it stays undecided.
        QTest::newRow("two letters that begin the one model")
            << QStringLiteral(" ZO") << QStringLiteral("Zoop");
        QTest::newRow("one letter never") << QStringLiteral("z") << QString();
        QTest::newRow("two letters inside the name") << QStringLiteral("oo") << QString();
        QTest::newRow("two models hold them") << QStringLiteral("pe") << QString();
        QTest::newRow("the whole name") << QStringLiteral("eon core") << QStringLiteral("EON Core");
    }
    void searchShortcut() {
        QFETCH(QString, typed);
        QFETCH(QString, model);
        ImportFixture f;
        auto state = f.state();
        state->setQuery(typed);
        QCOMPARE(state->model(), model);
        // Choosing a model uses up the search text, so the query is emptied; otherwise it stays
        // exactly as typed.
        QCOMPARE(state->query(), model.isEmpty() ? typed : QString());
        if (model.isEmpty()) {
            // The model hits come before the vendors in the list.
            const QList<QVariantMap> rows = state->listRows();
            QVERIFY(!rows.isEmpty());
        }
    }

    // The parser's progress reports show in the bar while it decodes, and the bar goes
    // when it is done; the report is not taken for an error text.
    void progressWhileDecoding() {
        ImportFixture f;
        // The vendor id reaches the stub parser as an argument and makes it report progress here.
        // The route is replaced before state() loads the catalogue.
        f.fake.route("GET", "/imports/computers",
                     FakeReply::json(200, R"([{"id":"progress","label":"Slow","models":["P1"]}])"));
        f.fake.route("POST", "/imports/preview", FakeReply::json(200, "[]"));
        auto state = f.state(std::nullopt, ComputerDumpFile{QByteArray("raw"), QStringLiteral("x.bin")});
        state->chooseHit(QStringLiteral("progress"), QStringLiteral("P1"));
        testing::await(state->pickDumpFile());
        QmlHarness h(QSize(1000, 800));
        QVERIFY2(h.load(QStringLiteral("ComputerImportSheet"),
                        {{QStringLiteral("importer"), QVariant::fromValue(state.get())}}),
                 qPrintable(h.error()));
        QVERIFY(!h.isShown(QStringLiteral("computer-import-progress")));
        // submit() only starts the import and returns, unlike awaiting importDump(). That leaves
        // the event loop free to show the bar while the parser is still at work.
        state->submit();
        QVERIFY(h.waitForShown(QStringLiteral("computer-import-progress")));
        QCOMPARE(h.property(QStringLiteral("computer-import-progress"), "value").toDouble(), 0.5);
        QCOMPARE(h.text(QStringLiteral("computer-import-submit")), l10n::t("importing"));
        QVERIFY(h.waitFor([&] { return !state->busy(); }));
        QVERIFY(!h.isShown(QStringLiteral("computer-import-progress")));
        // The progress value is reached through a free function and not through the state, so it
        // has to be cleared after the run or it would show up in the next one. The preview is
        // empty, so "importNone" is the one message that may remain.
        QVERIFY(!computerDownloadProgress().value());
        QCOMPARE(state->message(), l10n::t("importNone"));
    }

    // Keyboard alone, through the real pick sheet: type the model's start, choose the
    // dump chip, pick the file, import, confirm the picks; the job comes back.
    void sheetByKeyboard() {
        ImportFixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dives.json"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"format":"pelarvinde.libdc/1","dives":[]})");
        // The file must be closed before the sheet reads it, as written bytes may still sit in the
        // buffer until then.
        out.close();
        // Queues the answer of the platform's open dialog. No pickFile is given to this sheet, so
        // it asks that dialog.
        f.platform.fileDialogs.nextOpen << QStringList{path};
        f.fake.route("POST", "/imports/preview", FakeReply::json(200, kTwoCandidates));
        f.fake.route("POST", "/imports",
                     FakeReply::json(201, R"({"status":"done","stats":{"dives_created":1}})"));
        QmlHarness h(QSize(1280, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        auto running = testing::startSheet(showComputerImportSheet(f.api.get(), f.session));
        QVERIFY(h.waitForShown(QStringLiteral("computer-import-vendor-suunto")));
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QStringLiteral("computer-import-search"); }));
        // "zo" begins Zoop alone, so typing it chooses Suunto and the model at once and the chip
        // appears without a further key.
        QVERIFY(h.type(QStringLiteral("computer-import-search"), QStringLiteral("zo")));
        QVERIFY(h.waitForShown(QStringLiteral("computer-import-model-chip")));
        QVERIFY(h.isShown(QStringLiteral("computer-import-forget")));
        // A desktop that reads files starts at the file, with no live source to choose.
        QVERIFY(h.isShown(QStringLiteral("computer-import-pick-dump")));
        QCOMPARE(h.text(QStringLiteral("computer-import-source-hint")), l10n::t("computerImportFileHint"));
        for (const char *hidden : {"computer-import-source-bluetooth", "computer-import-source-usb",
                                   "computer-import-source-dump", "computer-import-scan",
                                   "computer-import-fallback-dump"})
            QVERIFY2(!h.isShown(QString::fromLatin1(hidden)), hidden);
        // Looks through all shown texts in the window, as a mention of a live link could also
        // stand in an item that the list of keys above does not name.
        const QStringList texts = shownTexts(h.window()->contentItem());
        QVERIFY2(!texts.join('\n').contains(QStringLiteral("Bluetooth")), qPrintable(texts.join(" | ")));
        QVERIFY2(!texts.join('\n').contains(QStringLiteral("USB")), qPrintable(texts.join(" | ")));
        // The limit of 15 keeps a control that Tab cannot reach from hanging the test; the checks
        // that follow fail instead.
        for (int i = 0; i < 15 && h.focusedKey() != QStringLiteral("computer-import-pick-dump"); ++i)
            h.press(Qt::Key_Tab);
        h.press(Qt::Key_Space);
        QVERIFY(
            h.waitFor([&] { return h.text(QStringLiteral("computer-import-pick-dump")) == "dives.json"; }));
        for (int i = 0; i < 15 && h.focusedKey() != QStringLiteral("computer-import-submit"); ++i)
            h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("computer-import-submit"));
        h.press(Qt::Key_Space);
        QVERIFY(h.waitForShown(QStringLiteral("import-pick-0")));
        QVERIFY(h.click(QStringLiteral("import-pick-all")));
        QVERIFY(h.click(QStringLiteral("import-pick-confirm")));
        QVERIFY(h.waitFor([&] { return *running.done; }));
        // Flattens two layers of optional into one: a sheet that gave no value and a sheet that
        // closed without a result both end up as nullopt.
        const std::optional<ComputerImportResult> result = running.value->value_or(std::nullopt);
        QVERIFY(result && result->job);
        QCOMPARE(result->job->divesCreated(), 1);
        // Both the pick sheet and the import sheet must have left the navigator.
        QCOMPARE(f.navigator.depth(), 0);
        QCOMPARE(PrefsLastComputerStore().read()->vendorId, QStringLiteral("suunto"));
    }

    // Where the platform reaches computers live, the sheet offers just those links beside
    // the file; choosing one shows its scan and the pairing hint.
    void liveSourcesAsThePlatformOffers_data() {
        QTest::addColumn<QList<ComputerLinkKind>>("links");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("bluetooth and usb")
            << QList<ComputerLinkKind>{ComputerLinkKind::bluetooth, ComputerLinkKind::usb}
            << QStringList{"bluetooth", "usb", "dump"};
        QTest::newRow("infrared counts as usb")
            << QList<ComputerLinkKind>{ComputerLinkKind::infrared} << QStringList{"usb", "dump"};
    }
    void liveSourcesAsThePlatformOffers() {
        QFETCH(QList<ComputerLinkKind>, links);
        QFETCH(QStringList, chips);
        ImportFixture f;
        // With a listed vendor and model stored, the sheet opens at its source step and the test
        // need not search first.
        PrefsLastComputerStore().save(LastComputerChoice{QStringLiteral("dump"), QStringLiteral("Perdix"), {}});
        QmlHarness h(QSize(1280, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        auto running = testing::startSheet(showComputerImportSheet(
            f.api.get(), f.session, std::nullopt, std::make_shared<LinkedScanner>(f.parserDir->path(), links)));
        QVERIFY(h.waitForShown(QStringLiteral("computer-import-pick-dump")));
        // Goes through all three names and not just the expected ones, so a link that the platform
        // lacks is checked to be hidden. In the infrared row that is Bluetooth.
        for (const QString &name : {QStringLiteral("bluetooth"), QStringLiteral("usb"), QStringLiteral("dump")})
            QCOMPARE(h.isShown(QStringLiteral("computer-import-source-") + name), chips.contains(name));
        // The file is last in both rows, so the first chip is a live link: Bluetooth in one row,
        // USB in the other.
        const QString live = chips.first();
        QVERIFY(h.click(QStringLiteral("computer-import-source-") + live));
        QVERIFY(h.waitForShown(QStringLiteral("computer-import-scan")));
        QVERIFY(!h.isShown(QStringLiteral("computer-import-pick-dump")));
        QCOMPARE(h.text(QStringLiteral("computer-import-source-hint")), l10n::t("btThenUsb"));
        QVERIFY(h.text(QStringLiteral("computer-import-scan"))
                    .endsWith(live == QLatin1String("bluetooth") ? "Bluetooth" : "USB"));
        QVERIFY(h.click(QStringLiteral("computer-import-source-dump")));
        QVERIFY(h.waitForShown(QStringLiteral("computer-import-pick-dump")));
        QCOMPARE(h.text(QStringLiteral("computer-import-source-hint")), l10n::t("computerImportFileHint"));
        h.press(Qt::Key_Escape);
        // Waits until the sheet's task has ended, since it still uses the fixture's api and
        // session, which go away when this slot returns.
        QVERIFY(h.waitFor([&] { return *running.done; }));
    }

    // The shell's import chooser offers the dive-computer import once the sheets are
    // connected; the import sheet opens from it and closing it ends the import quietly.
    void chooserOffersTheComputerImport() {
        ImportFixture f;
        QmlHarness h(QSize(1280, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        ImportHooks hooks;
        // Fills the hooks through which the chooser reaches the import sheet and the pick sheet.
        // This has to happen before they are passed to showImportSheet.
        connectImportSheets(hooks, f.api.get(), f.session);
        QVERIFY(hooks.pickCandidates);
        const auto done = testing::startFlow(showImportSheet(f.api.get(), f.session, hooks));
        QVERIFY(h.waitForShown(QStringLiteral("more-import-computer")));
        QVERIFY(h.click(QStringLiteral("more-import-computer")));
        QVERIFY(h.waitForShown(QStringLiteral("computer-import-vendor-dump")));
        QVERIFY(h.click(QStringLiteral("computer-import-close")));
        QVERIFY(h.waitFor([&] { return *done; }));
        QCOMPARE(f.navigator.depth(), 0);
        // Closing the sheet is the diver's own choice, so it must not be announced as a failure or
        // a finished import.
        QVERIFY(!f.navigator.snackBars()->shown());
    }

    void shots() {
        // The pictures are written only when the environment variable holds something; an ordinary
        // run reports this slot as skipped.
        if (qEnvironmentVariable("PELARVINDE_SHOTS").isEmpty()) QSKIP("pictures only on request");
        for (const testing::ImportShotVariant &variant : testing::kImportShotVariants) {
            for (const char *stage : {"brand", "source"}) {
                ImportFixture f;
                // init() ran once for the whole slot, not for each pass of these loops. The store
                // is therefore set by hand: the "source" pass leaves a computer behind that would
                // make the next variant's "brand" pass open at the wrong step.
                if (QByteArray(stage) == "source")
                    PrefsLastComputerStore().save(
                        LastComputerChoice{"dump", "Perdix", ComputerLinkKind::usb});
                else
                    PrefsLastComputerStore().clear();
                QmlHarness h(variant.size, variant.dark);
                QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
                auto running = testing::startSheet(showComputerImportSheet(f.api.get(), f.session));
                QVERIFY(h.waitForShown(QByteArray(stage) == "source"
                                           ? QStringLiteral("computer-import-pick-dump")
                                           : QStringLiteral("computer-import-vendor-suunto")));
                // A single letter never chooses a model, so the sheet stays on the brand step and
                // the picture shows the list of hits.
                if (QByteArray(stage) == "brand")
                    h.type(QStringLiteral("computer-import-search"), QStringLiteral("e"));
                testing::saveImportShot(h, QStringLiteral("computer-import-%1-").arg(QLatin1String(stage)) +
                                               QString::fromLatin1(variant.suffix));
                // Each pass closes its sheet and waits for the end before its harness and fixture
                // are destroyed.
                h.press(Qt::Key_Escape);
                QVERIFY(h.waitFor([&] { return *running.done; }));
            }
        }
    }
};

PELARVINDE_TEST(ComputerImportTest)
#include "tst_computerimport.moc"
