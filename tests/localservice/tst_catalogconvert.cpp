// A category turned into a trip through the real client against the local service: the
// dives without a trip move, those in another trip stay where they are, the category
// lets go of them only when asked, and what is not the caller's or not a category is
// refused without a change.
#include "api/catalogwrites.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

// Drives category-to-trip conversion end to end against one started service that the slots share,
// with two accounts signed up first so that ownership can be tested. Some slots build dives and
// groups through the typed client and read them back with fresh calls, while others send raw HTTP
// to see exact status codes and JSON fields. The time zone case starts a service of its own.
// Groups and dives stay in the shared account from slot to slot, so checks look for a particular
// id or name rather than for totals.
class CatalogConvertTest : public QObject {
    Q_OBJECT

    HttpPelarvindeApi &api() { return *m_api; }

    // Creates a dive of 2400 seconds and returns its id. An empty optional leaves the dive without
    // that category or trip, which is how the loose dives are made.
    QString dive(const QString &token, int day, std::optional<QString> category, std::optional<QString> trip) {
        DiveDraft d;
        // The base is 2024-06-03 08:00 UTC and each step adds 24 hours, so day 1 starts on 4 June
        // at 08:00. Dives with different day numbers therefore cannot overlap at 40 minutes each.
        d.startedAt = Instant::fromMsecs(1'717'401'600'000 + qint64(day) * 86'400'000);
        d.durationS = 2400;
        d.categoryId = std::move(category);
        d.tripId = std::move(trip);
        return await(api().createDive(token, d)).id;
    }

