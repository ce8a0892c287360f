// The species of the local service: one species with its article, and an account's
// collection with the sites' species not yet seen and the comparison with a linked buddy.
#include "api/httppelarvindeapi.h"
#include "auth/incominglinks.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// Exercises the species routes over plain HTTP against one running local service, shared by the
// tests together with the accounts whose tokens sit in m_a, m_b and m_c. A test first logs dives
// and sightings through the private helpers, then fetches an answer with get, parses it here and
// reduces its species lists to ids with lifeIds. What one test stores is still there for the next.
// So the collection test has to run before the catalogue test, which gives the first account a
// second site. The typed client is used just for linking two accounts.
nlohmann::json lifeBody(const RawAnswer &a) {
    // With exceptions turned off, a body that is no JSON becomes a discarded value instead of a
    // parse error. Calling value() on such a result still throws, because it is no object.
    return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
}

// Keeps the order of the list, so a comparison with a QStringList checks the service's order too.
// Anything that is not an array, null included, gives an empty list, and an item without an id
// gives an empty string.
QStringList lifeIds(const nlohmann::json &list) {
    QStringList out;
    if (list.is_array())
        for (const auto &item : list) out << QString::fromStdString(item.value("id", std::string()));
    return out;
}

} // namespace

// Qt Test calls the slots in the order they are declared, and the tests rely on it.
class LifeRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests; if a check fails here, Qt Test runs none of them.
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_a = signUp(m_svc, QStringLiteral("life.a@example.org"));
        m_b = signUp(m_svc, QStringLiteral("life.b@example.org"));
        m_c = signUp(m_svc, QStringLiteral("life.c@example.org"));
        // get() sends no authorization for an empty token, so a failed sign-up has to stop the run
        // here instead of showing up later as a puzzling 401.
        QVERIFY(!m_a.isEmpty() && !m_b.isEmpty() && !m_c.isEmpty());
    }

    void aSpeciesComesWithItsArticle() {
        const RawAnswer turtle = get(QStringLiteral("/taxa/t-chelonia-mydas"), m_a);
        QCOMPARE(turtle.status, 200);
        const auto t = lifeBody(turtle);
        // The default of 0 turns a missing number into a failed comparison rather than an
        // exception.
        QCOMPARE(t.value("worms_aphia_id", 0), 137206);
        QVERIFY(!t.value("about_extract", std::string()).empty());
        QCOMPARE(get(QStringLiteral("/taxa/t-nothing-like-it"), m_a).status, 404);
        // The species exists, so the 401 comes from the missing token alone; the line before has a
        // token and an unknown id.
        QCOMPARE(get(QStringLiteral("/taxa/t-chelonia-mydas"), QString()).status, 401);
    }

    void theCollectionCountsDivesAndComparesOnlyWithLinkedBuddies() {
        // A saw the turtle twice and the octopus once at one site; B saw the turtle and a
        // cuttlefish.
        sighting(dive(m_a), m_a, QStringLiteral("t-chelonia-mydas"));
        // dive() reuses the site it made for this token, so both dives of the first account lie at
        // one site.
        const QString second = dive(m_a);
        sighting(second, m_a, QStringLiteral("t-chelonia-mydas"));
        sighting(second, m_a, QStringLiteral("t-octopus-vulgaris"));
        // This site has the same name as the first account's but was created by the second
        // account. The cuttlefish seen there must therefore not count as missing for the first.
        const QString other = dive(m_b);
        sighting(other, m_b, QStringLiteral("t-chelonia-mydas"));
        sighting(other, m_b, QStringLiteral("t-sepia-officinalis"));

        const RawAnswer mine = get(QStringLiteral("/taxa/collection"), m_a);
        QCOMPARE(mine.status, 200);
        const auto life = lifeBody(mine);
        QCOMPARE(lifeIds(life["seen"]), (QStringList{"t-chelonia-mydas", "t-octopus-vulgaris"}));
        // Two dives with one turtle sighting each make 2; the octopus comes from the second dive
        // alone.
        QCOMPARE(life["seen"][0].value("dive_count", 0), 2);
        QCOMPARE(life["by_site"].size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(life["by_site"][0].value("site_name", std::string())),
                 QStringLiteral("Zeelandbrug"));
        // Another diver's own site is not this one's, so nothing is missing here.
        QCOMPARE(lifeIds(life["by_site"][0]["seen"]), (QStringList{"t-chelonia-mydas", "t-octopus-vulgaris"}));
        QVERIFY(lifeIds(life["by_site"][0]["missing"]).isEmpty());
        // The comparison is left out of the answer unless compare_user_id asks for it.
        QVERIFY(!life.contains("compare"));

        // Not linked: refused, for a stranger as for oneself.
        const QString bId = userId(m_b);
        QCOMPARE(get(QStringLiteral("/taxa/collection?compare_user_id=") + bId, m_a).status, 403);
        QCOMPARE(get(QStringLiteral("/taxa/collection?compare_user_id=") + userId(m_a), m_a).status, 403);
        // Linked by a join code: overlap and the two sides.
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        // Linking goes through the typed client: the first account mints a code, its token is
        // taken from the code's address, and the second account accepts it.
        HttpPelarvindeApi api(QStringLiteral("macos"), nullptr, options);
        const JoinMint code = await(api.mintJoin(m_a, {}, {}, {}, QStringLiteral("buddy"), {}));
        const QString token = joinTokenFromUri(QUrl(code.url));
        QVERIFY(!token.isEmpty());
        (void)await(api.acceptJoin(m_b, token));
        // The same request was refused with 403 above; the accepted join code is what changed in
        // between.
        const RawAnswer compared = get(QStringLiteral("/taxa/collection?compare_user_id=") + bId, m_a);
        QCOMPARE(compared.status, 200);
        const auto both = lifeBody(compared)["compare"];
        // The first account saw turtle and octopus, the second turtle and cuttlefish. That leaves
        // the turtle in common and one species on each side.
        QCOMPARE(lifeIds(both["overlap"]), QStringList{"t-chelonia-mydas"});
        QCOMPARE(lifeIds(both["only_mine"]), QStringList{"t-octopus-vulgaris"});
        QCOMPARE(lifeIds(both["only_buddy"]), QStringList{"t-sepia-officinalis"});
        // A third account stays a stranger.
        QCOMPARE(get(QStringLiteral("/taxa/collection?compare_user_id=") + userId(m_c), m_a).status, 403);
    }

    // Each diver's sites are their own: copies of one catalogue site are one place, where
    // what others saw and this diver did not is missing. A site of one's own making is not.
    void aCopyOfACatalogueSiteMissesWhatOthersSawThere() {
        // Each account copies the same catalogue site and works with the id of its own copy from
        // here on.
        const QString a = copyOf(m_a, QStringLiteral("cat-salt-pier"));
        const QString b = copyOf(m_b, QStringLiteral("cat-salt-pier"));
        // The third account's site shares the catalogue site's name but is no copy, so the octopus
        // logged there must stay out of the first account's missing list.
        const RawAnswer own = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/sites")),
                                         R"({"name":"Salt Pier"})", bearer(m_c));
        QCOMPARE(own.status, 201);
        sighting(diveAt(m_a, a), m_a, QStringLiteral("t-chelonia-mydas"));
        const QString atB = diveAt(m_b, b);
        for (const char *taxon : {"t-chelonia-mydas", "t-pterois-volitans", "t-manta-birostris"})
            sighting(atB, m_b, QString::fromLatin1(taxon));
        sighting(diveAt(m_c, QString::fromStdString(lifeBody(own).value("id", std::string()))), m_c,
                 QStringLiteral("t-octopus-vulgaris"));

        const auto mine = lifeAt(m_a, a);
        QCOMPARE(lifeIds(mine["seen"]), QStringList{"t-chelonia-mydas"});
        // Turtle, lionfish and manta were seen at the second copy. Without the turtle, which the
        // first account has seen, two are missing, and the manta is expected first although it was
        // logged last.
        QCOMPARE(lifeIds(mine["missing"]), (QStringList{"t-manta-birostris", "t-pterois-volitans"}));
        // The second account has seen all that the first one has, so nothing is missing on its
        // side.
        QVERIFY(lifeIds(lifeAt(m_b, b)["missing"]).isEmpty());
    }

