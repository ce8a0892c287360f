// A trip's journal on the local service: moments at the surface written, patched and
// deleted by the trip's owner, comments and reactions of the owner and its viewers, what
// others cannot reach, the journal a public link opens read-only, and refused input.
#include "servicerunner.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace testing;

namespace {

// Works through a trip's journal over plain HTTP as its owner, as a signed-in stranger and as a
// reader without a token. call() sends a request with the owner's token unless given another, and
// tripJsonOf() turns the answer into an object, which is empty when the body is not a JSON object,
// so later checks fail on missing values instead of crashing. The slots share one trip and run in
// order: the first removes the moment it made, because the second expects exactly one item in the
// public journal.
QJsonObject tripJsonOf(const RawAnswer &a) {
    return QJsonDocument::fromJson(a.body).object();
}

} // namespace

class TripMomentsTest : public QObject {
    Q_OBJECT

    RawAnswer call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                   const QString &token = QString()) {
        // An empty token means the owner, so this helper cannot send a request without sign-in.
        // The public reads below use rawRequest directly for that reason.
        return rawRequest(method, QUrl(m_svc.baseUrl() + path), body, bearer(token.isEmpty() ? m_owner : token));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_owner = signUp(m_svc, QStringLiteral("trip-owner@example.org"));
        m_stranger = signUp(m_svc, QStringLiteral("trip-stranger@example.org"));
        QVERIFY(!m_owner.isEmpty() && !m_stranger.isEmpty());
        // Needs m_owner to be set already, since call() signs the request with it.
        const RawAnswer trip = call("POST", QStringLiteral("/trips"), R"({"name":"Red Sea"})");
        QCOMPARE(trip.status, 201);
        m_trip = tripJsonOf(trip).value(QStringLiteral("id")).toString();
        QVERIFY(!m_trip.isEmpty());
    }

    void theOwnerWritesAMomentAndItsSocialSide() {
        const QString base = QStringLiteral("/trips/") + m_trip + QStringLiteral("/moments");
        const RawAnswer made = call("POST", base,
                                    R"({"title":"  Beach ","body":"Falafel","occurred_at":"2024-06-10T12:00:00Z",
                                        "latitude":27.1,"longitude":33.2})");
        QCOMPARE(made.status, 201);
        const QJsonObject moment = tripJsonOf(made);
        const QString id = moment.value(QStringLiteral("id")).toString();
        // The title was sent with spaces on both sides and comes back trimmed.
        QCOMPARE(moment.value(QStringLiteral("title")).toString(), QStringLiteral("Beach"));
        // No kind was sent; the service fills in surface, which is also the path segment used for
        // the social side below.
        QCOMPARE(moment.value(QStringLiteral("kind")).toString(), QStringLiteral("surface"));

        const QJsonArray listed = tripJsonOf(call("GET", base)).value(QStringLiteral("items")).toArray();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().toObject().value(QStringLiteral("latitude")).toDouble(), 27.1);

        // Null coordinates clear the place; the rest stays.
        const RawAnswer patched = call("PATCH", base + QLatin1Char('/') + id, R"({"latitude":null,"longitude":null})");
        QCOMPARE(patched.status, 200);
        // The key must be gone altogether: contains() would still be true for a latitude stored as
        // null.
        QVERIFY(!tripJsonOf(patched).contains(QStringLiteral("latitude")));
        QCOMPARE(tripJsonOf(patched).value(QStringLiteral("body")).toString(), QStringLiteral("Falafel"));

        // Comments and reactions hang under the kind of moment and its id, not directly under the
        // moment's own path.
        const QString social = base + QStringLiteral("/surface/") + id;
        const RawAnswer comment = call("POST", social + QStringLiteral("/comments"), R"({"body":"Lovely"})");
        QCOMPARE(comment.status, 201);
        // The flag is relative to the caller, here the owner who wrote the comment.
        QVERIFY(tripJsonOf(comment).value(QStringLiteral("mine")).toBool());
        // The put answers with the moment's social side, so the count can be checked without
        // another read.
        QCOMPARE(tripJsonOf(call("PUT", social + QStringLiteral("/reactions"), R"({"kind":"heart"})"))
                     .value(QStringLiteral("reactions")).toObject().value(QStringLiteral("heart")).toInt(),
                 1);
        // An explicit null takes the caller's reaction back. A missing heart key also reads as 0
        // through toInt(), so either form of the answer passes.
        const QJsonObject back = tripJsonOf(call("PUT", social + QStringLiteral("/reactions"), R"({"kind":null})"));
        QCOMPARE(back.value(QStringLiteral("reactions")).toObject().value(QStringLiteral("heart")).toInt(), 0);
        // Taking the reaction back must leave the comment alone.
        QCOMPARE(back.value(QStringLiteral("comments")).toArray().size(), 1);

        // Nobody else reaches the journal or its moments.
        QCOMPARE(call("GET", base, {}, m_stranger).status, 404);
        QCOMPARE(call("POST", social + QStringLiteral("/comments"), R"({"body":"hi"})", m_stranger).status, 404);
        // Tried while the moment still exists. The owner's own delete that follows must give 204,
        // which shows that the stranger's attempt removed nothing.
        QCOMPARE(call("DELETE", base + QLatin1Char('/') + id, {}, m_stranger).status, 404);

        QCOMPARE(call("DELETE", base + QLatin1Char('/') + id).status, 204);
        // The journal is empty again for the next slot, which counts its items.
        QCOMPARE(tripJsonOf(call("GET", base)).value(QStringLiteral("items")).toArray().size(), 0);
    }

    void aPublicLinkReadsTheJournalAndNothingElse() {
        const QString base = QStringLiteral("/trips/") + m_trip;
        QCOMPARE(call("POST", base + QStringLiteral("/moments"), R"({"title":"Dunes","occurred_at":"2024-06-11T08:00:00Z"})")
                     .status,
                 201);
        const RawAnswer link = call("POST", base + QStringLiteral("/journal-link"));
        QCOMPARE(link.status, 201);
        // Only the path of the link is used, joined to the service's own base address, so the
        // request reaches this service whatever host the link names.
        const QUrl url(tripJsonOf(link).value(QStringLiteral("url")).toString());
        const RawAnswer read = rawRequest("GET", QUrl(m_svc.baseUrl() + url.path()));
        QCOMPARE(read.status, 200);
        const QJsonObject journal = tripJsonOf(read);
        QCOMPARE(journal.value(QStringLiteral("name")).toString(), QStringLiteral("Red Sea"));
        // The one item is the moment written at the top of this slot.
        QCOMPARE(journal.value(QStringLiteral("items")).toArray().size(), 1);
        // A reader without an account has no reaction of their own, so the field must be absent
        // from the public journal.
        QVERIFY(!journal.value(QStringLiteral("items")).toArray().first().toObject().contains(QStringLiteral("viewer_reaction")));
        // The link opens no write, and a revoked link opens nothing.
        QVERIFY(rawRequest("POST", QUrl(m_svc.baseUrl() + url.path()), R"({})").status >= 400);
        // Revoking is done by the owner on the trip, not through the public address, and the
        // address read successfully above must then give 404.
        QCOMPARE(call("DELETE", base + QStringLiteral("/journal-link")).status, 204);
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + url.path())).status, 404);
        // %25 is an encoded percent sign. It must be handled as an unknown token and give 404.
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/journal/%25"))).status, 404);
    }

    // The path column is only the part after the trip's own address; the slot puts the rest in
    // front.
    void refusedInput_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Text that is not JSON gives 400, while the rows below that parse but hold wrong values
        // give 422.
        QTest::newRow("not json") << QByteArray("POST") << "/moments" << QByteArray("{oops") << 400;
        QTest::newRow("no time") << QByteArray("POST") << "/moments" << QByteArray(R"({"title":"x"})") << 422;
        QTest::newRow("bad time") << QByteArray("POST") << "/moments" << QByteArray(R"({"occurred_at":"soon"})") << 422;
        // Latitude and longitude are accepted only as a pair. The time is valid, so the missing
        // longitude is what is refused.
        QTest::newRow("a latitude alone") << QByteArray("POST") << "/moments"
                                          << QByteArray(R"({"occurred_at":"2024-06-10T12:00:00Z","latitude":1})") << 422;
        // A latitude ends at 90 degrees, so 200 is out of range while the longitude of 1 is fine.
        QTest::newRow("off the globe") << QByteArray("POST") << "/moments"
                                       << QByteArray(R"({"occurred_at":"2024-06-10T12:00:00Z","latitude":200,"longitude":1})")
                                       << 422;
        QTest::newRow("a title of numbers") << QByteArray("POST") << "/moments"
                                            << QByteArray(R"({"occurred_at":"2024-06-10T12:00:00Z","title":[1]})") << 422;
        // The body is a valid patch, so the 404 is about the moment's id.
        QTest::newRow("no such moment") << QByteArray("PATCH") << "/moments/none" << QByteArray(R"({"title":"x"})") << 404;
        QTest::newRow("no such kind") << QByteArray("GET") << "/moments/banana/x/social" << QByteArray() << 404;
        QTest::newRow("no such dive") << QByteArray("PUT") << "/moments/dive/x/reactions" << QByteArray(R"({"kind":"heart"})")
                                      << 404;
    }
    void refusedInput() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // The status must match exactly, so a row also fixes which kind of refusal is given. For
        // "no such moment" the request is a PATCH to /trips/<id>/moments/none.
        QCOMPARE(call(method, QStringLiteral("/trips/") + m_trip + path, body).status, status);
    }

    void aReactionNeedsOneOfTheTwoKinds() {
        const QString base = QStringLiteral("/trips/") + m_trip + QStringLiteral("/moments");
        // A time alone is enough to make a moment; title, body and place may be left out.
        const QString id = tripJsonOf(call("POST", base, R"({"occurred_at":"2024-06-12T08:00:00Z"})"))
                               .value(QStringLiteral("id"))
                               .toString();
        const QString social = base + QStringLiteral("/surface/") + id;
        QCOMPARE(call("PUT", social + QStringLiteral("/reactions"), R"({"kind":"love"})").status, 422);
        // Leaving kind out is not the same as sending null: null takes a reaction back, as the
        // first slot shows, while a missing key is refused.
        QCOMPARE(call("PUT", social + QStringLiteral("/reactions"), R"({})").status, 422);
        // A comment of nothing but spaces counts as empty.
        QCOMPARE(call("POST", social + QStringLiteral("/comments"), R"({"body":"   "})").status, 422);
        // The moment is real, so the 404 is about the comment's id.
        QCOMPARE(call("DELETE", social + QStringLiteral("/comments/none")).status, 404);
    }

private:
    LocalService m_svc;
    QString m_owner;
    QString m_stranger;
    QString m_trip;
};

PELARVINDE_TEST(TripMomentsTest)
#include "tst_tripmoments.moc"
