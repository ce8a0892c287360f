#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/divemedia.h"
#include "testregistry.h"

class DiveMediaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mediaItemDefaultsAndSize() {
        const DiveMediaItem m =
            DiveMediaItem::fromJson(Json::parse(R"({"id": "m1", "byte_size": 1048576.7})"));
        QCOMPARE(m.contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(m.scanStatus, QStringLiteral("pending"));
        QCOMPARE(*m.byteSize, 1048576);
        QVERIFY(!m.isImage());
        QVERIFY(!m.url && !m.originalUrl && !m.previewBytes);
        QVERIFY(
            DiveMediaItem::fromJson(Json::parse(R"({"id": "m", "content_type": "image/jpeg"})")).isImage());
        QVERIFY(
            !DiveMediaItem::fromJson(Json::parse(R"({"id": "m", "content_type": "video/mp4"})")).isImage());

        for (const char *bad : {R"({"content_type": "image/png"})", R"({"id": 3})",
                                R"({"id": "m", "byte_size": "9"})", R"({"id": "m", "scan_status": 1})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveMediaItem::fromJson(Json::parse(bad)));
    }

    void copyWithReplacesOnlyWhatIsGiven() {
        const DiveMediaItem m = DiveMediaItem::fromJson(
            Json::parse(R"({"id": "m1", "content_type": "image/jpeg", "scan_status": "clean", "url": "a.jpg",
                            "original_url": "orig.jpg", "byte_size": 10})"));
        QCOMPARE(m.copyWith({}), m);

        DiveMediaItem withBytes = m;
        withBytes.previewBytes = QByteArray("jpg");
        DiveMediaItem::Changes url;
        url.url = QStringLiteral("b.jpg");
        const DiveMediaItem moved = withBytes.copyWith(url);
        QCOMPARE(*moved.url, QStringLiteral("b.jpg"));
        QCOMPARE(*moved.originalUrl, QStringLiteral("orig.jpg"));
        QCOMPARE(*moved.previewBytes, QByteArray("jpg"));
        QCOMPARE(moved.scanStatus, QStringLiteral("clean"));
        QCOMPARE(*moved.byteSize, 10);
    }

    void usageReadsItsTwoAnswers() {
        const auto exclusive =
            DiveMediaUsage::fromExclusiveJson(Json::parse(R"({"count": 3, "bytes": 2048.9})"));
        QCOMPARE(exclusive, (DiveMediaUsage{3, 2048}));
        const auto deleted = DiveMediaUsage::fromDeletionJson(
            Json::parse(R"({"deleted_media": 2, "freed_bytes": null, "count": 9})"));
        QCOMPARE(deleted, (DiveMediaUsage{2, 0}));
        QCOMPARE(DiveMediaUsage::fromExclusiveJson(Json::object()), (DiveMediaUsage{0, 0}));
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 DiveMediaUsage::fromExclusiveJson(Json::parse(R"({"count": "3"})")));
    }
};

PELARVINDE_TEST(DiveMediaTest)
#include "tst_divemedia.moc"
