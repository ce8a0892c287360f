// A created dive's answer is built from what was written, not read back: it must be the
// very dive that reading it afterwards gives, with the names of its site, party and
// catalogue, for every kind of body.
#include "servicerunner.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;
using nlohmann::json;

namespace {

// The parse runs with exceptions off, so a body that is not JSON gives a discarded value, for
// which is_object() is false. Such a body, like an object without an id, comes back as an empty
// string, and callers test for that with isEmpty(). An id of another type than text still throws.
QString createdRecordId(const RawAnswer &a) {
    const json j = json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
    return j.is_object() && j.contains("id") ? QString::fromStdString(j["id"].get<std::string>()) : QString();
}

// A malformed body does not throw here but gives a discarded value; reading a key from that value
// throws later, at the place of use.
json parsedBody(const RawAnswer &a) {
    return json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

// The first account invites the other by address, and the other accepts.
bool linkAccounts(LocalService &svc, const QString &token, const QString &otherToken, const QString &otherEmail) {
    const QString base = svc.baseUrl();
    const RawAnswer invited = rawRequest("POST", QUrl(base + QStringLiteral("/buddy-links")),
                                         QStringLiteral(R"({"email":"%1"})").arg(otherEmail).toUtf8(), bearer(token));
    // Without a created invitation there is nothing to accept, so the caller's QVERIFY fails on
    // the false returned here.
    if (invited.status != 201) return false;
    // The list is read with the invited account's token, as that side has to find the link's id
    // and accept it.
    const json links = parsedBody(rawRequest("GET", QUrl(base + QStringLiteral("/buddy-links")), {}, bearer(otherToken)));
    // An error answer may be an object, and looping over it would hand its plain values to
    // value(), which throws on anything but an object. An empty array stands in, so the loop is
    // skipped and false is returned.
    for (const json &link : links.is_array() ? links : json::array())
        if (link.value("status", std::string()) == "pending") {
            // The first pending link is taken without looking at who sent it, so the invited
            // account should have no other invitation waiting.
            const QString id = QString::fromStdString(link["id"].get<std::string>());
            return rawRequest("POST", QUrl(base + QStringLiteral("/buddy-links/") + id + QStringLiteral("/accept")), "{}",
                              bearer(otherToken))
                       .status == 200;
        }
    return false;
}

// Bodies of every kind, the dives starting in June of the year.
QList<QPair<const char *, QByteArray>> bodies(const QHash<QString, QString> &refs, int year) {
    // An unknown name gives an empty id in the body and no error here. The names used below must
    // therefore match the keys that initTestCase stores in m_refs.
    const auto ref = [&](const char *name) { return refs.value(QLatin1String(name)).toUtf8(); };
    // The year goes into each start and into the client's own id. The sets for 2024 and 2025 thus
    // share no start and no id, and the second set makes new dives where a repeated id would only
    // answer 200.
    const QByteArray y = QByteArray::number(year);
    // Each raw literal stops just after the quote that opens a JSON text, and the next one begins
    // with what follows the spliced value. With 2024 the first body reads
    // {"started_at":"2024-06-01T08:00:00Z"}. The dives fall on 1 to 6 June, a day apart.
    return {
        {"start only, numbered by the service", R"({"started_at":")" + y + R"(-06-01T08:00:00Z"})"},
        {"every detail value",
         R"({"started_at":")" + y +
             R"(-06-02T08:00:00Z","number":7,"duration_s":2700,)"
             R"("max_depth_m":31.4,"mean_depth_m":17.25,"log_level":"advanced","visibility":"buddies",)"
             R"("water_temp_c":19.5,"air_temp_c":27,"rating":4,"notes":"Arch at 30 m","current":2,)"
             R"("suit":"7 mm","repetitive":true,"sac_ml_min":14500,"price_amount":45.5,)"
             R"("price_currency":"EUR","weights":[{"kind":"belt","mass_kg":6}],"extras":{"boat":"Nina"}})"},
        {"site with place and a party",
         R"({"started_at":")" + y + R"(-06-03T08:00:00Z","site_id":")" + ref("site") + R"(","buddy_ids":[")" +
             ref("buddy") + R"(",")" + ref("other buddy") + R"("],"instructor_id":")" + ref("other buddy") +
             R"(","divemaster_id":")" + ref("buddy") + R"("})"},
        {"site without a place",
         R"({"started_at":")" + y + R"(-06-04T08:00:00Z","site_id":")" + ref("bare site") + R"("})"},
        {"trip, category and operator", R"({"started_at":")" + y + R"(-06-05T08:00:00Z","trip_id":")" +
                                            ref("trip") + R"(","category_id":")" + ref("category") +
                                            R"(","operator_id":")" + ref("operator") + R"("})"},
        {"an id of the client's",
         R"({"id":"client-chosen-)" + y + R"(","started_at":")" + y + R"(-06-06T08:00:00Z","notes":"mine"})"},
    };
}

} // namespace

