/*
 * Runs collectDivingLogLocalMedia on small SQL dumps and checks which picture files it brings back
 * from a temporary folder. Most tests write stub pictures there, append picture rows to a shared
 * schema and await the result. That result holds the photos keyed by dive, a count of missing
 * pictures and a list of files that could not be read. A dump cut off inside a value list ends in
 * an exception instead, while input that is no such dump gives an empty result.
 */
#include "features/dive_edit/import/readers/divinglogmedia.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using testing::await;

namespace {

// Every byte of the literal, NULs included.
template <std::size_t N> QByteArray bytes(const char (&literal)[N]) {
    // N counts the NUL the compiler adds, hence N - 1. The length is passed because a plain C
    // string would stop at the first NUL and cut kPng to 8 bytes.
    return QByteArray(literal, qsizetype(N - 1));
}

// These stubs hold opening bytes and no picture that could be decoded, yet the tests expect a
// content type for the PNG, JPEG and WebP ones. The GIF stub is expected to count as missing.
const QByteArray kPng = bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
const QByteArray kJpeg = bytes("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01");
const QByteArray kWebp = bytes("RIFF\x24\0\0\0WEBPVP8 ");
const QByteArray kGif = bytes("GIF89a\x01\0\x01\0\0\0\0");

// Makes the parent folders first, so a name such as pics/fish.jpg works. The file is closed on
// return, which puts the bytes on disk before the reader runs.
void write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The logbook rows have the IDs 7, 9 and 12, and the tests find their photos under 0, 1 and 2, the
// rows' positions. Changing the order or number of rows here shifts those keys. The quoted commas,
// brackets and escaped quotes would mislead a reader that splits on delimiters alone, and the key
// lines are not columns.
const QByteArray kSchema =
    "-- Diving Log SQL export\n"
    "CREATE TABLE `DL_Logbook` (\n"
    "  `ID` int(11) NOT NULL AUTO_INCREMENT,\n"
    "  `Divedate` varchar(20) DEFAULT 'a, b (c)',\n"
    "  `Scan1Path` text COMMENT \"scan, \\\" one\",\n"
    "  PRIMARY KEY (`ID`),\n"
    "  KEY `date` (`Divedate`)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS DL_Pictures (\n"
    "  `ID` int NOT NULL, `LogID` int, `Path` varchar(255)\n"
    ");\n"
    "INSERT INTO `DL_Logbook` VALUES (7,'2024-01-01','it''s, (fine)'),(9,'2024-01-02','a \\'b\\''),\n"
    "(12,'x',NULL);\n";

// Without a column list in the INSERT, the values follow the order of CREATE TABLE: ID, LogID,
// Path.
QByteArray dumpWithPictures(const QByteArray &values) {
    return kSchema + "INSERT INTO `DL_Pictures` VALUES " + values + ";\n";
}

QStringList names(const QList<LocalImportPhoto> &photos) {
    QStringList out;
    for (const auto &p : photos)
        out << p.name + QLatin1Char(' ') + p.contentType;
    return out;
}

} // namespace

class DivingLogMediaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void collectsThePicturesOfKnownDives() {
        QTemporaryDir dir;
        write(dir.filePath("reef.png"), kPng);
        write(dir.filePath("pics/fish.jpg"), kJpeg);
        write(dir.filePath("anim.gif"), kGif);
        const QByteArray dump =
            dumpWithPictures("(1,9,'reef.png'),(2,9,'pics/fish.jpg'),(3,9,'anim.gif'),"
                             "(4,9,NULL),(5,9,''),(6,9,'gone.png'),(7,99,'reef.png'),(8,9)");
        // Row 7 names dive 99, which the logbook lacks, and row 8 ends before its path. Neither is
        // embedded nor counted as missing.
        const auto result = await(collectDivingLogLocalMedia(dump, dir.path()));
        QCOMPARE(result.photosByDive.keys(), QList<qint64>{1});
        QCOMPARE(names(result.photosByDive.value(1)),
                 (QStringList{"reef.png image/png", "fish.jpg image/jpeg"}));
        QCOMPARE(result.photosByDive.value(1).first().bytes, kPng);
        QCOMPARE(result.missing, 3); // the GIF, the NULL and the absent file
        QCOMPARE(result.embedded(), 2);
        QVERIFY(result.unreadable.isEmpty());
    }

    void picturePaths() {
        QTemporaryDir root;
        const QString folder = root.filePath("export");
        write(root.filePath("outside.png"), kPng);
        write(root.filePath("elsewhere/abs.webp"), kWebp);
        write(root.filePath("elsewhere/abs.gif"), kGif);
        write(folder + "/reef.png", kPng);
        write(folder + "/sub/deep.jpg", kJpeg);
        // The link lies in the folder but its target does not, so looking at the path's text alone
        // would let it through. The second link stays inside and is read under its own name.
        QVERIFY(QFile::link(root.filePath("outside.png"), folder + "/escape.png"));
        QVERIFY(QFile::link(folder + "/reef.png", folder + "/inside.png"));
        const QByteArray absWebp = root.filePath("elsewhere/abs.webp").toUtf8();
        const QByteArray absGif = root.filePath("elsewhere/abs.gif").toUtf8();
        // Row 2 would end up inside the folder, but a relative path with ".." is refused all the
        // same. Row 5 is found once its outer spaces are trimmed, and the absolute path in row 6
        // is accepted although it lies outside the folder.
        const QByteArray dump = dumpWithPictures(
            "(1,7,'../outside.png'),(2,7,'sub/../reef.png'),(3,7,'escape.png'),(4,7,'inside.png'),"
            "(5,7,' sub/deep.jpg '),(6,7,'" +
            absWebp + "'),(7,7,'" + absGif + "'),(8,7,'" + root.path().toUtf8() + "'),(9,7,'sub')");
        const auto result = await(collectDivingLogLocalMedia(dump, folder));
        QCOMPARE(names(result.photosByDive.value(0)),
                 (QStringList{"inside.png image/png", "deep.jpg image/jpeg", "abs.webp image/webp"}));
        // Out of the folder, through "..", a GIF, and two folders.
        QCOMPARE(result.missing, 6);
    }

    void relativePathsNeedTheDumpsFolder() {
        QTemporaryDir dir;
        write(dir.filePath("reef.png"), kPng);
        // Even from the working folder a relative path is not read without the dump's folder.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const auto result =
            await(collectDivingLogLocalMedia(dumpWithPictures("(1,7,'reef.png')"), QString()));
        // Restored before the checks, since a failing check leaves the function at once and the
        // working folder is shared by the whole process.
        QDir::setCurrent(previous);
        QVERIFY(result.photosByDive.isEmpty());
        QCOMPARE(result.missing, 1);
    }

    void valuesAndColumns() {
        QTemporaryDir dir;
        write(dir.filePath("it's, (1).png"), kPng);
        // On Unix this is one file with a backslash in its name. The photo is still expected to be
        // called c.png, the part after the backslash.
        write(dir.filePath("b\\c.png"), kPng);
        // Columns from an INSERT's own list, past a quoted text holding every delimiter.
        const QByteArray dump = kSchema +
                                "INSERT INTO DL_Pictures (`Note`, `Path`, LogID) VALUES\n"
                                "('x, y) \\'z\\' ''w''', 'it''s, (1).png', 12), ('', 'b\\\\c.png' , 12)"
                                "--comment (1,1,1)\n";
        // The value list ends at a comment with no semicolon before it, and must still be read.
        const auto result = await(collectDivingLogLocalMedia(dump, dir.path()));
        QCOMPARE(names(result.photosByDive.value(2)),
                 (QStringList{"it's, (1).png image/png", "c.png image/png"}));
    }

    void latin1Dump() {
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("café.png")), kPng);
        // The byte E9 followed by a full stop is not valid UTF-8, so the text has to be read as
        // Latin-1 for the path to match the file on disk.
        const auto result =
            await(collectDivingLogLocalMedia(dumpWithPictures("(1,12,'caf\xE9.png')"), dir.path()));
        QCOMPARE(names(result.photosByDive.value(2)), QStringList{QStringLiteral("café.png image/png")});
    }

    void unterminatedValueList() {
        QTemporaryDir dir;
        const QByteArray dump = dumpWithPictures("(1,9,'reef.png'),(2,9,'fish");
        try {
            // Dropping the last two bytes removes the closing semicolon and line break, so the
            // dump ends inside an open quoted text. The complete first row does not save it.
            await(collectDivingLogLocalMedia(dump.left(dump.size() - 2), dir.path()));
            QFAIL("a cut-off dump was read");
        } catch (const DivingLogFormatError &e) {
            QCOMPARE(e.message, QStringLiteral("Unterminated INSERT value list"));
        }
    }

    void otherFilesGiveNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a zip") << bytes("PK\x03\x04\x14\0\0\0\x08\0reef.png anything else");
        QTest::newRow("XML") << QByteArray("<?xml version=\"1.0\"?><Divinglog><Logbook/></Divinglog>");
        QTest::newRow("too short") << QByteArray("DL_Pictures (1,");
        // The picture exists and the row is complete, so the missing logbook table is what keeps
        // it out.
        QTest::newRow("no logbook table") << QByteArray("INSERT INTO DL_Pictures VALUES (1,2,'reef.png');");
    }
    void otherFilesGiveNothing() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        write(dir.filePath("reef.png"), kPng);
        const auto result = await(collectDivingLogLocalMedia(bytes, dir.path()));
        QVERIFY(result.photosByDive.isEmpty());
        QCOMPARE(result.missing, 0);
    }

    void unreadablePictureIsReportedAndSkipped() {
        QTemporaryDir dir;
        write(dir.filePath("locked.png"), kPng);
        write(dir.filePath("open.png"), kPng);
        QFile::setPermissions(dir.filePath("locked.png"), QFileDevice::Permissions());
        // A user such as root can read the file whatever its permissions, and then the case cannot
        // be set up.
        if (QFile locked(dir.filePath("locked.png")); locked.open(QIODevice::ReadOnly))
            QSKIP("permissions do not stop this user from reading");
        const auto result = await(
            collectDivingLogLocalMedia(dumpWithPictures("(1,9,'locked.png'),(2,9,'open.png')"), dir.path()));
        QCOMPARE(names(result.photosByDive.value(1)), QStringList{"open.png image/png"});
        QCOMPARE(result.unreadable.size(), 1);
        QVERIFY(result.unreadable.first().path.endsWith("locked.png"));
        QVERIFY(!result.unreadable.first().error.isEmpty());
    }
};

PELARVINDE_TEST(DivingLogMediaTest)
#include "tst_divinglogmedia.moc"
