/*
 * Checks how a raw dive computer dump becomes libdc JSON by way of an outside parser program, and
 * which text comes back when that fails. Before each test, init makes fresh folders for temporary
 * files, for the program and for the executable search path, so a test decides which parsers exist
 * by what it copies in. A stub plays the parser and prints the arguments and input it received as
 * its dump, which seen reads back. Decodes that may fail go through decode, which turns the thrown
 * error into text. The last tests cover error texts, infrared models and download progress without
 * a parser.
 */
#include "data/computerdownloadprogress.h"
#include "data/divecomputers.h"
#include "data/libdcdump.h"
#include "testregistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

// The tests compare these texts in full, so a reworded message in the scanner needs the same
// change here.
const QString kNoHelper = QStringLiteral("No libdc-helper found. Put libdc-helper next to the app or choose a dump.");
const QString kReadFailed =
    QStringLiteral("Live download failed. Check the USB permissions (udev/plugdev) or choose a dump file.");
// Expected when the parser ends well but prints nothing, or prints something in another format.
const QString kDecodeFailed = QStringLiteral("Decoding the dump failed. Check the brand and model.");
// The length is 2 leading bytes + 23 letters and blanks + 1 closing byte = 26. It is not a libdc
// dump, so it cannot be passed through and has to go to a parser.
const QByteArray kRawDump("\x01\x02raw dive computer bytes\xFF", 26);

// The stub parser under the name a search place expects.
void install(const QString &dir, const QString &name) {
    const QString path = dir + QLatin1Char('/') + name;
    // QFile::copy refuses to overwrite, so an older file of that name has to go first.
    QFile::remove(path);
    QVERIFY(QFile::copy(QStringLiteral(LIBDC_STUB), path));
    // Without the execute permission the copy could not be started as a program.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void touch(const QString &path) {
    // Missing parent folders are made first, such as helper/ in the working folder, because
    // opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# helper script\n");
}

// What the stub saw, from the dump it printed.
struct Seen {
    QString program;
    QStringList args;
    QString input;
    qint64 inputBytes = 0;
    // Octal permission digits as text: "600" lets the owner read and write and gives nobody else
    // access.
    QString inputMode;
};

// Needs the output of a successful run. A failure text such as "error: boom" is not JSON, so the
// parse throws and the test fails here rather than at a later comparison.
Seen seen(const QByteArray &dump) {
    const auto j = nlohmann::json::parse(dump.toStdString());
    Seen s;
    s.program = QString::fromStdString(j["program"].get<std::string>());
    for (const auto &a : j["args"])
        s.args << QString::fromStdString(a.get<std::string>());
    s.input = QString::fromStdString(j["input"].get<std::string>());
    s.inputBytes = j["input_bytes"].get<qint64>();
    s.inputMode = QString::fromStdString(j["input_mode"].get<std::string>());
    return s;
}

