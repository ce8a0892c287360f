// Copying another site's fields in the site editor, on the screen: the search from two
// characters on, each site once, the hit's fields at once and the site's detail after.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "data/marlofeenscales.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/sites/editor/siteeditorpagestate.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <tuple>

using testing::FakeReply;
using testing::QmlHarness;

namespace {

int shownCount(QQuickItem *item, const QString &key) {
    if (!item || !item->isVisible()) return 0;
    int n = item->objectName() == key ? 1 : 0;
    for (QQuickItem *child : item->childItems()) n += shownCount(child, key);
    return n;
}

} // namespace

class SiteEditorCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFoundSiteFillsTheFieldsThenItsDetail() {
        testing::FakePlatform platform;
        testing::FakeService fake;
        QVERIFY(fake.start());
        fake.route("GET", "/sites",
                   FakeReply::json(200, R"({"items":[
                       {"id":"c1","name":"Blue Hole","source":"catalog","country_code":"EG","water_type":"sea",
                        "latitude":28.5722,"longitude":34.5367},
                       {"id":"c1","name":"Blue Hole","source":"catalog"},
                       {"id":"b2","name":"Blue Lagoon","source":"shared"}]})"));
        fake.route("GET", "/sites/c1",
                   FakeReply::json(200, R"({"id":"c1","name":"The Blue Hole","region":"Dahab",
                       "country_code":"EG","latitude":28.5722,"longitude":34.5367,
                       "catalog":{"typical_depth_class":2,"typical_visibility":3}})"));
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        OfflineEngine outbox;
        HttpPelarvindeApi api(QStringLiteral("macos"), &outbox, options);
        Session session;
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        SiteEditorServices services;
        services.api = &api;
        services.session = [session] { return session; };
        // The globe's markers come after the service's hits; one the service found too is
        // listed once, and a marker that does not match is left out.
        services.markers = [] {
            QList<NamedEntity> markers;
            for (const auto &[id, name, layer] : {std::tuple{"m1", "Blue Corner", "external"},
                                                 std::tuple{"c1", "Blue Hole", "external"},
                                                 std::tuple{"m2", "Red Sea Wall", "other"}}) {
                NamedEntity marker;
                marker.id = QString::fromLatin1(id);
                marker.name = QString::fromLatin1(name);
                marker.source = QString::fromLatin1(layer);
                marker.latitude = 28.4;
                marker.longitude = 34.5;
                markers << marker;
            }
            return markers;
        };

        QmlHarness harness(QSize(900, 700));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        QCoro::Task<bool> shown = showSiteEditorPage(services);
        QVERIFY(harness.waitForShown(QStringLiteral("new-site-page")));

        // One character asks nothing.
        QVERIFY(harness.type(QStringLiteral("site-editor-copy-search"), QStringLiteral("B")));
        QTest::qWait(400);
        QCOMPARE(fake.count("GET", "/sites"), 0);
        QVERIFY(harness.isShown(QStringLiteral("site-editor-copy-clear")));
        QVERIFY(harness.type(QStringLiteral("site-editor-copy-search"), QStringLiteral("lu")));
        QVERIFY(harness.waitForShown(QStringLiteral("site-editor-copy-c1")));
        QVERIFY(harness.isShown(QStringLiteral("site-editor-copy-b2")));
        QCOMPARE(fake.requests().last().query.queryItemValue(QStringLiteral("q")), QStringLiteral("Blu"));
        QCOMPARE(shownCount(harness.window()->contentItem(), QStringLiteral("site-editor-copy-c1")), 1);
        QVERIFY(harness.isShown(QStringLiteral("site-editor-copy-m1")));
        QVERIFY(!harness.find(QStringLiteral("site-editor-copy-m2")));

        QVERIFY(harness.click(QStringLiteral("site-editor-copy-c1")));
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("site-editor-copy-b2")); }));
        QCOMPARE(harness.text(QStringLiteral("site-editor-copy-search")), QString());
        QVERIFY(harness.isShown(QStringLiteral("site-editor-coords")));
        // The detail follows: its name, region and label replace the hit's.
        QVERIFY(harness.waitFor(
            [&] { return harness.text(QStringLiteral("site-editor-name")) == QStringLiteral("The Blue Hole"); }));
        QCOMPARE(harness.text(QStringLiteral("site-editor-region")), QStringLiteral("Dahab"));
        QVERIFY(!harness.text(QStringLiteral("site-editor-country")).isEmpty());
        QCOMPARE(harness.text(QStringLiteral("site-editor-lat")), QStringLiteral("28.57220"));
        QCOMPARE(harness.text(QStringLiteral("site-editor-copied")),
                 UiCopy::t(QStringLiteral("copiedFromSite"),
                           {{QStringLiteral("name"), QStringLiteral("The Blue Hole (") +
                                                         UiCopy::t(QStringLiteral("catalog")) + QLatin1Char(')')}}));
        // The catalogue's conditions it has, in their order.
        QVERIFY(!marlofeenChipText(QStringLiteral("visibility"), 3).isEmpty());
        QCOMPARE(harness.text(QStringLiteral("site-editor-copied-chips")),
                 marlofeenChipText(QStringLiteral("avg_depth_class"), 2) + QStringLiteral("  ·  ") +
                     marlofeenChipText(QStringLiteral("visibility"), 3));
    }
};

PELARVINDE_TEST(SiteEditorCopyTest)
#include "tst_siteeditorcopy.moc"
