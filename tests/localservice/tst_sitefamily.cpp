// A catalogue site's page counts the dives the diver logged at own copies of it, whether
// the copy was made from the page or an own site was tied to the catalogue later; an own
// site is offered to the catalogue once, when complete, by its owner only.
#include "servicerunner.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace testing;

namespace {

// Each step falls back to an empty value in Qt's JSON classes, so a body that is not JSON or has
// no id gives an empty string and no error. The caller has to check for it.
QString sitefamilyId(const RawAnswer &a) {
    return QJsonDocument::fromJson(a.body).object().value(QStringLiteral("id")).toString();
}

} // namespace

// Talks to the service in raw requests, without the typed client. Each test starts a service of
// its own, so dives and suggestions from one cannot affect the catalogue seen by the other.
class SiteFamilyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theCataloguePageCountsTheDivesAtItsCopies() {
        LocalService svc;
        QVERIFY(svc.start());
        const QString token = signUp(svc, QStringLiteral("family@example.org"));
        QVERIFY(!token.isEmpty());
        const auto url = [&](const QString &path) { return QUrl(svc.baseUrl() + path); };
        // The number is used twice, as the dive number and as the last digit of the day: 1 gives
        // 2024-05-01. It must stay between 1 and 9, since 10 would give the day "010".
        const auto logDive = [&](const QString &siteId, double depth, int number) {
            const QByteArray dive = QStringLiteral(R"({"started_at":"2024-05-0%1T08:30:00.000Z","duration_s":2400,)"
                                                   R"("site_id":"%2","max_depth_m":%3,"number":%1})")
                                        .arg(number)
                                        .arg(siteId)
                                        .arg(depth)
                                        .toUtf8();
            return rawRequest("POST", url(QStringLiteral("/dives")), dive, bearer(token)).status;
        };
        // Fetches the page anew on each call. The fallback of -1 stands for a page without a depth
        // and cannot be mistaken for a real one.
        const auto deepest = [&] {
            const RawAnswer page = rawRequest("GET", url(QStringLiteral("/sites/cat-047")), {}, bearer(token));
            return QJsonDocument::fromJson(page.body).object().value(QStringLiteral("depth_max_m")).toDouble(-1);
        };
        QCOMPARE(deepest(), -1.0);

        // A copy made from the page belongs to it at once, so the 18 m dive counts without a
        // further step.
        const QString copy =
            sitefamilyId(rawRequest("POST", url(QStringLiteral("/sites/cat-047/copy")), "{}", bearer(token)));
        QVERIFY(!copy.isEmpty());
        QVERIFY(logDive(copy, 18, 1) < 300);
        QCOMPARE(deepest(), 18.0);

        const QString own =
            sitefamilyId(rawRequest("POST", url(QStringLiteral("/sites")), R"({"name":"Zeelandbrug north"})", bearer(token)));
        // Deliberately deeper than the first dive: the page shows a maximum, so a shallower dive
        // would go unnoticed whether it counted or not. Until the site is tied to the catalogue
        // the page has to stay at 18.
        QVERIFY(logDive(own, 25, 2) < 300);
        QCOMPARE(deepest(), 18.0);
        QCOMPARE(rawRequest("POST", url(QStringLiteral("/sites/%1/link-catalog").arg(own)),
                            R"({"catalog_site_id":"cat-047"})", bearer(token))
                     .status,
                 200);
        // The 25 m dive was logged before the site was tied, so the link has to bring in earlier
        // dives as well.
        QCOMPARE(deepest(), 25.0);
    }

    void anOwnSiteIsSuggestedForTheCatalogueOnce() {
        LocalService svc;
        QVERIFY(svc.start());
        const QString token = signUp(svc, QStringLiteral("suggest@example.org"));
        const QString other = signUp(svc, QStringLiteral("other@example.org"));
        QVERIFY(!token.isEmpty() && !other.isEmpty());
        const auto url = [&](const QString &path) { return QUrl(svc.baseUrl() + path); };
        const auto create = [&](const QByteArray &body) {
            return sitefamilyId(rawRequest("POST", url(QStringLiteral("/sites")), body, bearer(token)));
        };
        // Fills in the same fields as the ready site below, but gives the country as three letters
        // instead of two. It can be saved as an own site and is refused only when suggested.
        const QString sparse = create(R"({"name":"Back garden","country_code":"NLD","region":"Zeeland",)"
                                      R"("water_type":"salt","latitude":51.6,"longitude":3.9})");
        const QString ready = create(R"({"name":"Zeelandbrug east","country_code":"NL","region":"Zeeland",)"
                                     R"("water_type":"salt","latitude":51.62,"longitude":3.91})");
        const auto suggest = [&](const QString &id, const QString &as) {
            return rawRequest("POST", url(QStringLiteral("/sites/%1/catalog-suggest").arg(id)), "{}", bearer(as));
        };
        // Separates two cases: "none" for a listed site that carries no suggestion status,
        // "missing" for a site that is not in the list at all. All returns are QString, as the
        // deduced return type requires.
        const auto status = [&](const QString &id) {
            const RawAnswer mine = rawRequest("GET", url(QStringLiteral("/sites/mine")), {}, bearer(token));
            for (const QJsonValue item : QJsonDocument::fromJson(mine.body).object().value(QStringLiteral("items")).toArray())
                if (item[QStringLiteral("id")].toString() == id)
                    return item[QStringLiteral("catalog_suggest_status")].toString(QStringLiteral("none"));
            return QStringLiteral("missing");
        };
        QCOMPARE(suggest(sparse, token).status, 422);
        // To another account the site does not exist, so the answer is 404, and the check that
        // follows shows the attempt left no trace.
        QCOMPARE(suggest(ready, other).status, 404);
        QCOMPARE(status(ready), QStringLiteral("none"));
        const RawAnswer sent = suggest(ready, token);
        QCOMPARE(sent.status, 201);
        const QJsonObject answer = QJsonDocument::fromJson(sent.body).object();
        QCOMPARE(answer.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
        QCOMPARE(answer.value(QStringLiteral("site_id")).toString(), ready);
        QCOMPARE(status(ready), QStringLiteral("pending"));
        QCOMPARE(status(sparse), QStringLiteral("none"));
        // A suggestion that is still pending blocks a second one with 409.
        QCOMPARE(suggest(ready, token).status, 409);
        // The pending suggestion does not tie the owner down: the site can still be deleted.
        QCOMPARE(rawRequest("DELETE", url(QStringLiteral("/sites/") + ready), {}, bearer(token)).status, 204);
    }
};

PELARVINDE_TEST(SiteFamilyTest)
#include "tst_sitefamily.moc"
