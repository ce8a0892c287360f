// The media library of the local service through the real client: a photo's own facts
// (time, camera, position) read when it is stored and listed with it, titles written and
// kept, and requests that are wrong in every way refused without harm.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QtEndian>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// A little-endian TIFF block with the tags a camera writes: IFD0 (make, model and the
// two pointers), the EXIF IFD (DateTimeOriginal) and the GPS IFD (52°6'0" N, 4°18'0" E).
QByteArray libraryExifBlock() {
    // One directory entry before it is laid out. The count is a number of values, not of bytes: a
    // text counts its characters and the closing NUL, while three rationals count 3 though they
    // take 24 bytes.
    struct Entry {
        quint16 tag, type;
        quint32 count;
        QByteArray data; // inline when four bytes or fewer
    };
    // TIFF text ends in a NUL that belongs to its count, so "TG-7" becomes five bytes and no
    // longer fits inline.
    const auto ascii = [](const char *text) { return QByteArray(text) + '\0'; };
    const auto u32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // A rational is a numerator and a denominator of four bytes each. The denominator is 1
    // throughout, so 52, 6, 0 reads as whole degrees, minutes and seconds.
    const auto rationals = [&](std::initializer_list<quint32> values) {
        QByteArray b;
        for (quint32 v : values) b += u32(v) + u32(1);
        return b;
    };
    // The header holds II for little-endian, the number 42 and the offset 8 of the first IFD. The
    // length is passed because the literal contains NULs, at which the constructor would otherwise
    // stop.
    QByteArray out("II*\0\x08\0\0\0", 8);
    // Each IFD is written with its values after it; pointers are filled in as offsets.
    const auto writeIfd = [&](QList<Entry> entries, quint32 at) {
        QByteArray ifd(2, 0);
        qToLittleEndian<quint16>(quint16(entries.size()), ifd.data());
        QByteArray values;
        // Values too big for their entry start behind the two-byte count, the 12-byte entries and
        // the four-byte link to a next IFD: 8 + 2 + 48 + 4 = 62 for the first IFD. Offsets count
        // from the start of the block, so "at" must be the place where this IFD really lands in
        // the output.
        const quint32 valuesAt = at + 2 + quint32(entries.size()) * 12 + 4;
        for (const Entry &e : entries) {
            QByteArray entry(12, 0);
            qToLittleEndian<quint16>(e.tag, entry.data());
            qToLittleEndian<quint16>(e.type, entry.data() + 2);
            qToLittleEndian<quint32>(e.count, entry.data() + 4);
            // Up to four bytes sit in the entry itself, left-aligned with zeros behind; the N and
            // E references and both IFD pointers are stored so. As many bytes are replaced as are
            // put in, which keeps the entry at 12.
            if (e.data.size() <= 4) {
                entry.replace(8, e.data.size(), e.data);
            } else {
                // The offset is taken before the value is appended: the make lands at 62 and the
                // model, ten bytes on, at 72.
                qToLittleEndian<quint32>(valuesAt + quint32(values.size()), entry.data() + 8);
                values += e.data;
                // Padding keeps the next value on an even offset, as TIFF asks. The sizes worked
                // out further down count the same padding, so the two have to change together.
                if (values.size() % 2) values += '\0';
            }
            ifd += entry;
        }
        // A zero link ends the chain of IFDs; the EXIF and GPS ones are reached through their
        // pointer tags instead.
        ifd += QByteArray(4, 0);
        return ifd + values;
    };
    const QByteArray make = ascii("OM System"), model = ascii("TG-7"), when = ascii("2024:03:12 09:05:00");
    // Sizes are fixed by the entry counts, so the offsets can be worked out ahead.
    const quint32 ifd0At = 8;
    // Four entries and two outside values: 2 + 48 + 4 + 10 + 6 = 70, which puts the EXIF IFD at
    // 78. The pointer entries add nothing more, as their four bytes are inline.
    const quint32 ifd0Size = 2 + 4 * 12 + 4 + quint32(make.size() + (make.size() % 2) + model.size() + (model.size() % 2));
    const quint32 exifAt = ifd0At + ifd0Size;
    // One entry and a time of 20 bytes: 2 + 12 + 4 + 20 = 38, so the GPS IFD begins at 116.
    // Another entry in the EXIF IFD must be counted here, or the GPS pointer misses its mark.
    const quint32 exifSize = 2 + 12 + 4 + quint32(when.size() + when.size() % 2);
    const quint32 gpsAt = exifAt + exifSize;
    // The IFDs are appended in the order their offsets assume, and the tags rise within each, as
    // TIFF requires. Swapping these calls would leave the pointers aimed at the wrong bytes.
    out += writeIfd({{0x010F, 2, quint32(make.size()), make},
                     {0x0110, 2, quint32(model.size()), model},
                     {0x8769, 4, 1, u32(exifAt)},
                     {0x8825, 4, 1, u32(gpsAt)}},
                    ifd0At);
    out += writeIfd({{0x9003, 2, quint32(when.size()), when}}, exifAt);
    out += writeIfd({{0x0001, 2, 2, ascii("N")},
                     {0x0002, 5, 3, rationals({52, 6, 0})},
                     {0x0003, 2, 2, ascii("E")},
                     {0x0004, 5, 3, rationals({4, 18, 0})}},
                    gpsAt);
    return out;
}

