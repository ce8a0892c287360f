/*
 * Checks how media leave the app: names are built from titles, bytes are written to a private
 * temporary folder, and the resulting paths go to a share sheet, the system opener or a save
 * dialog. The naming tests are plain tables. The others replace platform services with recording
 * fakes and then look at real files on disk, since links, permissions and leftovers can only be
 * seen there. The last tests cover which bytes are shared when the original cannot be loaded, and
 * the title that goes with them.
 */
#include "api/records/medialibrary.h"
#include "apifixture.h"
#include "l10n/uicopy.h"
#include "media/mediashare.h"
#include "mediafixtures.h"
#include "platform/linux/saveassharesheet.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

using namespace testing;

namespace {

// Answers Shared at once and keeps the arguments, so a test can tell both what was handed over and
// that nothing was.
class RecordingShareSheet final : public platform::ShareSheet {
public:
    bool isAvailable() const override { return true; }
    // The arguments are taken by value, which is what a coroutine needs to keep them valid for as
    // long as it runs.
    QCoro::Task<Outcome> share(QStringList paths, QString text, QString subject) override {
        calls << Call{paths, text, subject};
        co_return Outcome::Shared;
    }
    struct Call {
        QStringList paths;
        QString text;
        QString subject;
    };
    QList<Call> calls;
};

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// against content that is not empty.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MediaShareTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each run of characters other than ASCII letters, digits, underscore and hyphen becomes one
    // hyphen, and hyphens at the ends are dropped. In "Manta ray & Blue Hole!" the " & " gives a
    // single hyphen and the "!" disappears. The ending comes from the type.
    void shareNames_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("heif") << "image/heif"
                              << "Manta ray & Blue Hole!"
                              << "Manta-ray-Blue-Hole.heic";
        // Nothing usable remains of this title, so the fixed name steps in, as it does for the
        // empty title below.
        QTest::newRow("accents only") << "image/jpeg"
                                      << QStringLiteral("éàü©")
                                      << "pelarvinde-media.jpg";
        // The type is matched with its case: capitals are not recognised and get the fallback
        // ending .jpg.
        QTest::newRow("capitals") << "IMAGE/PNG"
                                  << "x"
                                  << "x.jpg";
        QTest::newRow("png") << "image/png"
                             << "  a  b  "
                             << "a-b.png";
        QTest::newRow("mov") << "video/quicktime"
                             << "Wreck_dive-2"
                             << "Wreck_dive-2.mov";
        QTest::newRow("mp4") << "video/mp4"
                             << ""
                             << "pelarvinde-media.mp4";
        // The é and the space after it form one run, hence one hyphen.
        QTest::newRow("webp") << "image/webp"
                              << QStringLiteral("Café reef")
                              << "Caf-reef.webp";
    }
    void shareNames() {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(shareMediaFilename(type, title), name);
    }

    // Here dots survive, and each run of other unsuitable characters becomes one underscore: " ("
    // turns into a single "_". Without slashes a name cannot leave the folder, and the names "."
    // and "..", which mean folders, are refused.
    void tempNames_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        QTest::newRow("spaces and brackets") << "my file (1).png"
                                             << "my_file_1_.png";
        QTest::newRow("folders cannot be named") << "../../etc/passwd"
                                                 << ".._.._etc_passwd";
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        // Only the slash is replaced, and what is left is an ordinary file name.
        QTest::newRow("slash alone") << "/"
                                     << "_";
    }
    void tempNames() {
        QFETCH(QString, given);
        QFETCH(QString, written);
        // A refused name is turned into an empty string, so an empty cell in the table stands for
        // no result.
        QCOMPARE(tempFileName(given).value_or(QString()), written);
    }

    void filesGoToOnePrivateFolderAndReplaceInOneStep() {
        FakePlatform platform;
        const QString folder = shareTempFolder();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(shareTempFolder(), folder); // once per run
        // lstat looks at the entry itself. With stat, a link in place of the folder would report
        // the permissions of its target.
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        // Only the owner may enter; the mask strips the file type bits from the mode.
        QCOMPARE(int(info.st_mode & 0777), 0700);

        const TempMediaFile first =
            await(writeTempMediaFile("one", QStringLiteral("image/png"), QStringLiteral("my file (1).png")));
        QCOMPARE(first.path, folder + QStringLiteral("/my_file_1_.png"));
        QCOMPARE(first.contentType, QStringLiteral("image/png"));
        QCOMPARE(contentOf(first.path), QByteArray("one"));

        // A link planted under the name is replaced, and what it points at stays untouched.
        QTemporaryDir elsewhere;
        const QString victim = writeFile(elsewhere, QStringLiteral("victim"), "keep me");
        // The first file has to go, because a link cannot be created over an existing name.
        QVERIFY(QFile::remove(first.path));
        QVERIFY(QFile::link(victim, first.path));
        const TempMediaFile second =
            await(writeTempMediaFile("two", QStringLiteral("image/png"), QStringLiteral("my file (1).png")));
        QCOMPARE(second.path, first.path);
        // Opening the path for writing would follow the link and overwrite the victim. The new
        // file has to take the place of the link instead.
        QVERIFY(!QFileInfo(second.path).isSymLink());
        QCOMPARE(contentOf(second.path), QByteArray("two"));
        QCOMPARE(contentOf(victim), QByteArray("keep me"));
        // Hidden files are listed too, so a half-written helper file carrying the name would be
        // counted as well.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("my_file")).size(),
                 1);

        // A name that cannot be used is reported as a failure; nothing is written under a
        // substitute name.
        QVERIFY(apiFailure(writeTempMediaFile("x", QStringLiteral("image/png"), QStringLiteral(".."))));
    }

    void sharingAndSaving() {
        FakePlatform platform;
        RecordingShareSheet sheet;
        // Starts from the fakes already in place and swaps a single service, so the rest of the
        // platform stays under the control of the test.
        auto services = platform.registry();
        services.shareSheet = &sheet;
        platform.install(services);

        const QByteArray none;
        const std::optional<QString> noSubject;
        // Empty bytes give no outcome at all, which differs from Dismissed, and the sheet is never
        // asked.
        QVERIFY(!await(shareMediaBytes(none, QStringLiteral("image/png"), QStringLiteral("a.png"), noSubject)));
        QVERIFY(sheet.calls.isEmpty());
        const auto outcome = await(shareMediaBytes("png", QStringLiteral("image/png"),
                                                   QStringLiteral("card.png"), QStringLiteral("Blue Hole")));
        QCOMPARE(*outcome, platform::ShareSheet::Outcome::Shared);
        QCOMPARE(sheet.calls.size(), 1);
        QCOMPARE(sheet.calls[0].paths, QStringList({shareTempFolder() + QStringLiteral("/card.png")}));
        // The one title is passed twice, as text and as subject.
        QCOMPARE(sheet.calls[0].text, QStringLiteral("Blue Hole"));
        QCOMPARE(sheet.calls[0].subject, QStringLiteral("Blue Hole"));

        // Saving nothing ends quietly: no exception and nothing opened.
        await(saveMediaBytes(none, QStringLiteral("nothing.png")));
        QVERIFY(platform.urlOpener.opened.isEmpty());
        // The name goes through the same cleaning as above, so the space becomes an underscore,
        // and the opener receives the written file as a local URL.
        await(saveMediaBytes("story", QStringLiteral("story card.png")));
        QCOMPARE(platform.urlOpener.opened,
                 QList<QUrl>({QUrl::fromLocalFile(shareTempFolder() + QStringLiteral("/story_card.png"))}));
        // From here the opener reports failure, which must reach the caller as an error with a
        // readable message.
        platform.urlOpener.succeed = false;
        const auto failure = apiFailure(saveMediaBytes("story", QStringLiteral("story.png")));
        QVERIFY(failure);
        QCOMPARE(failure->message, UiCopy::t(QStringLiteral("errMediaOpen")));
    }

    void theDesktopShareSavesWhereTheUserChooses() {
        FakePlatform platform;
        QTemporaryDir dir;
        const QString source = writeFile(dir, QStringLiteral("manta.heic"), "heic bytes");
        platform::SaveAsShareSheet sheet(platform.fileDialogs, platform.clipboard);
        QVERIFY(sheet.isAvailable());

        // Cancelled: nothing saved, nothing on the clipboard, and not reported as shared.
        const QStringList files{source};
        const QString none;
        // No answer is queued for the save dialog, and the fake then acts like a user who cancels.
        QCOMPARE(await(sheet.share(files, QStringLiteral("Look"), none)),
                 platform::ShareSheet::Outcome::Dismissed);
        // Although cancelled, the dialog was shown once and offered the name of the source file
        // without its folder.
        QCOMPARE(platform.fileDialogs.saveAsked.size(), 1);
        QCOMPARE(platform.fileDialogs.saveAsked[0].suggestedName, QStringLiteral("manta.heic"));
        QVERIFY(platform.clipboard.text().isEmpty());

        const QString target = dir.filePath(QStringLiteral("kept.heic"));
        platform.fileDialogs.nextSave << target;
        QCOMPARE(await(sheet.share(files, QStringLiteral("Look"), none)),
                 platform::ShareSheet::Outcome::Shared);
        // The content is copied to the chosen place first; the text on the clipboard comes with a
        // completed save only.
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("kept.heic"))), QByteArray("heic bytes"));
        QCOMPARE(platform.clipboard.text(), QStringLiteral("Look"));

        // A place that cannot be written is a failure, not a share.
        platform.fileDialogs.nextSave << QStringLiteral("/proc/no/such/folder/x.heic");
        // Folders cannot be created under /proc, not even by root, so this target fails on any
        // Linux account.
        bool thrown = false;
        try {
            (void)await(sheet.share(files, none, none));
        } catch (const std::exception &) {
            thrown = true;
        }
        QVERIFY(thrown);

        const QStringList noFiles;
        // With no file to save, putting the text on the clipboard is the whole share and counts as
        // done.
        QCOMPARE(await(sheet.share(noFiles, QStringLiteral("a link"), none)), platform::ShareSheet::Outcome::Shared);
        QCOMPARE(platform.clipboard.text(), QStringLiteral("a link"));
    }

    void shareBytesFallBackWhenTheOriginalFails() {
        ApiFixture f;
        signIn(f);
        LogbookMedia media;
        media.id = QStringLiteral("m1");
        media.bytes = QByteArray("own");
        // The media has bytes of its own, yet the original from the server is preferred while it
        // can be loaded.
        f.fake.route("GET", "/media/m1/content", FakeReply::text(200, "original bytes", "image/jpeg"));
        QCOMPARE(await(loadMediaShareBytes(QStringLiteral("tok"), *f.api, media, std::nullopt)).value(),
                 QByteArray("original bytes"));
        f.fake.route("GET", "/media/m1/content", FakeReply::empty(404));
        // The original is now a 404. The card handed in by the caller comes next, ahead of the
        // bytes held by the media.
        QCOMPARE(await(loadMediaShareBytes(QStringLiteral("tok"), *f.api, media, QByteArray("card"))).value(),
                 QByteArray("card"));
        // An empty card counts as none, so the last resort is used: the bytes of the media itself.
        QCOMPARE(await(loadMediaShareBytes(QStringLiteral("tok"), *f.api, media, QByteArray())).value(),
                 QByteArray("own"));
    }

    // The name is trimmed and a number is added. It is not an index shifted by one: 3 stays 3,
    // while 0 is raised to 1. Without a name the word Photo is used.
    void subjectTitles() {
        QCOMPARE(mediaSubjectTitle(QStringLiteral("  Anna "), 0), QStringLiteral("Anna 1"));
        QCOMPARE(mediaSubjectTitle(QString(), 3), QStringLiteral("Photo 3"));
    }
};

PELARVINDE_TEST(MediaShareTest)
#include "tst_mediashare.moc"