// The tests share one service, one main account and the records in m_refs. Qt Test runs the slots
// in the order they are declared, so the list test, which restarts the service, comes last and
// finds the dives of the first test in the same account.
class DiveCreatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the data functions and tests, and runs none of them if it fails.
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_token = signUp(m_svc, QStringLiteral("creates@example.org"));
        QVERIFY(!m_token.isEmpty());
        // A refused create shows only as an empty id, which the loop at the end turns into a
        // failure naming the record.
        const auto make = [&](const char *path, const QByteArray &body) {
            return createdRecordId(
                rawRequest("POST", QUrl(m_svc.baseUrl() + QLatin1String(path)), body, bearer(m_token)));
        };
        // This site has a country and coordinates and the next one only a name, so that answers
        // with and without a place are both compared.
        m_refs[QStringLiteral("site")] =
            make("/sites", R"({"name":"Blue Hole","country_code":"MT","latitude":36.05,"longitude":14.19})");
        m_refs[QStringLiteral("bare site")] = make("/sites", R"({"name":"Nameless Reef"})");
        m_refs[QStringLiteral("buddy")] = make("/buddies", R"({"name":"Ama"})");
        m_refs[QStringLiteral("other buddy")] = make("/buddies", R"({"name":"Bo"})");
        m_refs[QStringLiteral("trip")] = make("/trips", R"({"name":"Gozo week"})");
        m_refs[QStringLiteral("category")] = make("/categories", R"({"name":"Wrecks"})");
        m_refs[QStringLiteral("operator")] = make("/operators", R"({"name":"Reef Divers"})");
        for (auto it = m_refs.cbegin(); it != m_refs.cend(); ++it)
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
    }

    // Called after initTestCase, so m_refs already holds the ids that go into the bodies. The
    // body's name becomes the row's name.
    void theAnswerIsTheDiveAsReadBack_data() {
        QTest::addColumn<QByteArray>("body");
        for (const auto &[name, body] : bodies(m_refs, 2024))
            QTest::newRow(name) << body;
    }

    void theAnswerIsTheDiveAsReadBack() {
        QFETCH(QByteArray, body);
        const QString base = m_svc.baseUrl();
        const RawAnswer created =
            rawRequest("POST", QUrl(base + QStringLiteral("/dives")), body, bearer(m_token));
        QVERIFY2(created.status == 201, created.body.constData());
        const QString id = createdRecordId(created);
        QVERIFY(!id.isEmpty());
        const RawAnswer read =
            rawRequest("GET", QUrl(base + QStringLiteral("/dives/") + id), {}, bearer(m_token));
        QCOMPARE(read.status, 200);
        // Not const, because a key is taken out of it below. Erasing by key does nothing when the
        // create unlocked no milestone.
        json answered = parsedBody(created);
        const json stored = parsedBody(read);
        // Besides the dive, a create's answer tells the milestones it unlocked, if any.
        answered.erase("newly_unlocked");
        // Whole objects are compared: the order of keys does not matter, and 27 equals 27.0, but a
        // field found on one side only, even a null one, fails. On failure the create's answer is
        // printed first, then the stored dive.
        QVERIFY2(answered == stored,
                 qPrintable(QString::fromStdString(answered.dump() + "\n" + stored.dump())));

        // The same create again with that id, after an answer that got lost: the stored dive.
        json repeat = json::parse(body.constBegin(), body.constEnd());
        // For the row that brings its own id this changes nothing; the other rows now carry the id
        // the service gave them.
        repeat["id"] = id.toStdString();
        const RawAnswer again = rawRequest("POST", QUrl(base + QStringLiteral("/dives")),
                                           QByteArray::fromStdString(repeat.dump()), bearer(m_token));
        // Status 200 where the first create gave 201 tells that no second dive was made. Nothing
        // is erased from this answer before it is compared, so it must not carry newly_unlocked.
        QCOMPARE(again.status, 200);
        QVERIFY(parsedBody(again) == stored);
    }

    // A dive at a site the diver does not own (the catalogue's, or a linked buddy's) is
    // filed under the diver's own copy of it: made once, named as the origin, telling where
    // it comes from, and taken again by the next dive there, by a change and by a replay.
    void aDiveAtASiteNotOwnedGoesUnderTheDiversOwnCopy_data() {
        // In the last row the id is only a placeholder, as the buddy's site does not exist until
        // the test makes it. The kind is the one expected in the copy's copied_from.
        QTest::addColumn<QString>("siteId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("a site of the catalogue page")
            << QStringLiteral("cat-zeelandbrug") << QStringLiteral("Zeelandbrug") << QStringLiteral("catalog");
        QTest::newRow("a site of the globe's catalogue")
            << QStringLiteral("cat-004") << QStringLiteral("Richelieu Rock") << QStringLiteral("catalog");
        QTest::newRow("a linked buddy's site") << QStringLiteral("buddy") << QStringLiteral("Kimmy Wall")
                                               << QStringLiteral("buddy");
    }

    void aDiveAtASiteNotOwnedGoesUnderTheDiversOwnCopy() {
        QFETCH(QString, siteId);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString base = m_svc.baseUrl();
        // The last word of the row's name, here "page", "catalogue" or "site", makes the addresses
        // differ. Each row thus signs up its own diver, whose list of sites starts empty; a new
        // row needs another last word.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), -1);
        const QString token = signUp(m_svc, QStringLiteral("own-copy-%1@example.org").arg(tag));
        QVERIFY(!token.isEmpty());
        if (siteId == QLatin1String("buddy")) {
            const QString kim = QStringLiteral("kim-%1@example.org").arg(tag);
            const QString buddy = signUp(m_svc, kim);
            // The placeholder gives way to the real id. The site's name must equal the row's name
            // column, which the copy is checked against.
            siteId = createdRecordId(rawRequest("POST", QUrl(base + QStringLiteral("/sites")),
                                                R"({"name":"Kimmy Wall","latitude":12.1,"longitude":-68.3})",
                                                bearer(buddy)));
            QVERIFY(!siteId.isEmpty());
            // The buddy's site shows to the diver once the buddy dived there.
            QCOMPARE(rawRequest("POST", QUrl(base + QStringLiteral("/dives")),
                                QStringLiteral(R"({"started_at":"2024-06-30T08:00:00Z","site_id":"%1"})").arg(siteId).toUtf8(),
                                bearer(buddy))
                         .status,
                     201);
            // The diver invites and the buddy accepts, hence the order of the tokens and the
            // buddy's address at the end.
            QVERIFY(linkAccounts(m_svc, token, buddy, kim));
        }
        const auto post = [&](const QString &body) {
            return rawRequest("POST", QUrl(base + QStringLiteral("/dives")), body.toUtf8(), bearer(token));
        };
        const RawAnswer first =
            post(QStringLiteral(R"({"started_at":"2024-07-01T08:00:00Z","site_id":"%1"})").arg(siteId));
        QVERIFY2(first.status == 201, first.body.constData());
        const json dive = parsedBody(first);
        // A missing key gives an empty text, which the next check reports as a plain failure.
        const QString copy = QString::fromStdString(dive.value("site_id", std::string()));
        QVERIFY(!copy.isEmpty());
        QVERIFY(copy != siteId);
        QCOMPARE(QString::fromStdString(dive.value("site_name", std::string())), name);

        // Asks the service anew at each call, so the same lambda serves before and after the later
        // dives.
        const auto mine = [&] {
            return parsedBody(rawRequest("GET", QUrl(base + QStringLiteral("/sites/mine")), {}, bearer(token)))["items"];
        };
        const json sites = mine();
        QVERIFY2(sites.is_array() && sites.size() == 1, sites.dump().c_str());
        QCOMPARE(QString::fromStdString(sites[0]["id"].get<std::string>()), copy);
        QCOMPARE(QString::fromStdString(sites[0]["copied_from"]["kind"].get<std::string>()), kind);
        QCOMPARE(QString::fromStdString(sites[0]["copied_from"]["site_id"].get<std::string>()), siteId);

        // The next dive there, a replay of the first create and a change to the site: one copy.
        const RawAnswer second =
            post(QStringLiteral(R"({"started_at":"2024-07-02T08:00:00Z","site_id":"%1"})").arg(siteId));
        QCOMPARE(second.status, 201);
        QCOMPARE(QString::fromStdString(parsedBody(second)["site_id"].get<std::string>()), copy);
        const QString firstId = QString::fromStdString(dive["id"].get<std::string>());
        // The replay names the original site, as a client that never saw the answer would, and not
        // the copy.
        const RawAnswer replay = post(
            QStringLiteral(R"({"id":"%1","started_at":"2024-07-01T08:00:00Z","site_id":"%2"})").arg(firstId, siteId));
        QCOMPARE(replay.status, 200);
        // A dive without a site, so that the change below is what first files it under one.
        const QString bare = createdRecordId(post(QStringLiteral(R"({"started_at":"2024-07-03T08:00:00Z"})")));
        const RawAnswer changed =
            rawRequest("PATCH", QUrl(base + QStringLiteral("/dives/") + bare),
                       QStringLiteral(R"({"site_id":"%1"})").arg(siteId).toUtf8(), bearer(token));
        QVERIFY2(changed.status == 200, changed.body.constData());
        QCOMPARE(QString::fromStdString(parsedBody(changed)["site_id"].get<std::string>()), copy);
        const json after = mine();
        QCOMPARE(after.size(), 1u);
        // The three are the dives of 1 and 2 July and the changed one of 3 July; the replay of the
        // first must not count again.
        QCOMPARE(after[0]["dive_count"].get<int>(), 3);

        // A site the diver cannot see is still refused.
        QCOMPARE(post(QStringLiteral(R"({"started_at":"2024-07-04T08:00:00Z","site_id":"nowhere"})")).status, 422);
    }

    // The list that follows creates shows rows kept from the creates themselves; a restarted
    // service, which keeps none, reads the same page from the store, byte for byte.
    void theListAfterCreatesIsThePageReadFromTheStore() {
        // The limit of 100 leaves room for the account's dives on one page: six of 2024 and six of
        // 2025 when all tests run. The address is asked for at each call, so the lambda still
        // works if the restart changes it.
        const auto page = [&] {
            return rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/dives?limit=100")), {},
                              bearer(m_token));
        };
        for (const auto &[name, body] : bodies(m_refs, 2025)) {
            const RawAnswer created =
                rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")), body, bearer(m_token));
            QVERIFY2(created.status == 201, name);
        }
        const RawAnswer kept = page();
        QCOMPARE(kept.status, 200);
        // Makes sure the page really holds a dive just created; otherwise two equal pages lacking
        // it would pass.
        QVERIFY(kept.body.contains("client-chosen-2025"));
        // The first page has to be taken before this stop. The same object is started again, and
        // the old token must still open the account.
        m_svc.stop();
        QVERIFY(m_svc.start());
        const RawAnswer read = page();
        QCOMPARE(read.status, 200);
        // Raw bytes are compared, so here the order of keys and the way numbers are written count
        // too, unlike in the JSON comparison of the first test.
        QCOMPARE(kept.body, read.body);
    }

private:
    LocalService m_svc;
    QString m_token;
    // From the names that bodies() uses to the ids of the records made in initTestCase; not
    // changed after that.
    QHash<QString, QString> m_refs;
};

PELARVINDE_TEST(DiveCreatesTest)
#include "tst_divecreates.moc"