private:
    RawAnswer get(const QString &path, const QString &token) {
        return rawRequest("GET", QUrl(m_svc.baseUrl() + path), {},
                          token.isEmpty() ? QList<QPair<QByteArray, QByteArray>>() : bearer(token));
    }
    QString userId(const QString &token) {
        return QString::fromStdString(lifeBody(get(QStringLiteral("/me"), token)).value("id", std::string()));
    }
    // Creates the account's site on the first call and logs later dives at that same site.
    QString dive(const QString &token) {
        if (!m_sites.contains(token)) {
            const RawAnswer site = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/sites")),
                                              R"({"name":"Zeelandbrug"})", bearer(token));
            m_sites[token] = QString::fromStdString(lifeBody(site).value("id", std::string()));
        }
        return diveAt(token, m_sites[token]);
    }
    QString copyOf(const QString &token, const QString &catalogId) {
        const RawAnswer a = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/sites/") + catalogId +
                                                    QStringLiteral("/copy")),
                                       "{}", bearer(token));
        // QCOMPARE returns without a value when it fails, so it cannot be used in a helper that
        // returns a string; a warning shows the cause instead.
        if (a.status != 200) qWarning() << "copy refused" << a.status << a.body;
        return QString::fromStdString(lifeBody(a).value("id", std::string()));
    }
    // The collection's entry for one site.
    nlohmann::json lifeAt(const QString &token, const QString &siteId) {
        const auto life = lifeBody(get(QStringLiteral("/taxa/collection"), token));
        for (const auto &site : life["by_site"])
            if (site.value("site_id", std::string()) == siteId.toStdString()) return site;
        return nlohmann::json::object();
    }
    // Each call takes the next day of May 2024, whichever account dives: the first is 2024-05-01,
    // the second 2024-05-02. Starts are 24 hours apart and a dive lasts 2400 seconds, so they
    // cannot overlap. The month has room for 31 dives; the tests log six.
    QString diveAt(const QString &token, const QString &siteId) {
        const RawAnswer a = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                                       QStringLiteral(R"({"started_at":"2024-05-%1T08:30:00.000Z","duration_s":2400,)"
                                                      R"("site_id":"%2"})")
                                           .arg(++m_day, 2, 10, QLatin1Char('0'))
                                           .arg(siteId)
                                           .toUtf8(),
                                       bearer(token));
        if (a.status != 201) qWarning() << "dive refused" << a.status << a.body;
        return QString::fromStdString(lifeBody(a).value("id", std::string()));
    }
    // A failed QCOMPARE leaves just this helper. The test is marked as failed but its next lines
    // still run.
    void sighting(const QString &diveId, const QString &token, const QString &taxon) {
        const RawAnswer a =
            rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives/") + diveId + QStringLiteral("/sightings")),
                       QStringLiteral(R"({"taxon_id":"%1"})").arg(taxon).toUtf8(), bearer(token));
        QCOMPARE(a.status, 201);
    }

    LocalService m_svc;
    QString m_a, m_b, m_c;
    // From an account's token to the id of the site dive() made for it.
    QHash<QString, QString> m_sites;
    int m_day = 0;
};

PELARVINDE_TEST(LifeRoutesTest)
#include "tst_liferoutes.moc"
