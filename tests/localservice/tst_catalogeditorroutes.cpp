// What the catalogue's editors write: an operator answers with its editable keys in the
// record's order, nulls included; a blank name is refused; a locked trip or category keeps
// its name and flags until a write unlocks it; the geocoder finds the town of an address.
#include "servicerunner.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;
using OrderedJson = nlohmann::ordered_json;

// Checks the write rules for operators, categories and trips, and the geocoder's answers, by
// sending raw HTTP to one started service under a single account. Working below the typed client
// lets the slots send malformed values and look at status codes, nulls and key order directly.
// Requests pass through one helper that adds the base URL and the bearer token, so the setup slot
// has to run first. Records are left in place between slots, which is why the refusal checks
// compare counts before and after.
class CatalogEditorRoutesTest : public QObject {
    Q_OBJECT

    RawAnswer send(const QByteArray &method, const QString &path, const QByteArray &body = {}) {
        return rawRequest(method, QUrl(m_svc.baseUrl() + path), body, bearer(m_token));
    }

private Q_SLOTS:
    // Runs once before the other slots; an empty token would turn the later status checks into
    // failures about sign-in, so it is ruled out here.
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_token = signUp(m_svc, QStringLiteral("editors@example.org"));
        QVERIFY(!m_token.isEmpty());
    }

    // Created with only a name, every editable key comes back null, in the record's order,
    // after the id and the name; a patch keeps the order and clears what it sends as null.
    void operatorKeysInOrder() {
        const RawAnswer created = send("POST", QStringLiteral("/operators"), R"({"name":"  Reef Divers  "})");
        QCOMPARE(created.status, 201);
        // The ordered JSON type keeps keys as they arrived. The plain nlohmann type sorts them by
        // name, which would make the order check below meaningless.
        const OrderedJson body = OrderedJson::parse(created.body.toStdString());
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        // These 22 keys are compared as one run starting right after the id. Keys that follow them
        // in the answer are not looked at, so a new key may be added at the end but not in
        // between.
        const QStringList editable{"name",          "address",       "city",           "country",
                                   "phone",         "email",         "website",        "notes",
                                   "rating",        "agency_number", "parties",        "video",
                                   "main_language", "shop_type",     "tank_filling",   "camera_rental",
                                   "second_language", "group_size",  "gear_rental",    "education",
                                   "third_language", "shop_url"};
        QCOMPARE(keys.mid(1, editable.size()), editable);
        QCOMPARE(keys.first(), QStringLiteral("id"));
        // The name was sent with two spaces on either side, so this shows that it is trimmed
        // before it is stored.
        QCOMPARE(body["name"].get<std::string>(), std::string("Reef Divers"));
        QVERIFY(body["city"].is_null());
        QVERIFY(body["rating"].is_null());

        const QString id = QString::fromStdString(body["id"].get<std::string>());
        // Fills three fields first, so that the next patch has real values to clear and one to
        // leave alone.
        const RawAnswer patched = send("PATCH", QStringLiteral("/operators/") + id,
                                       R"({"name":"Reef Divers","city":"Dahab","rating":4,"tank_filling":"Air"})");
        QCOMPARE(patched.status, 200);
        // City and rating are sent as null and tank_filling is left out, which tells the two cases
        // apart: null clears a field, while an absent key keeps its value, here "Air".
        const RawAnswer cleared =
            send("PATCH", QStringLiteral("/operators/") + id, R"({"name":"Reef Divers","city":null,"rating":null})");
        QCOMPARE(cleared.status, 200);
        const OrderedJson after = OrderedJson::parse(cleared.body.toStdString());
        QVERIFY(after["city"].is_null());
        QVERIFY(after["rating"].is_null());
        QCOMPARE(after["tank_filling"].get<std::string>(), std::string("Air"));
        QStringList afterKeys;
        for (auto it = after.begin(); it != after.end(); ++it)
            afterKeys << QString::fromStdString(it.key());
        // The order must hold after fields were filled and cleared too, not just on a fresh
        // record.
        QCOMPARE(afterKeys.mid(1, editable.size()), editable);
    }

    // Each row names a collection path that also answers GET, since the slot lists the same path
    // to count its records.
    void blankNamesAreRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("operator without a name") << QByteArray("POST") << QStringLiteral("/operators") << QByteArray("{}");
        QTest::newRow("operator of spaces") << QByteArray("POST") << QStringLiteral("/operators")
                                            << QByteArray(R"({"name":"   "})");
        // A number is refused as a name rather than turned into the text "7".
        QTest::newRow("operator name a number") << QByteArray("POST") << QStringLiteral("/operators")
                                                << QByteArray(R"({"name":7})");
        QTest::newRow("category of spaces") << QByteArray("POST") << QStringLiteral("/categories")
                                            << QByteArray(R"({"name":"  "})");
        QTest::newRow("trip without a name") << QByteArray("POST") << QStringLiteral("/trips")
                                             << QByteArray(R"({"locked":false})");
        // The name is valid in this row and the next, so the refusal can only come from the day or
        // the flag.
        QTest::newRow("trip with a day that is no day")
            << QByteArray("POST") << QStringLiteral("/trips") << QByteArray(R"({"name":"x","started_on":"soon"})");
        QTest::newRow("flag as text") << QByteArray("POST") << QStringLiteral("/categories")
                                      << QByteArray(R"({"name":"x","locked":"yes"})");
    }

    // Counts the records at the path, sends the bad body, and counts again, so a write that
    // answered 422 but still stored something would be caught.
    void blankNamesAreRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Counts occurrences of the quoted key in the raw list instead of parsing it. The number
        // need not equal the number of records, as long as a stored record would raise it.
        const int before = send("GET", path).body.count("\"id\"");
        const RawAnswer answer = send(method, path, body);
        QCOMPARE(answer.status, 422);
        QCOMPARE(send("GET", path).body.count("\"id\""), before);
    }

    // A locked category refuses a rename and a flag change (423), takes the same values
    // again, and takes a rename that unlocks it in the same write; a trip likewise.
    void lockedGroupsKeepTheirValues() {
        // The plural kinds serve as path segments, so the same steps run against both routes.
        for (const QString &kind : {QStringLiteral("categories"), QStringLiteral("trips")}) {
            const RawAnswer created = send("POST", QLatin1Char('/') + kind,
                                           R"({"name":"Wrecks","locked":true,"printable":true,"displayed":true,"calc_stats":true})");
            QCOMPARE(created.status, 201);
            const OrderedJson group = OrderedJson::parse(created.body.toStdString());
            const QString path = QLatin1Char('/') + kind + QLatin1Char('/') + QString::fromStdString(group["id"].get<std::string>());
            // The body keeps locked true, so this is a rename under the lock and not an unlocking
            // write.
            QCOMPARE(send("PATCH", path, R"({"name":"Reefs","locked":true})").status, 423);
            // The name is unchanged here and one flag differs, which shows that the lock covers
            // the flags as well as the name.
            QCOMPARE(send("PATCH", path, R"({"name":"Wrecks","locked":true,"printable":false})").status, 423);
            // Sending back the stored values is no change, so an editor that submits its whole
            // form on a locked group gets 200 and not 423.
            QCOMPARE(send("PATCH", path, R"({"name":"Wrecks","locked":true,"printable":true,"displayed":true,"calc_stats":true})").status,
                     200);
            // The lock is judged together with the write that lifts it: name and locked change at
            // once, and no separate unlocking request is needed.
            const RawAnswer unlocked = send("PATCH", path, R"({"name":"Reefs","locked":false})");
            QCOMPARE(unlocked.status, 200);
            const OrderedJson after = OrderedJson::parse(unlocked.body.toStdString());
            QCOMPARE(after["name"].get<std::string>(), std::string("Reefs"));
            QCOMPARE(after["locked"].get<bool>(), false);
            // Leaves locked out of the body, so it passes only if the unlocking was stored by the
            // write before.
            QCOMPARE(send("PATCH", path, R"({"name":"Reefs again"})").status, 200);
        }
        // A trip that is locked keeps its days too.
        const RawAnswer trip =
            send("POST", QStringLiteral("/trips"), R"({"name":"Dahab","locked":true,"started_on":"2024-03-10"})");
        const OrderedJson t = OrderedJson::parse(trip.body.toStdString());
        const QString path = QStringLiteral("/trips/") + QString::fromStdString(t["id"].get<std::string>());
        // Moving the start from the 10th to the 11th is refused. The end was never set, so its
        // null is not the change that causes the 423.
        QCOMPARE(send("PATCH", path, R"({"name":"Dahab","locked":true,"started_on":"2024-03-11","ended_on":null})").status, 423);
        // The same start with a null end counts as unchanged, so null and a day that was never
        // given are treated alike.
        QCOMPARE(send("PATCH", path, R"({"name":"Dahab","locked":true,"started_on":"2024-03-10","ended_on":null})").status, 200);
    }

    // The geocoder reads an address whose first part names no place by the town after it.
    void anAddressIsFoundByItsTown() {
        // The plain town query gives the label to compare with, so the test does not have to spell
        // out how the geocoder words it.
        const RawAnswer town = send("GET", QStringLiteral("/meteo/geocode?q=Dahab&count=3"));
        QCOMPARE(town.status, 200);
        const OrderedJson townHits = OrderedJson::parse(town.body.toStdString());
        // Checked before the first item is read, because indexing an empty constant JSON array is
        // undefined.
        QVERIFY(!townHits["items"].empty());
        // The query decodes to "Harbour Road 4, Dahab", with the comma encoded as %2C. The part
        // after the comma has to lead to the same first hit as the town alone.
        const RawAnswer address = send("GET", QStringLiteral("/meteo/geocode?q=Harbour%20Road%204%2C%20Dahab&count=3"));
        QCOMPARE(address.status, 200);
        const OrderedJson hits = OrderedJson::parse(address.body.toStdString());
        QVERIFY(!hits["items"].empty());
        QCOMPARE(hits["items"][0]["label"].get<std::string>(), townHits["items"][0]["label"].get<std::string>());
        // Neither part names a place, and the answer is 200 with an empty list: finding nothing is
        // a result, not an error.
        const RawAnswer nowhere = send("GET", QStringLiteral("/meteo/geocode?q=Qqqqq%20Road%2C%20Zzzzzz&count=3"));
        QCOMPARE(nowhere.status, 200);
        QVERIFY(OrderedJson::parse(nowhere.body.toStdString())["items"].empty());
    }

private:
    LocalService m_svc;
    QString m_token;
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
PELARVINDE_TEST(CatalogEditorRoutesTest)
#include "tst_catalogeditorroutes.moc"