// A JPEG of the given size with the EXIF block as its APP1 segment.
QByteArray libraryJpegWithExif(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const QByteArray payload = QByteArray("Exif\0\0", 6) + libraryExifBlock();
    QByteArray segment("\xFF\xE1", 2);
    QByteArray length(2, 0);
    // JPEG lengths are big-endian, unlike the block inside, and count their own two bytes but not
    // the marker: 6 + 218 + 2 = 226 here.
    qToBigEndian<quint16>(quint16(payload.size() + 2), length.data());
    segment += length + payload;
    // The segment goes in directly behind the two-byte start-of-image marker, ahead of everything
    // the encoder wrote after it.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray libraryPng() {
    return testing::pngBytes(12, 9, Qt::green);
}

} // namespace

// The tests share one running service and one main account, so the library grows from test to
// test. A check should therefore find its item by id and not count on an empty list.
class MediaLibraryServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The second account exists only to ask for items it does not own. A failure here makes Qt
    // Test skip the remaining tests, so they may rely on both tokens.
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("library@example.org"));
        QVERIFY(!m_token.isEmpty());
        m_other = signUp(m_svc, QStringLiteral("other-library@example.org"));
        QVERIFY(!m_other.isEmpty());
    }

    // The camera's facts come back with the item and in the library list.
    void aPhotosFactsAreReadWhenItIsStored() {
        const QByteArray jpeg = libraryJpegWithExif(64, 48);
        const LogbookMedia stored = await(m_api->uploadLibraryMedia(m_token, jpeg, QStringLiteral("image/jpeg"),
                                                                    QStringLiteral("reef.jpg"), QStringLiteral("Reef")));
        QCOMPARE(stored.title, std::optional<QString>(QStringLiteral("Reef")));
        const LogbookMediaList list = await(m_api->listLibraryMedia(m_token, 200));
        const auto found = std::find_if(list.items.begin(), list.items.end(),
                                        [&](const LogbookMedia &m) { return m.id == stored.id; });
        QVERIFY(found != list.items.end());
        QCOMPARE(found->widthPx, std::optional<qint64>(64));
        QCOMPARE(found->heightPx, std::optional<qint64>(48));
        // The size is that of the upload with its EXIF segment, so the stored file is counted as
        // it was sent.
        QCOMPARE(found->byteSize, std::optional<qint64>(jpeg.size()));
        QVERIFY(found->exifTakenAt);
        // EXIF gives this time without a zone. The check is on the local wall clock, so 09:05 has
        // to come back as 09:05 wherever the test runs.
        QCOMPARE(found->exifTakenAt->toLocal().toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                 QStringLiteral("2024-03-12 09:05"));
        // 52 + 6/60 is 52.1 and, below, 4 + 18/60 is 4.3; the tolerance leaves room for rounding
        // in that division.
        QVERIFY(found->gpsLatitude && std::abs(*found->gpsLatitude - 52.1) < 1e-9);
        QVERIFY(found->gpsLongitude && std::abs(*found->gpsLongitude - 4.3) < 1e-9);
        const Json &exif = found->exif.get();
        // The empty default turns a missing key into a failed comparison instead of an exception.
        QCOMPARE(exif.value("camera_make", std::string()), std::string("OM System"));
        QCOMPARE(exif.value("camera_model", std::string()), std::string("TG-7"));
        QCOMPARE(exif.value("source", std::string()), std::string("exif"));

        // A picture without a block has no facts but its size, and an empty map.
        const LogbookMedia plain = await(m_api->uploadLibraryMedia(m_token, libraryPng(), QStringLiteral("image/png"),
                                                                   QStringLiteral("plain.png")));
        QVERIFY(!plain.exifTakenAt && !plain.gpsLatitude);
        // A JSON null counts as empty too, so the check for an object is what tells an empty map
        // from no map.
        QVERIFY(plain.exif->is_object() && plain.exif->empty());
        QCOMPARE(plain.widthPx, std::optional<qint64>(12));
    }

    // A title is written trimmed, kept by a change without one, cleared by an empty one.
    void titlesAreWrittenAndKept() {
        const LogbookMedia stored = await(m_api->uploadLibraryMedia(m_token, libraryPng(), QStringLiteral("image/png"),
                                                                    QStringLiteral("t.png")));
        QVERIFY(!stored.title);
        QCOMPARE(await(m_api->patchLibraryMedia(m_token, stored.id, QStringLiteral("  Turtle  "))).title,
                 std::optional<QString>(QStringLiteral("Turtle")));
        const QUrl url(m_svc.baseUrl() + QStringLiteral("/media/") + stored.id);
        // Sent by hand so that the body has no title member at all, which differs from the empty
        // title sent at the end.
        QCOMPARE(rawRequest("PATCH", url, "{}", bearer(m_token)).status, 200);
        // Taking the first item relies on the list starting with the latest upload, as earlier
        // tests have left items of their own.
        QCOMPARE(await(m_api->listLibraryMedia(m_token, 200)).items.first().title,
                 std::optional<QString>(QStringLiteral("Turtle")));
        QVERIFY(!await(m_api->patchLibraryMedia(m_token, stored.id, QString())).title);
    }

    // An empty path stands for the shared item, whose id is not known when the rows are built.
    // Broken JSON expects 400 and JSON of the wrong shape 422; another account's item gives the
    // same 404 as one that does not exist.
    void wrongRequestsAreRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asOther");
        QTest::addColumn<int>("status");
        QTest::addRow("no JSON") << QByteArray("PATCH") << QString() << QByteArray("{\"title\":") << false << 400;
        QTest::addRow("a list") << QByteArray("PATCH") << QString() << QByteArray("[]") << false << 422;
        QTest::addRow("a number for a title") << QByteArray("PATCH") << QString() << QByteArray(R"({"title":5})")
                                              << false << 422;
        QTest::addRow("a title too long") << QByteArray("PATCH") << QString()
                                          << (QByteArray(R"({"title":")") + QByteArray(400, 't') + "\"}") << false << 422;
        QTest::addRow("another account's item") << QByteArray("PATCH") << QString() << QByteArray(R"({"title":"x"})")
                                                << true << 404;
        QTest::addRow("another account's delete") << QByteArray("DELETE") << QString() << QByteArray() << true << 404;
        QTest::addRow("an item that is not there") << QByteArray("PATCH") << QStringLiteral("/media/nope")
                                                   << QByteArray(R"({"title":"x"})") << false << 404;
        QTest::addRow("a library limit that is no number")
            << QByteArray("GET") << QStringLiteral("/me/media?limit=lots") << QByteArray() << false << 422;
    }
    void wrongRequestsAreRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, asOther);
        QFETCH(int, status);
        // The first row to run stores the item and later rows reuse it, so a single row can also
        // be run alone.
        if (m_itemId.isEmpty())
            m_itemId = await(m_api->uploadLibraryMedia(m_token, libraryPng(), QStringLiteral("image/png"),
                                                       QStringLiteral("w.png"), QStringLiteral("Kept")))
                           .id;
        const QString target = path.isEmpty() ? QStringLiteral("/media/") + m_itemId : path;
        QCOMPARE(rawRequest(method, QUrl(m_svc.baseUrl() + target), body, bearer(asOther ? m_other : m_token)).status,
                 status);
        // Nothing was changed, and the service still answers.
        const QList<LogbookMedia> items = await(m_api->listLibraryMedia(m_token, 200)).items;
        // Looked up with the owner's token after each row: a foreign delete that answered 404 but
        // still removed the item would fail here, as would a refused change that touched the
        // title.
        const auto kept = std::find_if(items.begin(), items.end(), [&](const LogbookMedia &m) { return m.id == m_itemId; });
        QVERIFY(kept != items.end());
        QCOMPARE(kept->title, std::optional<QString>(QStringLiteral("Kept")));
    }

    void aDeletedItemLeavesTheLibrary() {
        const LogbookMedia stored = await(m_api->uploadLibraryMedia(m_token, libraryPng(), QStringLiteral("image/png"),
                                                                    QStringLiteral("d.png")));
        await(m_api->deleteMedia(m_token, stored.id));
        for (const LogbookMedia &m : await(m_api->listLibraryMedia(m_token, 200)).items) QVERIFY(m.id != stored.id);
        // A second delete finds nothing, so it gets 404 and not another success.
        QCOMPARE(rawRequest("DELETE", QUrl(m_svc.baseUrl() + QStringLiteral("/media/") + stored.id), {}, bearer(m_token))
                     .status,
                 404);
    }

private:
    // Members are destroyed in reverse order, so the client declared below goes before the service
    // it talks to.
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
    QString m_other;
    QString m_itemId;
};

PELARVINDE_TEST(MediaLibraryServiceTest)
#include "tst_medialibrary.moc"
