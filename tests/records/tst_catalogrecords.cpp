/*
 * Pins down how categories and trips, the conversion of one into the other, and a trip's journal
 * are read from JSON. The tests feed small objects to the fromJson functions, check the values
 * that stand in for absent keys, and then go through input that must raise JsonReadError. Leniency
 * differs from field to field: some odd values become absent or are skipped, others refuse the
 * record, so the expected outcomes have to be read per field. Journal moments start from a shared
 * valid object that a test changes key by key.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/catalogrecords.h"
#include "api/records/tripjournal.h"
#include "jsontext.h"
#include "testregistry.h"

namespace {

// update overwrites keys that are already there, so a test can swap the valid time for a bad one,
// and an empty object gives the plain moment. Without the two base keys a moment would be refused
// for the wrong reason.
Json moment(const Json &extra) {
    Json m = {{"id", "m1"}, {"occurred_at", "2024-05-01T08:30:00Z"}};
    m.update(extra);
    return m;
}
} // namespace

class CatalogRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupDefaults() {
        const auto trip =
            CatalogGroup::fromJson(j(R"({"id": "t1", "kind": "category"})"), QStringLiteral("trip"));
        // The kind comes from the caller and wins over the "category" in the JSON. Of the flags,
        // locked and shared start off, while printable, displayed and calcStats start on, so a
        // sparse answer doesn't hide a group.
        QCOMPARE(trip.kind, QStringLiteral("trip"));
        QCOMPARE(trip.name, QString());
        QVERIFY(!trip.locked && !trip.shared);
        QVERIFY(trip.printable && trip.displayed && trip.calcStats);
        QCOMPARE(trip.diveCount, 0);
        QVERIFY(trip.diveIds.isEmpty() && !trip.startedOn && !trip.endedOn);
    }

    void groupReading() {
        const auto g = CatalogGroup::fromJson(
            j(R"({"id": "t", "dive_ids": [7, "d2", null], "started_on": "", "ended_on": "2024-05-10"})"),
            QStringLiteral("trip"));
        // A null element keeps its place but never becomes an id "null".
        QCOMPARE(g.diveIds, (QStringList{"7", "d2", ""}));
        // An empty day and, below, a day given as a number both read as absent instead of refusing
        // the group.
        QVERIFY(!g.startedOn);
        QCOMPARE(g.endedOn->toIsoDay(), QStringLiteral("2024-05-10"));
        QVERIFY(!CatalogGroup::fromJson(j(R"({"id": "t", "started_on": 5})"), "trip").startedOn);

        // Counts must be whole, ids must be a list and flags must be real booleans: 2.5, "d1" and
        // 1 are each refused, not converted.
        for (const char *bad : {R"({"name": "x"})", R"({"id": 4})", R"({"id": "t", "dive_count": 2.5})",
                                R"({"id": "t", "dive_ids": "d1"})", R"({"id": "t", "printable": 1})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                     CatalogGroup::fromJson(j(bad), QStringLiteral("category")));
    }

    void groupCopies() {
        const auto trip = CatalogGroup::fromJson(
            j(R"({"id": "t", "dive_ids": ["a"], "dive_count": 1, "started_on": "2024-05-01", "ended_on": "2024-05-09"})"),
            QStringLiteral("trip"));
        // Fields not named in the braces keep the trip's own values. Designated initialisers must
        // follow the order in which the fields are declared, so displayed stands before shared in
        // the later call.
        const auto renamed = trip.copyWith({.name = QStringLiteral("Bonaire")});
        QCOMPARE(renamed.name, QStringLiteral("Bonaire"));
        QCOMPARE(renamed.startedOn, trip.startedOn);
        QCOMPARE(renamed.endedOn, trip.endedOn);
        QCOMPARE(renamed.diveIds, trip.diveIds);
        QCOMPARE(renamed.kind, trip.kind);
        const auto hidden = trip.copyWith({.displayed = false, .shared = true});
        QVERIFY(!hidden.displayed && hidden.shared && hidden.printable);
    }

    void conversion() {
        const auto r = CategoryConvertResult::fromJson(
            j(R"({"trip": {"id": "t9"}, "converted": 4, "skipped": 1, "clear_category": true})"));
        QCOMPARE(r.trip.id, QStringLiteral("t9"));
        // The nested trip names no kind, yet it is read as a trip. The trip itself is required and
        // must be an object: a bare id such as "t9" is refused.
        QCOMPARE(r.trip.kind, QStringLiteral("trip"));
        QCOMPARE(r.converted, 4);
        for (const char *bad :
             {R"({"converted": 4})", R"({"trip": "t9"})", R"({"trip": {"id": "t"}, "skipped": 1.5})",
              R"({"trip": {"id": "t"}, "category_name": 3})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, CategoryConvertResult::fromJson(j(bad)));
    }

    void moments() {
        const auto m = TripMoment::fromJson(moment(Json::object()));
        // A moment without a kind counts as a surface one. The comparison minds capitals, so
        // "Surface" in the next check does not.
        QVERIFY(m.isSurface());
        QCOMPARE(m.label(), QString());
        QVERIFY(!TripMoment::fromJson(moment({{"kind", "Surface"}})).isSurface());
        // The label is the trimmed title, or the trimmed place when the title is blank, or empty
        // text when neither is given.
        QCOMPARE(TripMoment::fromJson(moment({{"title", "   "}, {"place", "  Kralendijk "}})).label(),
                 QStringLiteral("Kralendijk"));
        QCOMPARE(TripMoment::fromJson(moment({{"title", " Night dive "}, {"place", "Pier"}})).label(),
                 QStringLiteral("Night dive"));

        QVERIFY_THROWS_EXCEPTION(JsonReadError, TripMoment::fromJson(j(R"({"id": "m"})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, TripMoment::fromJson(moment({{"occurred_at", "today"}})));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, TripMoment::fromJson(moment({{"trip_id", 3}})));
        // One moment with a null time refuses the whole list, while the bare 3 is only skipped.
        // Once the third element, index 2, is erased, the valid moment and the 3 remain, and one
        // item is read.
        Json list = {{"items", {moment(Json::object()), 3, moment({{"occurred_at", nullptr}})}}};
        QVERIFY_THROWS_EXCEPTION(JsonReadError, TripMomentList::fromJson(list));
        list["items"].erase(2);
        QCOMPARE(TripMomentList::fromJson(list).items.size(), 1);
    }

    void social() {
        // Reaction counts are forgiving: 2.9 is cut to 2, and "3" as text is dropped, so thumb
        // reads 0 and only heart and wow are kept as entries. The comment "x" is skipped.
        const auto s = TripMomentSocial::fromJson(j(R"({"reactions": {"heart": 2.9, "thumb": "3", "wow": 1},
            "comments": [{"id": "c", "created_at": "2024-01-01T10:00:00Z", "mine": true}, "x"], "comments_count": 1})"));
        QCOMPARE(s.heartCount(), 2);
        QCOMPARE(s.thumbCount(), 0);
        QCOMPARE(s.reactions.value("wow"), 1);
        QCOMPARE(s.reactions.entries.size(), 2);
        QCOMPARE(s.comments.size(), 1);
        QVERIFY(s.comments[0].mine);
        QCOMPARE(s.comments[0].authorName, QString());
        QVERIFY(TripMomentSocial::fromJson(j(R"({"reactions": "many"})")).reactions.isEmpty());

        QVERIFY_THROWS_EXCEPTION(JsonReadError, TripMomentComment::fromJson(j(R"({"id": "c"})")));
        QVERIFY_THROWS_EXCEPTION(
            JsonReadError,
            TripMomentComment::fromJson(j(R"({"id": "c", "created_at": "2024-01-01", "author_id": 3})")));
        // The comment count is strict where the reactions are not: 1.5 is refused here, though 2.9
        // hearts pass above.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, TripMomentSocial::fromJson(j(R"({"comments_count": 1.5})")));
    }

    void viewersAndLinks() {
        const auto v = TripViewer::fromJson(j(R"({"user_id": "u"})"));
        QCOMPARE(v.name, QString());
        QVERIFY(!v.chatLinkId);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, TripViewer::fromJson(j(R"({"name": "Ana"})")));

        // A journal link has no required key, so an empty object reads as an inactive link with
        // nothing in it. An id of another type is still refused.
        const auto link = TripJournalLink::fromJson(Json::object());
        QVERIFY(!link.active && !link.id && !link.url && !link.title);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, TripJournalLink::fromJson(j(R"({"id": 3})")));
    }
};

PELARVINDE_TEST(CatalogRecordsTest)
#include "tst_catalogrecords.moc"
