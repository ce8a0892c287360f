/*
 * Checks the dive list row: reading it, writing it for the outbox, the roles derived from it and
 * its copying methods. The largest test reads whole pages in two ways, once through a parsed tree
 * and once through DiveListResult::fromAnswer, and expects the same rows or the same failure text
 * from both. outcome() turns either reader's result into a value that can be compared. The party
 * takes part in reading and in the derived roles but is not written, which several tests depend
 * on.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/divelistitem.h"
#include "testregistry.h"

#include <optional>

namespace {

DiveListItem row(const char *text) {
    return DiveListItem::fromJson(Json::parse(text));
}

// Every key in field order, as the outbox store writes a row.
const char *const kFullRow =
    R"({"id":"d1","started_at":"2024-05-01T08:30:00.000Z","number":12,"duration_s":2700,"site_id":"s1",)"
    R"("site_name":"Blue Hole","site_country_code":"EG","site_latitude":28.5721,"site_longitude":34.5369,)"
    R"("photo_url":"p.jpg","max_depth_m":18.0,"has_profile":true,"log_level":"advanced","notes":"Calm",)"
    R"("sac_ml_min":14500,"visibility":"buddies","created_at":"2024-05-02T10:00:00.123456Z",)"
    R"("owner_name":"Mia","buddy_ids":["b1","b2"],"buddy_names":["Ann","Bo"],"instructor_id":"17",)"
    R"("instructor_name":"Ivo","divemaster_id":"b2","divemaster_name":"Bo","locked":true,"printable":false,)"
    R"("confirmed_roles":["buddy"],"category_id":"c1","category_name":"Wrecks","trip_id":"t1",)"
    R"("trip_name":"Red Sea","pending":true,"heart_count":3,"hearted":true,"owner_id":"u9"})";

// A page as the client read it before it read the rows straight from the text: the whole
// answer parsed to a tree, then every object under "items" read by DiveListItem::fromJson.
DiveListResult pageFromTree(const QByteArray &body) {
    // The parse has to report malformed text as a JsonReadError, since outcome() catches nothing
    // else and the table expects "the answer is not JSON" from this path too.
    const Json page = json::parse(body);
    JsonFields f(page, "DiveList");
    DiveListResult result;
    // The rows are read before the total, so when both are bad the row's failure is the one
    // reported.
    result.items = f.records<DiveListItem>("items");
    // Without a total, the number of rows actually read stands in. Entries that are not objects do
    // not count, so a page with five of those and one good row has a total of 1.
    result.total = f.integerOr("total", result.items.size());
    return result;
}

// The rows or the failure's text.
struct PageOutcome {
    std::optional<DiveListResult> page;
    QString failure;
};
// Takes either reader, so both go through the same handling. Any exception other than
// JsonReadError passes through and fails the test.
template <typename Read> PageOutcome outcome(Read read, const QByteArray &body) {
    try {
        return {read(body), {}};
    } catch (const JsonReadError &e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

// nested(3) gives [[[]]], so the argument is the exact number of levels added.
QByteArray nested(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

class DiveListItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsFromIdAndStartAlone() {
        const DiveListItem d = row(R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z"})");
        QCOMPARE(d.logLevel, QStringLiteral("basic"));
        QCOMPARE(d.visibility, QStringLiteral("private"));
        // Printable is the one flag that defaults to true.
        QVERIFY(d.printable);
        QVERIFY(!d.locked && !d.pending && !d.hasProfile && !d.hearted);
        QCOMPARE(d.heartCount, 0);
        QVERIFY(d.buddyIds.isEmpty() && d.buddyNames.isEmpty() && d.party.isEmpty() &&
                d.confirmedRoles.isEmpty());
        QVERIFY(!d.number && !d.siteId && !d.maxDepthM && !d.createdAt && !d.ownerId && !d.tripId);

        // A row built in code takes the reader's defaults.
        DiveListItem built;
        // The id and the start have no default, so they are copied from the row that was read.
        // Everything else must match by itself, or rows built in code would differ from equal rows
        // read from JSON.
        built.id = d.id;
        built.startedAt = d.startedAt;
        QCOMPARE(built, d);
    }

    void roundTripKeepsEveryKeyInOrder() {
        Json parsed = Json::parse(kFullRow);
        // The party is added to the tree only, since the full row's text has none. The comparison
        // with that text below then shows that writing leaves the party out.
        parsed["party"] = Json::array({Json{{"buddy_id", "b1"}, {"validation_status", "confirmed"}}});
        const DiveListItem d = DiveListItem::fromJson(parsed);
        QCOMPARE(d.party.size(), 1);
        QCOMPARE(QByteArray::fromStdString(d.toJson().dump()), QByteArray(kFullRow));

        DiveListItem back = DiveListItem::fromJson(d.toJson());
        QVERIFY(back.party.isEmpty());
        // Putting the party back makes both rows equal, so it is the only thing a round trip
        // loses.
        back.party = d.party;
        QCOMPARE(back, d);
    }

    // Optional values that are not set leave no key behind, while flags, the heart count, lists
    // and the two texts with defaults are written each time. The start comes out in UTC, 08:30 for
    // 10:30+02:00.
    void writesOnlyWhatIsSet() {
        const DiveListItem d = row(R"({"id": "d1", "started_at": "2024-05-01T10:30:00+02:00"})");
        QCOMPARE(QByteArray::fromStdString(d.toJson().dump()),
                 QByteArray(R"({"id":"d1","started_at":"2024-05-01T08:30:00.000Z","has_profile":false,)"
                            R"("log_level":"basic","visibility":"private","buddy_ids":[],"buddy_names":[],)"
                            R"("locked":false,"printable":true,"confirmed_roles":[],"pending":false,)"
                            R"("heart_count":0,"hearted":false})"));
    }

    void idsReadAsTheirText() {
        const DiveListItem d = row(R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z", "instructor_id": 17,
            "divemaster_id": 4.5, "category_id": true, "trip_id": null, "owner_id": 9, "buddy_ids": [3, null],
            "buddy_names": ["Ann", null]})");
        QCOMPARE(*d.instructorId, QStringLiteral("17"));
        QCOMPARE(*d.divemasterId, QStringLiteral("4.5"));
        QCOMPARE(*d.categoryId, QStringLiteral("true"));
        QVERIFY(!d.tripId);
        QCOMPARE(*d.ownerId, QStringLiteral("9"));
        // A null id stays empty, in its place beside its name; a null name keeps the word.
        QCOMPARE(d.buddyIds, (QStringList{"3", ""}));
        QCOMPARE(d.buddyNames, (QStringList{"Ann", "null"}));
        // The id is written back as text, so the number 17 does not return after a round trip.
        QVERIFY(d.toJson()["instructor_id"] == "17");
    }

    void lenientValues() {
        const DiveListItem d = row(R"({"id": "d1", "started_at": "2024-05-01", "created_at": "yesterday",
            "party": [1, "x", null, {"buddy_id": "b1"}], "max_depth_m": 18})");
        // A text that is not a date leaves created_at empty; a number in the same key is refused
        // below.
        QVERIFY(!d.createdAt);
        // Only the object counts as a party member; the number, the text and the null are skipped.
        QCOMPARE(d.party.size(), 1);
        QCOMPARE(*d.maxDepthM, 18.0);
        QVERIFY(!d.startedAt.isUtc()); // a date alone is local midnight
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::newRow("number 12.0") << QByteArray(R"("number": 12.0)");
        // 27e2 equals 2700, but the exponent makes it a floating-point number for the parser, and
        // an integer field takes none.
        QTest::newRow("duration with exponent") << QByteArray(R"("duration_s": 27e2)");
        QTest::newRow("locked as text") << QByteArray(R"("locked": "true")");
        QTest::newRow("buddy ids as one text") << QByteArray(R"("buddy_ids": "b1")");
        QTest::newRow("created at as number") << QByteArray(R"("created_at": 5)");
        QTest::newRow("latitude as text") << QByteArray(R"("site_latitude": "28.5")");
        QTest::newRow("site id as number") << QByteArray(R"("site_id": 3)");
        QTest::newRow("heart count 1.5") << QByteArray(R"("heart_count": 1.5)");
        QTest::newRow("party as object") << QByteArray(R"("party": {})");
        // An entry that is an object is read strictly, so one bad role in the party fails the
        // whole dive.
        QTest::newRow("party member with bad role") << QByteArray(R"("party": [{"role": 1}])");
    }
    void refusals() {
        QFETCH(QByteArray, extra);
        const QByteArray text = R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z", )" + extra + "}";
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveListItem::fromJson(Json::parse(text.toStdString())));
    }

    void refusesMissingIdOrStart_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no id") << QByteArray(R"({"started_at": "2024-05-01T08:30:00Z"})");
        // The row's own id must be text, unlike the instructor, divemaster or owner id, where a
        // number is converted.
        QTest::newRow("numeric id") << QByteArray(R"({"id": 1, "started_at": "2024-05-01T08:30:00Z"})");
        QTest::newRow("no start") << QByteArray(R"({"id": "d1"})");
        QTest::newRow("start not a date") << QByteArray(R"({"id": "d1", "started_at": "soon"})");
        QTest::newRow("start as number") << QByteArray(R"({"id": "d1", "started_at": 1714552200})");
    }
    void refusesMissingIdOrStart() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveListItem::fromJson(Json::parse(text.toStdString())));
    }

    // The client reads a page from its text without the tree; every page, malformed or
    // not, must read as it does from the tree: the same rows, or the same failure.
    void pageReadsAsFromTheTree_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // empty when the page reads
        const QByteArray good = R"({"id":"d0","started_at":"2024-05-01T08:30:00Z"})";
        // The row under test stands between two good ones, so a reader that loses its place in the
        // text after an odd row also shows up in the row that follows.
        const auto rows = [&](const QByteArray &row) {
            return "{\"items\":[" + good + "," + row + "," + good + "],\"total\":3}";
        };
        // Wraps a run of members into a row that already has a valid id and start, so a failure
        // can only come from the members given. A second "id" in them replaces the first.
        const auto one = [&](const QByteArray &rest) {
            return rows(R"({"id":"d1","started_at":"2024-05-01T08:30:00Z",)" + rest + "}");
        };
        const QString item = QStringLiteral("DiveListItem: ");

        QTest::newRow("every key") << rows(kFullRow) << QString();
        // The list inside the party holds an object, but the list itself is not one and is skipped
        // with it. Unknown member keys such as "extra" are passed over whatever they contain.
        QTest::newRow("party of every kind")
            << one(R"("party":[1,"x",null,[{"role":"buddy"}],{"buddy_id":7,"role":"instructor","name":null,)"
                   R"("linked_user_id":3,"validation_status":"confirmed","validated_at":"2024-05-02T10:00:00Z",)"
                   R"("agency":"SSI","member_id":"m1","signer_deleted":"yes","revoked_reason":null,)"
                   R"("signed_name":"Ivo","extra":{"deep":[1]}},{}])")
            << QString();
        // 18446744073709551615 is the largest unsigned 64-bit number. As an id it only has to
        // become text, so it is not held to the signed range that the integer fields have.
        QTest::newRow("ids of any type")
            << one(R"("instructor_id":17,"divemaster_id":4.5,"category_id":true,"trip_id":null,"owner_id":)"
                   R"(18446744073709551615,"buddy_ids":[3,null,false,2.50],"buddy_names":["Ann",null,1e2])")
            << QString();
        // Where an id or name is turned into text, even an object or a list is accepted, and both
        // readers must write it out in the same way.
        QTest::newRow("containers as id text")
            << one(R"("owner_id":{"a":[1,{"b":null}]},"category_id":[],"buddy_ids":[["x"]],)"
                   R"("buddy_names":[{}],"confirmed_roles":[[1],"buddy"])")
            << QString();
        // For these keys null means the same as a missing key, so the defaults apply and nothing
        // is refused.
        QTest::newRow("nulls read as absent")
            << one(R"("number":null,"log_level":null,"visibility":null,"heart_count":null,"printable":null,)"
                   R"("buddy_ids":null,"party":null,"created_at":null,"site_latitude":null,"notes":null)")
            << QString();
        // A party member's validated_at may even be a number, while a number in the row's
        // created_at is refused. The longitude is the smallest signed 64-bit integer, read as a
        // floating-point value.
        QTest::newRow("lenient values")
            << one(R"("created_at":"yesterday","max_depth_m":18,"site_longitude":-9223372036854775808,)"
                   R"("party":[{"validated_at":5},{"validated_at":"soon"}])")
            << QString();
        // Integers of 18 and 19 digits and fractions of up to 17 significant digits test where
        // digits can no longer be turned into a number in a simple way. The ids among them also
        // have to give the same text from both readers.
        QTest::newRow("numbers at the edges of plain digits")
            << one(R"("number":-0,"duration_s":999999999999999999,"sac_ml_min":-1000000000000000000,)"
                   R"("heart_count":1234567890123456789,"site_latitude":-0.0,"site_longitude":0.1000000000000001,)"
                   R"("max_depth_m":123456789012345.6,"instructor_id":0.30000000000000004,"owner_id":1.5e1,)"
                   R"("divemaster_id":0.0000000000000000000001,"trip_id":-12.50)")
            << QString();
        {
            // The same list bytes in rows after each other, under keys that read them apart.
            const QByteArray lists = R"("buddy_ids":[null,7,"b"],"buddy_names":[null,7,"b"],"confirmed_roles":[null,7,"b"],)"
                                     R"("party":[{"buddy_id":"b","role":"buddy"},"x"])";
            // The second "party" counts, and its bytes equal those of buddy_ids. Under buddy_ids,
            // [null,7,"b"] gives an empty text, "7" and "b"; as a party it gives no member, since
            // no entry is an object. A result reused for equal bytes must therefore stay tied to
            // its key.
            const QByteArray swapped = R"("buddy_ids":[null,7,"b"],"buddy_names":[null,7,"b"],"confirmed_roles":[null,7,"b"],)"
                                       R"("party":[{"buddy_id":"b","role":"buddy"},"x"],"party":[null,7,"b"])";
            const QByteArray start = R"({"id":"d1","started_at":"2024-05-01T08:30:00Z",)";
            // The fourth row holds the only failure, a text as number. It also puts an object into
            // buddy_ids, which is fine there because ids are turned into text.
            QTest::newRow("lists repeated from row to row")
                << "{\"items\":[" + start + lists + "}," + start + lists + "}," + start + swapped + "}," + start +
                       R"("buddy_ids":[{"role":"buddy"}],"party":[{"buddy_id":"b","role":"buddy"},"x"],"number":"x"},)" +
                       start + lists + "}]}"
                << item + R"("number" must be an integer, got text)";
            // The last rows go back to the first lists after the swapped ones, and an empty second
            // party must clear the one before it.
            QTest::newRow("lists repeated, every row read")
                << "{\"items\":[" + start + lists + "}," + start + swapped + "}," + start + lists + R"(,"party":[]},)" +
                       start + lists + "}]}"
                << QString();
        }
        {
            // Date-times in and beside the form the service writes, local ones among them.
            const QList<QByteArray> moments = {
                "2024-02-29T23:59:59.1234567-12:30", "1969-12-31T23:59:59.999999+00:01", "0001-01-01T00:00:00Z",
                "2024-05-01T08:30:00+99:99", "2024-05-01T08:30:00.5Z", "2024-05-01T08:30:00,5Z",
                "2024-05-01T08:30:00z", "2024-05-01T08:30:00+0200", "2024-05-01T08:30:00", "2024-05-01T08:30:00.123",
                "2024-05-01 08:30:00Z", "2024-05-01T08:30:00 Z"};
            // These have an impossible day, hour, minute, second, month or year, or a broken
            // ending. In created_at and validated_at, where they are used below, they must not
            // fail the row.
            const QList<QByteArray> refused = {"2023-02-29T10:00:00Z", "2024-05-01T24:00:00Z", "2024-05-01T08:60:00Z",
                                               "2024-05-01T08:30:60Z", "0000-01-01T00:00:00Z", "2024-05-01T08:30:00.Z",
                                               "2024-05-01T08:30:00+02:0x", "2024-13-01T08:30:00Z", "2024-05-01T08:30:00Q"};
            QByteArray page = "{\"items\":[";
            for (const QByteArray &at : moments + refused)
                page += "{\"id\":\"d\",\"started_at\":\"2024-05-01T08:30:00Z\",\"created_at\":\"" + at +
                        "\",\"party\":[{\"validated_at\":\"" + at + "\"}]},";
            // Only the first list is used as a start, because a start that is not a date-time
            // fails the whole page.
            for (const QByteArray &at : moments)
                page += "{\"id\":\"d\",\"started_at\":\"" + at + "\"},";
            // Each row was added with a comma after it, so the last one has to go before the list
            // is closed.
            page.chop(1);
            QTest::newRow("date-times in and beside the service's form") << page + "]}" << QString();
            // 2023 is not a leap year, so 29 February does not exist and the required start is
            // refused.
            QTest::newRow("a start the service's form refuses")
                << rows(R"({"id":"d1","started_at":"2023-02-29T10:00:00+01:00"})")
                << item + R"("started_at" is not a date-time, got text)";
        }
        // The site name uses JSON escapes, among them a surrogate pair that stands for one
        // character, while the notes hold the raw UTF-8 bytes. The empty trip name must read alike
        // in both.
        QTest::newRow("texts with escapes and beyond ASCII")
            << one("\"site_name\":\"Z\\u00fcrich \\ud83d\\udc1f \\\"reef\\\"\\n\",\"notes\":"
                   "\"\xc3\x86r\xc3\xb8 \xe2\x80\x94 \xe7\x8f\x8a\xe7\x91\x9a\",\"trip_name\":\"\"")
            << QString();
        // The page object, the items list and the row add three levels, so 61 more make 64. That
        // still reads; the same row with 62 is refused further down.
        QTest::newRow("unknown keys nested deep") << one("\"x\":" + nested(61)) << QString();
        // An earlier value of a repeated key must not be judged: the text for the number, the bad
        // party and the numeric id are all replaced by good values before they count.
        QTest::newRow("a key twice keeps its last value")
            << one(R"("number":"x","number":5,"party":[{"role":1}],"party":[],"id":3,"id":"d9")") << QString();
        QTest::newRow("member key twice") << one(R"("party":[{"role":1,"role":"buddy"}])") << QString();
        // The good row inside the inner list is not found, as rows are only taken from the top
        // level of the items.
        QTest::newRow("rows that are not objects skipped")
            << QByteArray("{\"items\":[1,\"x\",null,true,[" + good + "]," + good + "]}") << QString();
        QTest::newRow("no items") << QByteArray(R"({"total":4})") << QString();
        QTest::newRow("items null") << QByteArray(R"({"items":null})") << QString();
        // The first list has a row that would fail, but it is replaced as a whole, so its failure
        // must not be reported.
        QTest::newRow("items twice, the last counts")
            << QByteArray("{\"items\":[{\"id\":1}],\"items\":[" + good + "]}") << QString();
        // A null in the last place also wins, leaving a page without rows although a good one came
        // before.
        QTest::newRow("items twice, the last null") << QByteArray("{\"items\":[" + good + "],\"items\":null}")
                                                    << QString();

        QTest::newRow("number with fraction")
            << one(R"("number":12.0)") << item + R"("number" must be an integer, got a number)";
        // 9223372036854775808 is one more than the largest signed 64-bit integer. It is still an
        // integer in JSON, hence "too large" and not "must be an integer".
        QTest::newRow("integer beyond 64 bits")
            << one(R"("sac_ml_min":9223372036854775808)") << item + R"("sac_ml_min" is too large, got an integer)";
        QTest::newRow("flag as text") << one(R"("locked":"true")") << item + R"("locked" must be true or false, got text)";
        QTest::newRow("latitude as text")
            << one(R"("site_latitude":"28.5")") << item + R"("site_latitude" must be a number, got text)";
        QTest::newRow("site id as number") << one(R"("site_id":3)") << item + R"("site_id" must be text, got an integer)";
        QTest::newRow("buddy ids as one text")
            << one(R"("buddy_ids":"b1")") << item + R"("buddy_ids" must be a list, got text)";
        QTest::newRow("created at as number")
            << one(R"("created_at":5)") << item + R"("created_at" must be a date-time text, got an integer)";
        QTest::newRow("party as object") << one(R"("party":{})") << item + R"("party" must be a list, got an object)";
        QTest::newRow("party member with bad role")
            << one(R"("party":[{"role":1}])") << QStringLiteral(R"(PartyMember: "role" must be text, got an integer)");
        QTest::newRow("party member name as flag")
            << one(R"("party":[{"name":false}])") << QStringLiteral(R"(PartyMember: "name" must be text, got a flag)");
        // A missing id and a null id give different messages: only the second has a value to name
        // after "got".
        QTest::newRow("no id") << rows(R"({"started_at":"2024-05-01T08:30:00Z"})") << item + R"("id" must be text)";
        QTest::newRow("null id")
            << rows(R"({"id":null,"started_at":"2024-05-01T08:30:00Z"})") << item + R"("id" must be text, got null)";
        QTest::newRow("empty row") << rows("{}") << item + R"("id" must be text)";
        QTest::newRow("start not a date")
            << rows(R"({"id":"d1","started_at":"soon"})") << item + R"("started_at" is not a date-time, got text)";
        QTest::newRow("start as number") << rows(R"({"id":"d1","started_at":1714552200})")
                                         << item + R"("started_at" must be a date-time text, got an integer)";
        // The order of the record's fields decides, not the order in the text: the id comes last
        // here but is read first, so its failure hides the other two.
        QTest::newRow("the first failing key in reading order")
            << rows(R"({"hearted":"x","started_at":1,"id":5})") << item + R"("id" must be text, got an integer)";
        QTest::newRow("a key twice, the last value fails")
            << one(R"("number":5,"number":"x")") << item + R"("number" must be an integer, got text)";
        // Both rows are bad. The first one is reported although its fault lies in a late field and
        // that of the second in the id.
        QTest::newRow("the first failing row")
            << QByteArray(R"({"items":[{"id":"a","started_at":"2024-05-01","heart_count":"x"},{"id":1}]})")
            << item + R"("heart_count" must be an integer, got text)";
        QTest::newRow("row before total") << QByteArray(R"({"items":[{"id":1}],"total":"x"})")
                                          << item + R"("id" must be text, got an integer)";
        QTest::newRow("total as text") << QByteArray("{\"items\":[" + good + "],\"total\":\"3\"}")
                                       << QStringLiteral(R"(DiveList: "total" must be an integer, got text)");
        QTest::newRow("items as object")
            << QByteArray(R"({"items":{"id":"d1"}})") << QStringLiteral(R"(DiveList: "items" must be a list, got an object)");
        // The type of the last "items" is what counts, so the good list before it does not save
        // the page.
        QTest::newRow("items twice, the last not a list")
            << QByteArray("{\"items\":[" + good + "],\"items\":5}")
            << QStringLiteral(R"(DiveList: "items" must be a list, got an integer)");
        QTest::newRow("a list for a page") << QByteArray("[" + good + "]")
                                           << QStringLiteral("DiveList: expected an object, got a list");
        QTest::newRow("trailing garbage") << rows(good) + " x" << QStringLiteral("the answer is not JSON");
        // Malformed text outranks a bad field. A reader working straight from the text meets the
        // numeric id first, so it cannot report that before it knows the rest is valid JSON.
        QTest::newRow("a failing row in a text that is not JSON")
            << QByteArray(R"({"items":[{"id":1}],"total":})") << QStringLiteral("the answer is not JSON");
        QTest::newRow("nested too deep") << one("\"x\":" + nested(62)) << QStringLiteral("the answer is not JSON");
        // The byte c3 opens a two-byte character, but 28 is an ordinary bracket and cannot
        // complete it.
        QTest::newRow("bad UTF-8 in a text") << one("\"notes\":\"\xc3\x28\"") << QStringLiteral("the answer is not JSON");
        QTest::newRow("empty answer") << QByteArray() << QStringLiteral("the answer is not JSON");
    }
    void pageReadsAsFromTheTree() {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        const PageOutcome tree = outcome(pageFromTree, body);
        const PageOutcome text = outcome(DiveListResult::fromAnswer, body);
        // Each reader is held to the expected text by itself, so a mistake that both share is
        // still noticed.
        QCOMPARE(text.failure, failure);
        QCOMPARE(tree.failure, failure);
        QCOMPARE(text.page.has_value(), tree.page.has_value());
        if (text.page) {
            QCOMPARE(text.page->total, tree.page->total);
            // The sizes must agree before the loop, which uses one index for both lists; a
            // mismatch ends the test here.
            QCOMPARE(text.page->items.size(), tree.page->items.size());
            // The message prints both rows as JSON. The party is not written there, so rows that
            // differ only in the party print the same.
            for (qsizetype i = 0; i < text.page->items.size(); ++i)
                QVERIFY2(text.page->items[i] == tree.page->items[i],
                         qPrintable(QStringLiteral("row %1: %2 against %3")
                                        .arg(i)
                                        .arg(QString::fromStdString(text.page->items[i].toJson().dump()),
                                             QString::fromStdString(tree.page->items[i].toJson().dump()))));
        }
    }

    void validatedRolesAndSeal() {
        // With no confirmed_roles, the roles come from the party. "confirmed" and
        // "confirmed_guest" both count, "requested" does not, so the divemaster is left out.
        const DiveListItem signedByParty = row(R"({"id": "d1", "started_at": "2024-05-01T08:30:00Z",
            "confirmed_roles": [], "party": [{"role": "buddy", "validation_status": "confirmed"},
            {"role": "instructor", "validation_status": "confirmed_guest"},
            {"role": "divemaster", "validation_status": "requested"}]})");
        QCOMPARE(signedByParty.validatedRoles(), (QStringList{"buddy", "instructor"}));
        QVERIFY(signedByParty.hasConfirmedSeal());

        // A stored row has lost its party and its confirmed_roles are empty, so neither roles nor
        // seal remain.
        const DiveListItem stored = DiveListItem::fromJson(signedByParty.toJson());
        QVERIFY(stored.validatedRoles().isEmpty());
        QVERIFY(!stored.hasConfirmedSeal());

        DiveListItem byService = signedByParty;
        // Confirmed roles on the row itself replace those from the party and are not merged with
        // them: buddy and instructor disappear from the result.
        byService.confirmedRoles = {QStringLiteral("divemaster")};
        QCOMPARE(byService.validatedRoles(), QStringList{"divemaster"});
    }

    void copies() {
        const DiveListItem d = row(kFullRow);
        // The full row is already pending, so setting it again must change nothing.
        QCOMPARE(d.withPending(true), d);
        const DiveListItem confirmed = d.withPending(false);
        QVERIFY(!confirmed.pending);
        QCOMPARE(confirmed.withPending(true), d);

        // Only the trip's name is set in the catalog. The members left unset keep the row's
        // values, as the trip id and the category show.
        DiveListItem::Catalog tripName;
        tripName.tripName = QStringLiteral("Dahab 2024");
        const DiveListItem renamed = d.withCatalog(tripName);
        QCOMPARE(*renamed.tripName, QStringLiteral("Dahab 2024"));
        QCOMPARE(*renamed.tripId, QStringLiteral("t1"));
        QCOMPARE(*renamed.categoryId, QStringLiteral("c1"));
        QCOMPARE(*renamed.categoryName, QStringLiteral("Wrecks"));
        QCOMPARE(d.withCatalog({}), d);

        // The count and the flag are set together, so restoring 3 and true gives back a row equal
        // to the original.
        const DiveListItem hearted = d.withHeart(0, false);
        QCOMPARE(hearted.heartCount, 0);
        QVERIFY(!hearted.hearted);
        QCOMPARE(hearted.withHeart(3, true), d);
    }
};

PELARVINDE_TEST(DiveListItemTest)
#include "tst_divelistitem.moc"
