/*
 * Checks how media, export, link and feed records are read from JSON, and how a slideshow slide is
 * written back to it. Each slot parses small literals with j(), hands them to a record's fromJson
 * and compares the fields, so the cases together fix which bad values fall back to a default and
 * which throw JsonReadError. That line differs from record to record and from key to key, so a
 * change in one reader should be held against its own slot. The class has no members and the slots
 * do not depend on each other's order.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/feedrecords.h"
#include "api/records/mediaexport.h"
#include "api/records/medialibrary.h"
#include "api/records/publiclinks.h"
#include "fakeplatform.h"
#include "jsontext.h"
#include "testregistry.h"

class MediaRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void libraryItems() {
        // A list where the exif object belongs becomes an empty object, and date text that cannot
        // be read leaves the date unset. Neither stops the record from being read.
        const auto bare =
            LogbookMedia::fromJson(j(R"({"id": "m1", "exif": [1, 2], "exif_taken_at": "someday"})"));
        QCOMPARE(bare.contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(bare.scanStatus, QStringLiteral("pending"));
        QVERIFY(!bare.isVideo());
        QCOMPARE(bare.displayTitle(), QStringLiteral("Photo"));
        QVERIFY(bare.exif->is_object() && bare.exif->empty());
        QVERIFY(!bare.exifTakenAt && !bare.bytes);

        // A title of blanks counts as no title, so the label is picked by type: video/mp4 gives
        // Video, while the untyped item above gives Photo.
        const auto video =
            LogbookMedia::fromJson(j(R"({"id": "m2", "title": "  ", "content_type": "video/mp4",
            "exif": {"Make": "GoPro", "ISO": 100}, "width_px": 1920})"));
        QVERIFY(video.isVideo());
        QCOMPARE(video.displayTitle(), QStringLiteral("Video"));
        // The dump must keep the order in which the keys came. Sorted keys would put ISO before
        // Make and fail here.
        QCOMPARE(json::dump(*video.exif), QByteArray(R"({"Make":"GoPro","ISO":100})"));
        // The content type is matched with its case, so a capital V is enough to make it no video.
        QVERIFY(!LogbookMedia::fromJson(j(R"({"id": "m", "content_type": "Video/mp4"})")).isVideo());
        QCOMPARE(LogbookMedia::fromJson(j(R"({"id": "m", "title": " Reef "})")).displayTitle(),
                 QStringLiteral("Reef"));

        // Wrong types throw where unreadable text does not: the number 5 as a date is refused,
        // although "someday" passed above. 10.0 is refused as a size because it is parsed as a
        // floating-point number, even though its value is whole.
        for (const char *bad : {R"({"title": "x"})", R"({"id": "m", "exif_taken_at": 5})",
                                R"({"id": "m", "byte_size": 10.0})", R"({"id": "m", "gps_latitude": "52"})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, LogbookMedia::fromJson(j(bad)));

        // The stray 3 is not an object and is skipped, so two entries give one item. The total has
        // no such leniency.
        const auto page = LogbookMediaList::fromJson(j(R"({"items": [{"id": "a"}, 3], "total": 1})"));
        QCOMPARE(page.items.size(), 1);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, LogbookMediaList::fromJson(j(R"({"total": 1.5})")));
    }

    void libraryCopies() {
        // copyWith takes the bytes first and the title second. An empty argument means keep, not
        // clear, so the later rename leaves the bytes "jpg" in place.
        const auto held =
            LogbookMedia::fromJson(j(R"({"id": "m1", "title": "Old"})")).copyWith(QByteArray("jpg"), {});
        const auto renamed = held.copyWith({}, QStringLiteral("New"));
        QCOMPARE(*renamed.title, QStringLiteral("New"));
        QCOMPARE(*renamed.bytes, QByteArray("jpg"));
        QCOMPARE(*renamed.copyWith({}, {}).title, QStringLiteral("New"));
    }

    void exports() {
        // Export states are read leniently: status 3 becomes the text "3", 1.9 bytes are cut to 1,
        // and a wrong next_free_at is ignored both at the top and inside an item.
        const auto state = MediaExportState::fromJson(j(R"({"next_free_at": "tomorrow",
            "items": [{"status": 3, "parts": [{"bytes": 1.9, "files": 2}], "file_count": 2.5, "next_free_at": 1},
                      {"status": "running"}]})"));
        QVERIFY(!state.nextFreeAt);
        // latest() is the first item of the list, not the last. Here it is the one with status 3,
        // and the running job behind it does not count.
        QCOMPARE(state.latest()->status, QStringLiteral("3"));
        QVERIFY(!state.latest()->active());
        QVERIFY(state.items[1].active());
        const auto part = state.items[0].parts[0];
        QCOMPARE(part.bytes, 1);
        QCOMPARE(part.files, 2);
        QCOMPARE(part.url, QString());
        QCOMPARE(part.name, QString());

        // Without items latest() gives nothing, so a caller has to test it before reading through
        // it.
        const auto empty = MediaExportState::fromJson(j(R"({"next_free_at": 5})"));
        QVERIFY(!empty.latest());
        QVERIFY(!empty.nextFreeAt);
        QCOMPARE(MediaExportJobView::fromJson(Json::object()).status, QStringLiteral("none"));
        QVERIFY(MediaExportJobView::fromJson(j(R"({"status": "queued"})")).active());
        QCOMPARE(MediaExportState::fromJson(j(R"({"next_free_at": "2030-01-01T00:00:00Z"})"))
                     .nextFreeAt->toIsoUtc(),
                 QStringLiteral("2030-01-01T00:00:00.000Z"));

        // The leniency ends at these keys: a numeric id or a total_bytes given as text still
        // throws.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, MediaExportJobView::fromJson(j(R"({"id": 4})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, MediaExportJobView::fromJson(j(R"({"total_bytes": "4"})")));
    }

    void exportLimit() {
        // The fake platform has to exist before the answers are read, since the fallback time
        // below is compared with its clock to the millisecond.
        testing::FakePlatform platform;
        const auto known =
            MediaExportLimitException::fromAnswer(j(R"({"next_free_at": "2030-01-01T00:00:00Z"})"));
        QCOMPARE(known.nextFreeAt.toIsoUtc(), QStringLiteral("2030-01-01T00:00:00.000Z"));
        // An unreadable date, a missing key and a list instead of an object all end in the current
        // time rather than an exception. The fallback is a local time, hence the isUtc check.
        for (const char *answer : {R"({"next_free_at": "soon"})", "{}", "[]"}) {
            const auto unknown = MediaExportLimitException::fromAnswer(j(answer));
            QCOMPARE(unknown.nextFreeAt.msecs(), platform.clock.nowMs());
            QVERIFY(!unknown.nextFreeAt.isUtc());
        }
    }

    void publicLinks() {
        // A numeric id is turned into text, but the count must be an integer in the JSON itself: 3
        // is read and 3.0 throws.
        const auto show = SlideshowLink::fromJson(j(R"({"id": 12, "slide_count": 3})"));
        QCOMPARE(*show.id, QStringLiteral("12"));
        QVERIFY(!show.active && !show.url);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, SlideshowLink::fromJson(j(R"({"slide_count": 3.0})")));

        // The numeric dive_id does not stop this card from being read, whereas a flag given as
        // text or a numeric card_kind does.
        const auto card =
            StoryCardLink::fromJson(j(R"({"active": true, "url": "u", "dive_id": 3, "show_name": false})"));
        QVERIFY(card.active);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, StoryCardLink::fromJson(j(R"({"show_profile": "yes"})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, StoryCardLink::fromJson(j(R"({"card_kind": 1})")));
    }

    void slidesAsSent_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("diveId");
        QTest::addColumn<QString>("mediaId");
        QTest::addColumn<QString>("siteId");
        QTest::addColumn<QByteArray>("body");
        // An absent media or site id leaves its key out of the body. An absent dive id is still
        // sent, as null, which the "no dive" row shows.
        QTest::newRow("globe without site") << "globe"
                                            << "d1"
                                            << ""
                                            << "" << QByteArray(R"({"kind":"globe","dive_id":"d1"})");
        QTest::newRow("photo with site")
            << "photo"
            << "d1"
            << "m1"
            << "s1" << QByteArray(R"({"kind":"photo","dive_id":"d1","media_id":"m1","site_id":"s1"})");
        QTest::newRow("no dive") << "globe"
                                 << ""
                                 << ""
                                 << "s1" << QByteArray(R"({"kind":"globe","dive_id":null,"site_id":"s1"})");
    }
    void slidesAsSent() {
        QFETCH(QString, kind);
        QFETCH(QString, diveId);
        QFETCH(QString, mediaId);
        QFETCH(QString, siteId);
        QFETCH(QByteArray, body);
        // The columns hold plain strings, so an empty cell stands for an absent id and is turned
        // into nullopt here.
        auto given = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
        const SlideshowLinkSlideIn slide{kind, given(diveId), given(mediaId), given(siteId)};
        // Comparing the dumped bytes also fixes the key order: kind, dive_id, media_id, site_id.
        QCOMPARE(json::dump(slide.toJson()), body);
    }

    void feedCards() {
        // A latitude without a longitude gives no position at all. The time is not optional, so
        // unreadable text and a missing key both leave it at Instant().
        const auto bare = TimelineFeedCard::fromJson(j(R"({"id": "f1", "lat": 52.1, "at": "whenever"})"));
        QCOMPARE(bare.kind, QStringLiteral("news"));
        QCOMPARE(bare.logLevel, QStringLiteral("basic"));
        QCOMPARE(bare.at, Instant());
        QVERIFY(!bare.position);
        QCOMPARE(bare.heartCount, 0);
        QVERIFY(!bare.hearted && !bare.hasProfile && !bare.avatarBytes);
        QCOMPARE(TimelineFeedCard::fromJson(j(R"({"id": "f"})")).at, Instant());

        // Whole and fractional coordinates may be mixed: 52 is read as the number 52.0.
        const auto placed =
            TimelineFeedCard::fromJson(j(R"({"id": "f", "lat": 52, "lon": 4.3, "kind": "seal"})"));
        QCOMPARE(*placed.position, (GeoPosition{52, 4.3}));

        // A latitude given as text throws even though the missing longitude would have led to no
        // position anyway. Types are checked before the pair is judged.
        for (const char *bad :
             {R"({"kind": "news"})", R"({"id": "f", "at": 5})", R"({"id": "f", "lat": "52"})",
              R"({"id": "f", "heart_count": 1.0})", R"({"id": "f", "hearted": 1})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, TimelineFeedCard::fromJson(j(bad)));
    }

    void feedSuggestions() {
        // This line passes by not throwing: an id and a status are enough, and the url may be
        // missing.
        FeedSuggestion::fromJson(j(R"({"id": "s1", "status": "pending"})"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, FeedSuggestion::fromJson(j(R"({"url": "news.example"})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, FeedSuggestion::fromJson(j(R"({"id": "s", "note": 1})")));
    }
};

// The .moc include has to follow the class, because the code that moc generates for a Q_OBJECT
// class in a source file needs its full definition.
PELARVINDE_TEST(MediaRecordsTest)
#include "tst_mediarecords.moc"