    // Categories and trips go through the same client call and differ in the kind string, which
    // has to be "category" or "trip" for the checks below.
    CatalogGroup group(const QString &token, const QString &kind, const QString &name) {
        NewCatalogGroup g;
        g.kind = kind;
        g.name = name;
        return await(api().createCatalogGroup(token, g));
    }

private Q_SLOTS:
    // Qt Test runs this once before the other slots. The service must be started before its base
    // URL is handed to the client, and both accounts must hold tokens or the refusal checks would
    // prove nothing.
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("convert@example.org"));
        m_other = signUp(m_svc, QStringLiteral("convert.other@example.org"));
        QVERIFY(!m_token.isEmpty() && !m_other.isEmpty());
    }

    // Qt Test runs the slot of the same name once per row, so both values of the clear flag are
    // tried on a fresh category.
    void theCategorysLooseDivesMoveToTheNewTrip_data() {
        QTest::addColumn<bool>("clear");
        QTest::newRow("the category keeps them") << false;
        QTest::newRow("the category lets go") << true;
    }
    // Puts three dives in one category, two without a trip and one already in another trip,
    // converts it, then reads each dive and the category back instead of relying on the answer
    // alone.
    void theCategorysLooseDivesMoveToTheNewTrip() {
        QFETCH(bool, clear);
        const CatalogGroup category = group(m_token, QStringLiteral("category"), QStringLiteral("Liveaboard"));
        const CatalogGroup elsewhere = group(m_token, QStringLiteral("trip"), QStringLiteral("Earlier trip"));
        // Days apart per row, so that no dive overlaps another.
        const int first = clear ? 10 : 0;
        const QString loose1 = dive(m_token, first + 1, category.id, std::nullopt);
        const QString loose2 = dive(m_token, first + 2, category.id, std::nullopt);
        const QString filed = dive(m_token, first + 3, category.id, elsewhere.id);
        const CategoryConvertResult result = await(api().convertCategoryToTrip(m_token, category.id, clear));
        // Of the three dives, the two loose ones are converted and the filed one is counted as
        // skipped, whichever row runs.
        QCOMPARE(result.converted, 2);
        QCOMPARE(result.skipped, 1);
        QCOMPARE(result.trip.name, QStringLiteral("Liveaboard"));
        QCOMPARE(result.trip.kind, QStringLiteral("trip"));
        QCOMPARE(result.trip.diveCount, 2);
        for (const QString &id : {loose1, loose2}) {
            const DiveDetail d = await(api().getDive(m_token, id));
            QCOMPARE(d.tripId, std::optional<QString>(result.trip.id));
            // With clear set the moved dives have lost their category; without it they belong to
            // both the category and the new trip.
            QCOMPARE(d.categoryId.has_value(), !clear);
        }
        const DiveDetail stays = await(api().getDive(m_token, filed));
        QCOMPARE(stays.tripId, std::optional<QString>(elsewhere.id));
        // The filed dive keeps its category even when clear is set, because clearing touches the
        // dives that were moved and not the skipped one.
        QCOMPARE(stays.categoryId, std::optional<QString>(category.id));
        // The category itself stays, with whatever it still holds.
        bool found = false;
        for (const CatalogGroup &g : await(api().listCatalogGroups(m_token)))
            if (g.id == category.id) {
                found = true;
                // With clear set, three dives less the two moved leaves 1; otherwise all 3 still
                // count here.
                QCOMPARE(g.diveCount, clear ? 1 : 3);
            }
        QVERIFY(found);
    }

    // The trip keeps the category's switches and runs from the day of its first dive to the
    // day of its last, as the logbook shows those days.
    void theNewTripKeepsTheSwitchesAndTakesItsDays() {
        // A separate service is used because the zone is set before start, and the shared one is
        // already running.
        LocalService svc;
        svc.setTimeZone(QStringLiteral("Pacific/Auckland"));
        QVERIFY(svc.start());
        const QString token = signUp(svc, QStringLiteral("days@example.org"));
        const auto post = [&](const QString &path, const nlohmann::json &body) {
            const RawAnswer a = rawRequest("POST", QUrl(svc.baseUrl() + path),
                                           QByteArray::fromStdString(body.dump()), bearer(token));
            // The last argument turns exceptions off, so a body that is not JSON gives a discarded
            // value. Looking for "id" in that is false, which fails the check on the dive instead
            // of throwing.
            return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
        };
        // Locked is true and the other three flags are false, so a trip that gave all four the
        // same value would fail below.
        const nlohmann::json category = post(QStringLiteral("/categories"), {{"name", "Cold water"},
                                                                             {"locked", true},
                                                                             {"printable", false},
                                                                             {"displayed", false},
                                                                             {"calc_stats", false}});
        const std::string id = category.value("id", std::string());
        QVERIFY(!id.empty());
        // 2024-03-01 20:00 UTC is the 2nd in Auckland; the 5th at 09:00 UTC the 5th there.
        for (const char *start : {"2024-03-05T09:00:00Z", "2024-03-01T20:00:00Z", "2024-03-03T09:00:00Z"})
            QVERIFY(post(QStringLiteral("/dives"),
                         {{"started_at", start}, {"duration_s", 2400}, {"category_id", id}})
                        .contains("id"));
        const nlohmann::json result =
            post(QStringLiteral("/categories/%1/convert-to-trip").arg(QString::fromStdString(id)),
                 {{"clear_category", false}});
        const nlohmann::json &trip = result["trip"];
        QCOMPARE(result["converted"].get<int>(), 3);
        QCOMPARE(result["skipped"].get<int>(), 0);
        for (const char *flag : {"printable", "displayed", "calc_stats"})
            QVERIFY2(!trip[flag].get<bool>(), flag);
        QVERIFY(trip["locked"].get<bool>());
        // Auckland is 13 hours ahead of UTC in March, so 20:00 on the 1st becomes 09:00 on the
        // 2nd. The dives were posted as 5th, 1st, 3rd, so taking the days in order of creation
        // would give the wrong span.
        QCOMPARE(trip["started_on"].get<std::string>(), std::string("2024-03-02"));
        QCOMPARE(trip["ended_on"].get<std::string>(), std::string("2024-03-05"));
    }

    // A trip cannot end before it starts, whether written at once or one day after the other.
    void aTripCannotEndBeforeItStarts() {
        const QString base = m_svc.baseUrl() + QStringLiteral("/trips");
        const auto send = [&](const QByteArray &method, const QString &path, const QByteArray &body) {
            return rawRequest(method, QUrl(base + path), body, bearer(m_token));
        };
        QCOMPARE(send("POST", QString(),
                      R"({"name":"Backwards","started_on":"2024-05-10","ended_on":"2024-05-01"})")
                     .status,
                 422);
        const RawAnswer made = send(
            "POST", QString(), R"({"name":"Forwards","started_on":"2024-05-01","ended_on":"2024-05-10"})");
        QCOMPARE(made.status, 201);
        const QString id =
            QString::fromStdString(nlohmann::json::parse(made.body.toStdString())["id"].get<std::string>());
        // Sends one day alone, so it has to be checked against the stored other one: 30 April lies
        // before the stored start of 1 May.
        QCOMPARE(send("PATCH", QLatin1Char('/') + id, R"({"ended_on":"2024-04-30"})").status, 422);
        QCOMPARE(send("PATCH", QLatin1Char('/') + id, R"({"started_on":"2024-05-11"})").status, 422);
        // Equal days are accepted, so a trip may start and end on the same day. From here the
        // stored span is 10 May to 10 May.
        QCOMPARE(send("PATCH", QLatin1Char('/') + id, R"({"started_on":"2024-05-10"})").status, 200);
        // A null start is cleared in the same write, so the end of 1 April has nothing to be
        // compared with, although it lies before the start stored until then.
        QCOMPARE(
            send("PATCH", QLatin1Char('/') + id, R"({"started_on":null,"ended_on":"2024-04-01"})").status,
            200);
    }

    // Another account's category, a trip's id and a body that is no flag change nothing.
    void whatIsNotTheCallersCategoryIsRefused() {
        const CatalogGroup mine = group(m_token, QStringLiteral("category"), QStringLiteral("Mine"));
        const CatalogGroup trip = group(m_token, QStringLiteral("trip"), QStringLiteral("A trip"));
        const QString base = m_svc.baseUrl() + QStringLiteral("/categories/");
        const auto post = [&](const QString &id, const QByteArray &body, const QString &token) {
            return rawRequest("POST", QUrl(base + id + QStringLiteral("/convert-to-trip")), body, bearer(token)).status;
        };
        QCOMPARE(post(mine.id, R"({"clear_category":false})", m_other), 404);
        // The trip belongs to the caller, yet its id is answered like an unknown one, since the
        // route looks for a category.
        QCOMPARE(post(trip.id, R"({"clear_category":false})", m_token), 404);
        // Well-formed JSON with a flag of the wrong type gives 422, while a body that cannot be
        // parsed gives 400 below.
        QCOMPARE(post(mine.id, R"({"clear_category":"yes"})", m_token), 422);
        QCOMPARE(post(mine.id, "not json", m_token), 400);
        QCOMPARE(post(QStringLiteral("missing"), "{}", m_token), 404);
        // A converted category gives its name to the trip, so a trip called "Mine" would show that
        // one of the refused requests had still created something.
        qsizetype trips = 0;
        for (const CatalogGroup &g : await(api().listCatalogGroups(m_token)))
            if (g.kind == QLatin1String("trip") && g.name == QLatin1String("Mine")) ++trips;
        QCOMPARE(trips, 0);
    }

private:
    LocalService m_svc;
    // Declared after the service, so it is destroyed first and the client is gone before the
    // service it talks to.
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
    QString m_other;
};

PELARVINDE_TEST(CatalogConvertTest)
#include "tst_catalogconvert.moc"
