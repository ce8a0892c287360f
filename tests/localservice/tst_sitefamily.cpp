// A catalogue site's page counts the dives the diver logged at own copies of it, whether
// the copy was made from the page or an own site was tied to the catalogue later.
#include "servicerunner.h"
#include "testregistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace testing;

namespace {

QString sitefamilyId(const RawAnswer &a) {
    return QJsonDocument::fromJson(a.body).object().value(QStringLiteral("id")).toString();
}

} // namespace

class SiteFamilyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theCataloguePageCountsTheDivesAtItsCopies() {
        LocalService svc;
        QVERIFY(svc.start());
        const QString token = signUp(svc, QStringLiteral("family@example.org"));
        QVERIFY(!token.isEmpty());
        const auto url = [&](const QString &path) { return QUrl(svc.baseUrl() + path); };
        const auto logDive = [&](const QString &siteId, double depth, int number) {
            const QByteArray dive = QStringLiteral(R"({"started_at":"2024-05-0%1T08:30:00.000Z","duration_s":2400,)"
                                                   R"("site_id":"%2","max_depth_m":%3,"number":%1})")
                                        .arg(number)
                                        .arg(siteId)
                                        .arg(depth)
                                        .toUtf8();
            return rawRequest("POST", url(QStringLiteral("/dives")), dive, bearer(token)).status;
        };
        const auto deepest = [&] {
            const RawAnswer page = rawRequest("GET", url(QStringLiteral("/sites/cat-047")), {}, bearer(token));
            return QJsonDocument::fromJson(page.body).object().value(QStringLiteral("depth_max_m")).toDouble(-1);
        };
        QCOMPARE(deepest(), -1.0);

        const QString copy =
            sitefamilyId(rawRequest("POST", url(QStringLiteral("/sites/cat-047/copy")), "{}", bearer(token)));
        QVERIFY(!copy.isEmpty());
        QVERIFY(logDive(copy, 18, 1) < 300);
        QCOMPARE(deepest(), 18.0);

        const QString own =
            sitefamilyId(rawRequest("POST", url(QStringLiteral("/sites")), R"({"name":"Zeelandbrug north"})", bearer(token)));
        QVERIFY(logDive(own, 25, 2) < 300);
        QCOMPARE(deepest(), 18.0);
        QCOMPARE(rawRequest("POST", url(QStringLiteral("/sites/%1/link-catalog").arg(own)),
                            R"({"catalog_site_id":"cat-047"})", bearer(token))
                     .status,
                 200);
        QCOMPARE(deepest(), 25.0);
    }
};

PELARVINDE_TEST(SiteFamilyTest)
#include "tst_sitefamily.moc"