// The arguments in the exact order the parser must get them. The input path has a new name on each
// run, so callers pass the one the stub reported and check its form separately where that matters.
QStringList parserArgs(const QString &vendor, const QString &model, const QString &input) {
    return {QStringLiteral("--vendor"), vendor, QStringLiteral("--model"), model,
            QStringLiteral("--in"),     input};
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows of a test from the slot with the same
// name plus _data. The helpers above the slots section are ordinary functions and are not run by
// themselves.
class DiveComputersTest : public QObject {
    Q_OBJECT

    QByteArray m_savedPath;
    QString m_savedCwd;
    std::unique_ptr<QTemporaryDir> m_temp;    // the system temporary folder of the run
    std::unique_ptr<QTemporaryDir> m_program; // the folder of the "executable"
    std::unique_ptr<QTemporaryDir> m_bin;     // the executable search path

    QString programDir() const { return m_program->path(); }

    // Runs a decode and gives its result, or its failure text after "error: ". The failure
    // is caught inside a coroutine: QCoro::waitFor never returns from a task that throws.
    static QCoro::Task<QString> decodeOrError(IoLiveComputerScanner &scanner, QString vendor, QString model) {
        try {
            // decodeDump takes the model before the vendor, the reverse of this helper's own
            // order. Both are texts, so swapping them would still compile.
            const LibdcFile decoded = co_await scanner.decodeDump(kRawDump, model, vendor);
            co_return QString::fromUtf8(decoded.bytes());
        } catch (const DiveComputerError &e) {
            co_return QStringLiteral("error: ") + e.message;
        }
    }
    // Waits for the coroutine to finish, so the scanner reference handed to it stays valid for the
    // whole run.
    QString decode(IoLiveComputerScanner &scanner, const QString &vendor,
                   const QString &model = QStringLiteral("M")) {
        return QCoro::waitFor(decodeOrError(scanner, vendor, model));
    }

    // Input files still in the temporary folder. The installed pelarvinde-libdc-parse would match
    // the pattern too, but it lies in the program folder and is not counted.
    QStringList leftovers() const {
        return QDir(m_temp->path())
            .entryList({QStringLiteral("pelarvinde-libdc-*")}, QDir::Files | QDir::Hidden);
    }

private Q_SLOTS:
    void initTestCase() {
        m_savedPath = qgetenv("PATH");
        m_savedCwd = QDir::currentPath();
    }

    // Runs before each test. Assigning new folders deletes those of the test before, so nothing
    // installed there carries over.
    void init() {
        m_temp = std::make_unique<QTemporaryDir>();
        m_program = std::make_unique<QTemporaryDir>();
        m_bin = std::make_unique<QTemporaryDir>();
        // Set only after the three folders exist: QTemporaryDir follows TMPDIR, and the program
        // and search path folders would otherwise be made inside the folder that leftovers
        // examines.
        qputenv("TMPDIR", m_temp->path().toLocal8Bit());
        // The search path holds this one empty folder, so a Python installed on the machine cannot
        // be found and change a result.
        qputenv("PATH", m_bin->path().toLocal8Bit());
        QDir::setCurrent(m_program->path());
    }

    // Qt Test calls this after a failed test as well, so the changed search path and working
    // folder do not reach the tests that follow.
    void cleanup() {
        qputenv("PATH", m_savedPath);
        qunsetenv("TMPDIR");
        QDir::setCurrent(m_savedCwd);
    }

    void passesDumpsThrough() {
        // No parser anywhere: a dump must come back without one being looked for.
        IoLiveComputerScanner scanner(programDir());
        const QByteArray dump(R"({"format":"pelarvinde.libdc/1","dives":[]})");
        const LibdcFile passed =
            QCoro::waitFor(scanner.decodeDump(dump, QStringLiteral("any"), QStringLiteral("any")));
        QCOMPARE(passed.bytes(), dump);
        QVERIFY(passed.isDump());
        QVERIFY(leftovers().isEmpty());
    }

    void runsTheParserBesideTheApp() {
        install(programDir(), QStringLiteral("pelarvinde-libdc-parse"));
        install(programDir(), QStringLiteral("libdc-helper")); // not used while the parser is there
        IoLiveComputerScanner scanner(programDir());
        // Shell syntax in the model must reach the parser as plain text.
        const QString model = QStringLiteral("Perdix 2; echo \"$HOME\" `id`");
        const QByteArray out =
            QCoro::waitFor(scanner.decodeDump(kRawDump, model, QStringLiteral("dump"))).bytes();
        QVERIFY(looksLikeLibdcJson(out));
        const Seen s = seen(out);
        QCOMPARE(s.program, QStringLiteral("pelarvinde-libdc-parse"));
        // The model must arrive as one argument with its quotes, semicolon and backticks
        // unchanged. Splitting it or expanding $HOME would make the lists differ.
        QCOMPARE(s.args, parserArgs(QStringLiteral("dump"), model, s.input));
        QVERIFY2(s.input.startsWith(m_temp->path() + QStringLiteral("/pelarvinde-libdc-")),
                 qPrintable(s.input));
        QVERIFY(s.input.endsWith(QStringLiteral(".bin")));
        QCOMPARE(s.inputBytes, kRawDump.size());
        // Only the owner may read the dump while the parser works on it. The stub reports the mode
        // because the file is gone by the time the result is back.
        QCOMPARE(s.inputMode, QStringLiteral("600"));
        QVERIFY(!QFile::exists(s.input));
        QVERIFY(leftovers().isEmpty());
    }

    // Uses the same dump, model and vendor twice, so a name derived from these alone would come
    // out equal and fail.
    void eachRunHasItsOwnInputFile() {
        install(programDir(), QStringLiteral("pelarvinde-libdc-parse"));
        IoLiveComputerScanner scanner(programDir());
        const QString first = seen(QCoro::waitFor(scanner.decodeDump(kRawDump, "M", "dump")).bytes()).input;
        const QString second = seen(QCoro::waitFor(scanner.decodeDump(kRawDump, "M", "dump")).bytes()).input;
        QVERIFY(first != second);
    }

    // The vendor text selects what the stub does, and the message is what the user should get. The
    // rows show the order of choice: an error member in the output, then standard error, then
    // plain output, then a fixed text.
    void failureTexts_data() {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("message");
        QTest::newRow("error member") << "json-error"
                                      << "Onbekend model";
        // An error member that is a number is passed over, and the text from standard error is
        // used instead.
        QTest::newRow("error member not text") << "number-error"
                                               << "from stderr";
        QTest::newRow("standard error") << "stderr"
                                        << "boom";
        QTest::newRow("standard output") << "stdout"
                                         << "plain words";
        QTest::newRow("silent failure") << "silent" << kReadFailed;
        QTest::newRow("crash") << "crash" << kReadFailed;
        // An empty result after a successful exit gives the decoding text, whereas a silent
        // failure above gives the read text.
        QTest::newRow("success without output") << "empty" << kDecodeFailed;
        // Words on standard error are preferred to the fixed text even though the parser reported
        // success.
        QTest::newRow("success with only stderr") << "empty-stderr"
                                                  << "parser had nothing";
        QTest::newRow("success with another format") << "not-dump" << kDecodeFailed;
    }
    void failureTexts() {
        QFETCH(QString, vendor);
        QFETCH(QString, message);
        install(programDir(), QStringLiteral("pelarvinde-libdc-parse"));
        IoLiveComputerScanner scanner(programDir());
        QCOMPARE(decode(scanner, vendor), QStringLiteral("error: ") + message);
        QVERIFY(leftovers().isEmpty());
    }

    // libdc-helper serves several commands, so it gets "parse" before the arguments that the
    // dedicated parser takes directly.
    void helperBesideTheApp() {
        install(programDir(), QStringLiteral("libdc-helper"));
        IoLiveComputerScanner scanner(programDir());
        const Seen s = seen(decode(scanner, QStringLiteral("dump")).toUtf8());
        QCOMPARE(s.program, QStringLiteral("libdc-helper"));
        QCOMPARE(s.args, QStringList{QStringLiteral("parse")} + parserArgs("dump", "M", s.input));
        QVERIFY(leftovers().isEmpty());
    }

    // The stub is installed as the interpreter, so the script itself is not run. The arguments
    // show that py gets -3 first, then the script with its full path, then the command.
    void scriptBesideTheAppRunsThroughPy() {
        touch(programDir() + QStringLiteral("/libdc_helper.py"));
        install(m_bin->path(), QStringLiteral("py"));
        IoLiveComputerScanner scanner(programDir());
        const Seen s = seen(decode(scanner, QStringLiteral("dump")).toUtf8());
        QCOMPARE(s.program, QStringLiteral("py"));
        QCOMPARE(s.args, (QStringList{"-3", programDir() + "/libdc_helper.py", "parse"} +
                          parserArgs("dump", "M", s.input)));
    }

    // Each row installs a single interpreter, so the search has to get past the absent ones. Only
    // py takes the leading -3.
    void scriptInTheWorkingFolder_data() {
        QTest::addColumn<QString>("interpreter");
        QTest::addColumn<QStringList>("leading"); // arguments before the script
        QTest::newRow("py") << "py" << QStringList{"-3"};
        QTest::newRow("python3") << "python3" << QStringList{};
        QTest::newRow("python") << "python" << QStringList{};
    }
    void scriptInTheWorkingFolder() {
        QFETCH(QString, interpreter);
        QFETCH(QStringList, leading);
        const QString script = m_program->path() + QStringLiteral("/helper/libdc_helper.py");
        touch(script);
        install(m_bin->path(), interpreter);
        // The program folder given here does not exist, which leaves the working folder, set by
        // init, as the only place where the script can be found.
        IoLiveComputerScanner scanner(programDir() + QStringLiteral("/elsewhere"));
        const QString result = decode(scanner, QStringLiteral("dump"));
#ifdef PELARVINDE_RELEASE
        // Release builds never run code from the working folder.
        QCOMPARE(result, QStringLiteral("error: ") + kNoHelper);
#else
        const Seen s = seen(result.toUtf8());
        QCOMPARE(s.program, interpreter);
        QCOMPARE(s.args, (leading + QStringList{script, "parse"} + parserArgs("dump", "M", s.input)));
#endif
    }

    void noHelperAnywhere() {
        IoLiveComputerScanner scanner(programDir());
        QCOMPARE(decode(scanner, QStringLiteral("dump")), QStringLiteral("error: ") + kNoHelper);
        QVERIFY(leftovers().isEmpty());
    }

    // The script is found but nothing can run it. The message must differ from the one for a
    // missing helper, and its exact words are left open.
    void scriptWithoutInterpreter() {
        touch(programDir() + QStringLiteral("/libdc_helper.py"));
        IoLiveComputerScanner scanner(programDir());
        const QString result = decode(scanner, QStringLiteral("dump"));
        QVERIFY2(result.startsWith(QStringLiteral("error: ")), qPrintable(result));
        QVERIFY(result != QStringLiteral("error: ") + kNoHelper);
        // "error: " is 7 characters long, so a longer result proves that the message is not empty.
        QVERIFY(result.size() > 7);
        QVERIFY(leftovers().isEmpty());
    }

    // A limit of 300 ms replaces the default so that the test ends quickly. The 10 second bound
    // only has to show that the decode did not wait for the hanging parser.
    void hangingParserIsKilled() {
        install(programDir(), QStringLiteral("pelarvinde-libdc-parse"));
        IoLiveComputerScanner scanner(programDir(), std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        const QString result = decode(scanner, QStringLiteral("hang"));
        QVERIFY(clock.elapsed() < 10'000);
        // The message names 5 minutes whatever limit was passed in. The check of kParserTimeout
        // below keeps that wording true: 5 * 60 * 1000 = 300'000 ms.
        QCOMPARE(result, QStringLiteral("error: Decoding the dump took longer than 5 minutes and was stopped. "
                                        "Check the brand and model."));
        QVERIFY(leftovers().isEmpty());
        QCOMPARE(std::chrono::milliseconds(IoLiveComputerScanner::kParserTimeout).count(), 300'000);
    }

    void noLiveDevices() {
        IoLiveComputerScanner scanner(programDir());
        QVERIFY(QCoro::waitFor(scanner.scan()).isEmpty());
        // Catches inside the coroutine for the same reason as decodeOrError, and takes the scanner
        // as a parameter instead of capturing it.
        const auto downloadError = [](IoLiveComputerScanner &s) -> QCoro::Task<QString> {
            try {
                co_await s.download({});
            } catch (const DiveComputerError &e) {
                co_return e.message;
            }
            // A download that unexpectedly succeeds gives this text, which fails the comparison
            // below.
            co_return QStringLiteral("download succeeded");
        };
        QCOMPARE(
            QCoro::waitFor(downloadError(scanner)),
            QStringLiteral("Live download is not available on this device yet. Choose Bluetooth or USB on "
                           "Android, or a dump file as a last resort."));
        QVERIFY(dynamic_cast<IoLiveComputerScanner *>(createLiveComputerScanner().get()));
    }

    // The same order of choice as in failureTexts, tested on the function alone: a text in the
    // error member, then standard error, then the output. Blanks around the chosen text are
    // removed.
    void helperErrorTexts_data() {
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("expected");
        QTest::newRow("error member wins") << QByteArray(" {\"error\":\"kapot\"} ") << "stderr"
                                           << "kapot";
        QTest::newRow("error member not text") << QByteArray("{\"error\":1}") << " stderr "
                                               << "stderr";
        QTest::newRow("not json") << QByteArray("{oops") << ""
                                  << "{oops";
        // Valid JSON that is not an object has no error member, so it is shown as plain output.
        QTest::newRow("array") << QByteArray("[\"error\"]") << ""
                               << "[\"error\"]";
        QTest::newRow("malformed utf-8") << QByteArray("bad \xFF") << ""
                                         << "bad \uFFFD";
        // Blanks alone count as no text on both channels, which leaves the fixed message.
        QTest::newRow("nothing") << QByteArray(" \n") << " \n " << kReadFailed;
    }
    void helperErrorTexts() {
        QFETCH(QByteArray, out);
        QFETCH(QString, err);
        QFETCH(QString, expected);
        QCOMPARE(helperError(out, err), expected);
    }

    // Vendor and model are compared without regard to case or outer blanks, but the whole model
    // must match: "Smart Zz" is refused although it begins with "Smart Z".
    void infraredModels() {
        QVERIFY(modelSupportsIrda(QStringLiteral(" UWATEC "), QStringLiteral("smart z")));
        QVERIFY(modelSupportsIrda(QStringLiteral("uwatec"), QStringLiteral("aladin tec 2g")));
        QVERIFY(modelSupportsIrda(QStringLiteral("subgear"), QStringLiteral("XP Air")));
        QVERIFY(!modelSupportsIrda(QStringLiteral("uwatec"), QStringLiteral("Smart Zz")));
        QVERIFY(!modelSupportsIrda(QStringLiteral("mares"), QStringLiteral("Smart Z")));
        // Here the model comes before the vendor, the other way round from modelSupportsIrda.
        QVERIFY(useInfraredInsteadOfUsb(true, QStringLiteral("Smart Z"), QStringLiteral("uwatec")));
        QVERIFY(!useInfraredInsteadOfUsb(false, QStringLiteral("Smart Z"), QStringLiteral("uwatec")));
        QVERIFY(!useInfraredInsteadOfUsb(true, QString(), QStringLiteral("uwatec")));
    }

    void textFormsAndProgress() {
        QCOMPARE(toString(ComputerLinkKind::bluetooth), QStringLiteral("ComputerLinkKind.bluetooth"));
        QCOMPARE(toString(ComputerLinkKind::usb), QStringLiteral("ComputerLinkKind.usb"));
        QCOMPARE(toString(ComputerLinkKind::infrared), QStringLiteral("ComputerLinkKind.infrared"));
        QCOMPARE(toString(ComputerLinkKind::dump), QStringLiteral("ComputerLinkKind.dump"));

        auto &progress = computerDownloadProgress();
        // The notifier is reached through a shared accessor, so this test relies on nobody having
        // left a value in it, and clears it again at the end.
        QVERIFY(!progress.value());
        QSignalSpy changed(&progress, &ComputerDownloadProgressNotifier::changed);
        progress.setValue(ComputerDownloadProgress{10, 100});
        // Setting an equal value must not signal again, so the count stays at 1. Clearing it is a
        // change and brings it to 2.
        progress.setValue(ComputerDownloadProgress{10, 100});
        QCOMPARE(changed.size(), 1);
        progress.setValue(std::nullopt);
        QCOMPARE(changed.size(), 2);
    }
};

PELARVINDE_TEST(DiveComputersTest)
#include "tst_divecomputers.moc"
