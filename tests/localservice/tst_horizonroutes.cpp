// The horizon board of the local service: wished-for sites, planned trips and moving
// sites between them, per account, and what it answers to requests it cannot take.
#include "../mediaviews/viewrig.h"
#include "api/httppelarvindeapi.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QImage>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// Plays two signed-in accounts against one service over HTTP and reads the boards it answers with.
// Requests that change the horizon answer with the board after the change, so a test takes ids
// from one answer, puts them in the path or body of the next request and compares what comes back.
// The boards live in the service and outlast a test, which is why tests delete the entries and
// trips they made: later ones count on finding theirs first or alone. The table at the end sends
// bad requests, each with the status it must get.
nlohmann::json horizonBody(const RawAnswer &a) {
    // Parses without exceptions: a body that is not JSON gives a discarded value, for which
    // horizonText returns an empty string, so a comparison of texts fails with its values shown
    // instead of a throw.
    return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

// Gives an empty string for a missing key, a null or another type, so that a QCOMPARE shows the
// difference where get would throw.
QString horizonText(const nlohmann::json &object, const char *key) {
    return object.is_object() && object.contains(key) && object[key].is_string()
               ? QString::fromStdString(object[key].get<std::string>())
               : QString();
}

// Finds an entry by the id of its site, not by the entry's own id that the paths use. The result
// refers into the board, so the board has to outlive it, and the board must have a sites list.
const nlohmann::json &horizonEntry(const nlohmann::json &board, const QString &siteId) {
    // Static, so that a reference to it stays good after the return. The empty object reads as an
    // entry without fields.
    static const nlohmann::json none = nlohmann::json::object();
    for (const auto &site : board["sites"])
        if (horizonText(site, "site_id") == siteId) return site;
    return none;
}

} // namespace

class HorizonRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_a = signUp(m_svc, QStringLiteral("horizon.a@example.org"));
        m_b = signUp(m_svc, QStringLiteral("horizon.b@example.org"));
        QVERIFY(!m_a.isEmpty() && !m_b.isEmpty());
    }

    void aSiteMovesIntoATripAndOutAgain() {
        RawAnswer a = send("POST", QStringLiteral("/me/horizon/sites"), R"({"site_id":"cat-zeelandbrug","priority":false})", m_a);
        QCOMPARE(a.status, 201);
        auto board = horizonBody(a);
        QCOMPARE(board["sites"].size(), std::size_t(1));
        // The entry has an id of its own beside its site_id, and the paths for changing and
        // deleting it take this one.
        const QString entry = horizonText(board["sites"][0], "id");
        QCOMPARE(horizonText(board["sites"][0], "name"), QStringLiteral("Zeelandbrug"));
        QVERIFY(board["sites"][0]["latitude"].is_number());
        // An entry outside a trip has no trip_id key at all, rather than a null.
        QVERIFY(!board["sites"][0].contains("trip_id"));

        a = send("POST", QStringLiteral("/me/horizon/trips"), R"({"title":"  Zeeland weekend "})", m_a);
        QCOMPARE(a.status, 201);
        board = horizonBody(a);
        QCOMPARE(board["trips"].size(), std::size_t(1));
        const QString trip = horizonText(board["trips"][0], "id");
        QCOMPARE(horizonText(board["trips"][0], "title"), QStringLiteral("Zeeland weekend"));
        // The fallback of -1 tells a missing count from a real 0.
        QCOMPARE(board["trips"][0].value("site_count", -1), 0);

        a = send("PATCH", QStringLiteral("/me/horizon/sites/") + entry,
                 QStringLiteral(R"({"trip_id":"%1","clear_trip":false})").arg(trip).toUtf8(), m_a);
        QCOMPARE(a.status, 200);
        board = horizonBody(a);
        QCOMPARE(horizonText(board["sites"][0], "trip_id"), trip);
        // The count and the country codes follow from the sites placed in the trip: the empty trip
        // had 0, and with the Zeelandbrug in it there is 1 site and the code NL.
        QCOMPARE(board["trips"][0].value("site_count", -1), 1);
        QVERIFY(board["trips"][0]["country_codes"] == nlohmann::json::array({"NL"}));

        // The other account sees none of it, and cannot touch it.
        const auto other = horizonBody(send("GET", QStringLiteral("/me/horizon"), {}, m_b));
        QVERIFY(other["sites"].empty() && other["trips"].empty());
        // B gets the answer of a trip that does not exist, so the status does not tell B that it
        // belongs to someone else.
        QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/trips/") + trip, {}, m_b).status, 404);
        QCOMPARE(send("PATCH", QStringLiteral("/me/horizon/sites/") + entry, R"({"clear_trip":true})", m_b).status, 404);

        // Deleting the trip keeps its site on the horizon, without a trip.
        a = send("DELETE", QStringLiteral("/me/horizon/trips/") + trip, {}, m_a);
        QCOMPARE(a.status, 200);
        board = horizonBody(a);
        QVERIFY(board["trips"].empty());
        QCOMPARE(board["sites"].size(), std::size_t(1));
        QVERIFY(!board["sites"][0].contains("trip_id"));

        a = send("DELETE", QStringLiteral("/me/horizon/sites/") + entry, {}, m_a);
        QCOMPARE(a.status, 200);
        QVERIFY(horizonBody(a)["sites"].empty());
        // The second delete finds nothing, so the first one removed the entry and did not just
        // leave it off the board.
        QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/sites/") + entry, {}, m_a).status, 404);
    }

    void aTripTakesOnlyTheAccountsOwnSchool() {
        const RawAnswer school = send("POST", QStringLiteral("/operators"), R"({"name":"Duikschool Zeeland"})", m_a);
        QCOMPARE(school.status, 201);
        const QString schoolId = horizonText(horizonBody(school), "id");
        // The board must hold no other trip at this point, since the new one is taken as the first
        // in the list.
        auto board = horizonBody(send("POST", QStringLiteral("/me/horizon/trips"), R"({"title":"Schools"})", m_a));
        const QString trip = horizonText(board["trips"][0], "id");
        const QString path = QStringLiteral("/me/horizon/trips/") + trip;
        RawAnswer a = send("PATCH", path, QStringLiteral(R"({"operator_id":"%1","clear_operator":false})").arg(schoolId).toUtf8(), m_a);
        QCOMPARE(a.status, 200);
        QCOMPARE(horizonText(horizonBody(a)["trips"][0], "operator_name"), QStringLiteral("Duikschool Zeeland"));
        a = send("PATCH", path, R"({"clear_operator":true})", m_a);
        QCOMPARE(a.status, 200);
        QVERIFY(!horizonBody(a)["trips"][0].contains("operator_id"));
        // B's own school is not A's.
        const RawAnswer theirs = send("POST", QStringLiteral("/operators"), R"({"name":"Elsewhere"})", m_b);
        // The trip is A's own and is found; what is wrong stands in the body, hence 422, where an
        // unknown trip in the path gives 404.
        QCOMPARE(send("PATCH", path, QStringLiteral(R"({"operator_id":"%1"})").arg(horizonText(horizonBody(theirs), "id")).toUtf8(), m_a).status, 422);
        QCOMPARE(send("DELETE", path, {}, m_a).status, 200);
    }

    void theDiversNotesMarksSeasonsAndYearsAreKept() {
        auto board = horizonBody(send("POST", QStringLiteral("/me/horizon/trips"),
                                      R"({"title":"Gozo","season_note":" May to October ","target_year":2027,)"
                                      R"("note":"Cave week"})",
                                      m_a));
        QCOMPARE(board["trips"].size(), std::size_t(1));
        // Refers into board, which is assigned anew further down. It must not be used past that
        // point, so the trip's id is copied out.
        const auto &made = board["trips"][0];
        const QString trip = horizonText(made, "id");
        QCOMPARE(horizonText(made, "season_note"), QStringLiteral("May to October"));
        QCOMPARE(made.value("target_year", 0), 2027);
        QCOMPARE(horizonText(made, "note"), QStringLiteral("Cave week"));
        QCOMPARE(made.value("sort", -1), 0);

        const QByteArray wish = QStringLiteral(R"({"site_id":"cat-033","trip_id":"%1","priority":true,)"
                                               R"("note":" Inland Sea first "})")
                                    .arg(trip)
                                    .toUtf8();
        QCOMPARE(send("POST", QStringLiteral("/me/horizon/sites"), wish, m_a).status, 201);
        // Put on the horizon again from the site's page (which sends no note and no mark):
        // the entry keeps its own.
        board = horizonBody(send("POST", QStringLiteral("/me/horizon/sites"), R"({"site_id":"cat-033","priority":false})", m_a));
        // A copy and not a reference: board is replaced by the next answer, and a reference into
        // it would not survive that.
        auto site = horizonEntry(board, QStringLiteral("cat-033"));
        const QString entry = horizonText(site, "id");
        // The second POST said priority false, yet the mark stays: for a site already on the
        // horizon that request does not overwrite the entry. Taking the mark off needs the PATCH
        // below.
        QVERIFY(site.value("priority", false));
        QCOMPARE(horizonText(site, "note"), QStringLiteral("Inland Sea first"));
        QCOMPARE(horizonText(site, "trip_id"), trip);

        // Changed and cleared; what the body leaves out stays as it was.
        board = horizonBody(send("PATCH", QStringLiteral("/me/horizon/sites/") + entry, R"({"note":"  ","priority":false})", m_a));
        site = horizonEntry(board, QStringLiteral("cat-033"));
        QVERIFY(!site.contains("note"));
        QVERIFY(!site.value("priority", true));
        QCOMPARE(horizonText(site, "trip_id"), trip);
        // Null clears the year, the season and the title are replaced, and the note is not
        // mentioned and so stays.
        const RawAnswer changed = send("PATCH", QStringLiteral("/me/horizon/trips/") + trip,
                                       R"({"target_year":null,"season_note":"June","title":" Gozo and Comino "})", m_a);
        QCOMPARE(changed.status, 200);
        const auto changedBoard = horizonBody(changed);
        const auto &kept = changedBoard["trips"][0];
        QVERIFY(!kept.contains("target_year"));
        QCOMPARE(horizonText(kept, "season_note"), QStringLiteral("June"));
        QCOMPARE(horizonText(kept, "title"), QStringLiteral("Gozo and Comino"));
        QCOMPARE(horizonText(kept, "note"), QStringLiteral("Cave week"));
        QCOMPARE(kept.value("site_count", -1), 1);

        // Both are deleted, since deleting the trip alone would leave its site on the board for
        // the next test.
        QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/trips/") + trip, {}, m_a).status, 200);
        QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/sites/") + entry, {}, m_a).status, 200);
    }

    // A wished-for site shows the first of its photos (from the diver's library or uploaded
    // to the site), a trip those of its sites; nobody else's.
    void aSiteShowsItsPhotoAndATripThePhotosOfItsSites() {
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        HttpPelarvindeApi api(QStringLiteral("macos"), nullptr, options);
        const RawAnswer made = send("POST", QStringLiteral("/sites"), R"({"name":"House reef"})", m_a);
        QCOMPARE(made.status, 201);
        const QString reef = horizonText(horizonBody(made), "id");
        const QString media = testing::await(api.uploadEntityMedia(m_a, pngBytes(24, 16), QStringLiteral("image/png"), reef,
                                                                   QStringLiteral("site"), QStringLiteral("reef.png"), {}));
        QVERIFY(!media.isEmpty());
        // B logs a dive with a photo at the catalogue site A wishes for.
        const RawAnswer copied = send("POST", QStringLiteral("/sites/cat-034/copy"), "{}", m_b);
        QCOMPARE(copied.status, 200);
        // The dive is logged at B's copy of cat-034, which ties B's photo to the catalogue site
        // through that copy. It is the photo that A's entry for cat-034 would show if accounts
        // were not kept apart.
        const RawAnswer dive = send("POST", QStringLiteral("/dives"),
                                    QStringLiteral(R"({"started_at":"2024-06-01T08:30:00.000Z","duration_s":2400,"site_id":"%1"})")
                                        .arg(horizonText(horizonBody(copied), "id"))
                                        .toUtf8(),
                                    m_b);
        QCOMPARE(dive.status, 201);
        QVERIFY(!testing::await(api.uploadEntityMedia(m_b, pngBytes(24, 16), QStringLiteral("image/png"),
                                                      horizonText(horizonBody(dive), "id"), QStringLiteral("dive"),
                                                      QStringLiteral("medes.png"), {}))
                     .isEmpty());

        const QString trip = horizonText(
            horizonBody(send("POST", QStringLiteral("/me/horizon/trips"), R"({"title":"Photos"})", m_a))["trips"][0], "id");
        // Both sites go into the trip, A's reef with its own photo and the catalogue site with
        // B's. If B's came through, the trip would list two addresses where one is expected.
        for (const QString &siteId : {QStringLiteral("cat-034"), reef})
            QCOMPARE(send("POST", QStringLiteral("/me/horizon/sites"),
                          QStringLiteral(R"({"site_id":"%1","trip_id":"%2"})").arg(siteId, trip).toUtf8(), m_a)
                         .status,
                     201);
        const auto board = horizonBody(send("GET", QStringLiteral("/me/horizon"), {}, m_a));
        const QString photo = horizonText(horizonEntry(board, reef), "photo_url");
        QVERIFY2(photo.contains(QStringLiteral("/media/") + media + QStringLiteral("/content")), qPrintable(photo));
        QVERIFY(!horizonEntry(board, QStringLiteral("cat-034")).contains("photo_url"));
        // Compared as a whole list: exactly one address, and the same one the site shows.
        QVERIFY(board["trips"][0]["photo_urls"] == nlohmann::json::array({photo.toStdString()}));
        // The address serves the picture to its owner only.
        const RawAnswer picture = rawRequest("GET", QUrl(photo), {}, bearer(m_a));
        QCOMPARE(picture.status, 200);
        QVERIFY(!QImage::fromData(picture.body).isNull());
        QCOMPARE(rawRequest("GET", QUrl(photo), {}, bearer(m_b)).status, 404);
        QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/trips/") + trip, {}, m_a).status, 200);
        // The ids come from the board read before the trip was deleted; the entries keep them when
        // their trip goes.
        for (const auto &site : board["sites"])
            QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/sites/") + horizonText(site, "id"), {}, m_a).status, 200);
    }

    // One row for each bad request. QtTest calls the test once per row, and the names and types of
    // the columns must match the QFETCH lines there.
    void badRequestsAreRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Text that is not JSON gets 400; JSON of the wrong shape gets 422, like the list in the
        // next row.
        QTest::newRow("not json") << QByteArray("POST") << "/me/horizon/trips" << QByteArray("{title") << 400;
        QTest::newRow("a list") << QByteArray("POST") << "/me/horizon/trips" << QByteArray("[1]") << 422;
        QTest::newRow("no title") << QByteArray("POST") << "/me/horizon/trips" << QByteArray("{}") << 422;
        QTest::newRow("blank title") << QByteArray("POST") << "/me/horizon/trips" << QByteArray(R"({"title":"  "})") << 422;
        QTest::newRow("number title") << QByteArray("POST") << "/me/horizon/trips" << QByteArray(R"({"title":7})") << 422;
        QTest::newRow("no site") << QByteArray("POST") << "/me/horizon/sites" << QByteArray(R"({"priority":false})") << 422;
        // An unknown site in the body gives 404, while the unknown trip in the next row gives 422.
        QTest::newRow("unknown site") << QByteArray("POST") << "/me/horizon/sites" << QByteArray(R"({"site_id":"nowhere"})") << 404;
        QTest::newRow("site in unknown trip")
            << QByteArray("POST") << "/me/horizon/sites" << QByteArray(R"({"site_id":"cat-zeelandbrug","trip_id":"x"})") << 422;
        QTest::newRow("priority as text")
            << QByteArray("POST") << "/me/horizon/sites" << QByteArray(R"({"site_id":"cat-zeelandbrug","priority":"yes"})") << 422;
        QTest::newRow("move without trip") << QByteArray("PATCH") << "/me/horizon/sites/{entry}" << QByteArray("{}") << 422;
        QTest::newRow("clear as text")
            << QByteArray("PATCH") << "/me/horizon/sites/{entry}" << QByteArray(R"({"clear_trip":"true"})") << 422;
        QTest::newRow("unknown entry")
            << QByteArray("PATCH") << "/me/horizon/sites/e1" << QByteArray(R"({"clear_trip":true})") << 404;
        QTest::newRow("school as number")
            << QByteArray("PATCH") << "/me/horizon/trips/{trip}" << QByteArray(R"({"operator_id":5})") << 422;
        QTest::newRow("unknown trip")
            << QByteArray("PATCH") << "/me/horizon/trips/t1" << QByteArray(R"({"clear_operator":true})") << 404;
        QTest::newRow("delete unknown trip") << QByteArray("DELETE") << "/me/horizon/trips/t1" << QByteArray() << 404;
        QTest::newRow("note as number")
            << QByteArray("POST") << "/me/horizon/sites" << QByteArray(R"({"site_id":"cat-zeelandbrug","note":4})") << 422;
        // The + binds before the <<, so the three pieces make one body, with a note of 281
        // characters.
        QTest::newRow("note too long")
            << QByteArray("PATCH") << "/me/horizon/sites/{entry}"
            << QByteArray(R"({"note":")") + QByteArray(281, 'x') + QByteArray(R"("})") << 422;
        QTest::newRow("mark as text")
            << QByteArray("PATCH") << "/me/horizon/sites/{entry}" << QByteArray(R"({"priority":"yes"})") << 422;
        QTest::newRow("year as text")
            << QByteArray("POST") << "/me/horizon/trips" << QByteArray(R"({"title":"Y","target_year":"2027"})") << 422;
        QTest::newRow("year of five digits")
            << QByteArray("PATCH") << "/me/horizon/trips/{trip}" << QByteArray(R"({"target_year":20270})") << 422;
        QTest::newRow("season as list")
            << QByteArray("PATCH") << "/me/horizon/trips/{trip}" << QByteArray(R"({"season_note":["May"]})") << 422;
        // Null clears a year but not a title, which a trip cannot be without.
        QTest::newRow("title taken away")
            << QByteArray("PATCH") << "/me/horizon/trips/{trip}" << QByteArray(R"({"title":null})") << 422;
        // With clear_operator false the body asks for no change at all, so it is refused as an
        // empty one is for an entry.
        QTest::newRow("trip change of nothing")
            << QByteArray("PATCH") << "/me/horizon/trips/{trip}" << QByteArray(R"({"clear_operator":false})") << 422;
        // The same body gives 422 in the row "mark as text", on an entry of the account's own.
        // Here it gives 404, so the entry is looked up before the body is judged.
        QTest::newRow("mark of another's entry")
            << QByteArray("PATCH") << "/me/horizon/sites/e1" << QByteArray(R"({"priority":"yes"})") << 404;
    }
    void badRequestsAreRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // A bad body is judged on an entry or trip of the account's own ("{entry}", "{trip}");
        // another's answers 404 whatever its body.
        QString target = path;
        // They stay empty for rows without a marker and so tell the clean-up below whether there
        // is something to delete.
        QString entry, trip;
        if (target.contains(QLatin1String("{entry}"))) {
            // The tests above leave B's board empty, so the entry made here is the first in the
            // list.
            const auto board = horizonBody(send("POST", QStringLiteral("/me/horizon/sites"), R"({"site_id":"cat-zeelandbrug"})", m_b));
            entry = horizonText(board["sites"][0], "id");
            target.replace(QLatin1String("{entry}"), entry);
        }
        if (target.contains(QLatin1String("{trip}"))) {
            const auto board = horizonBody(send("POST", QStringLiteral("/me/horizon/trips"), R"({"title":"Bad"})", m_b));
            trip = horizonText(board["trips"][0], "id");
            target.replace(QLatin1String("{trip}"), trip);
        }
        QCOMPARE(send(method, target, body, m_b).status, status);
        // The 200 also shows that the refused request did not take the entry or trip away.
        if (!entry.isEmpty()) QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/sites/") + entry, {}, m_b).status, 200);
        if (!trip.isEmpty()) QCOMPARE(send("DELETE", QStringLiteral("/me/horizon/trips/") + trip, {}, m_b).status, 200);
        // Nothing of it was stored, and the service still answers.
        const RawAnswer board = send("GET", QStringLiteral("/me/horizon"), {}, m_b);
        QCOMPARE(board.status, 200);
        // The row's own trip is gone by now, so a trip found here would have come from the refused
        // request.
        QVERIFY(horizonBody(board)["trips"].empty());
        QCOMPARE(send("GET", QStringLiteral("/me/horizon"), {}, QString()).status, 401);
    }

private:
    // An empty token sends no Authorization header at all, which is how a test asks as someone not
    // signed in.
    RawAnswer send(const QByteArray &method, const QString &path, const QByteArray &body, const QString &token) {
        return rawRequest(method, QUrl(m_svc.baseUrl() + path), body,
                          token.isEmpty() ? QList<QPair<QByteArray, QByteArray>>() : bearer(token));
    }

    LocalService m_svc;
    // Session tokens of the two accounts; the one handed to send decides whose board is meant.
    QString m_a, m_b;
};

PELARVINDE_TEST(HorizonRoutesTest)
#include "tst_horizonroutes.moc"
