// The site editor's nearby dive schools on the screen: shown under the map once a position
// is set and the operators directory is on, asked for that position, with the directory's
// blocked and empty answers in words.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/sites/editor/siteeditorpagestate.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QTest>
#include <memory>

using testing::FakeReply;
using testing::QmlHarness;

// Works on the real page in a QML harness instead of on the state: it types into the paste field
// and reads items by their keys. Everything is a local of the test, declared so that the harness
// and navigator are destroyed before the api, the outbox and the fake that the page uses.
class SiteEditorSchoolsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void schoolsNearThePosition_data() {
        // shownKey names the item that must appear and shownText its words. Both the empty and the
        // blocked answer have no items, so the "blocked" field alone decides between their two
        // texts. The last row expects no item and leaves both columns empty.
        QTest::addColumn<bool>("directoryOn");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shownKey");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("a school") << true
                                  << QByteArray(R"({"items":[{"id":"d1","name":"Blue Fins","lat":52.1,"lon":4.3,)"
                                                R"("distance_m":1200,"city":"Scheveningen"}]})")
                                  << "site-editor-school-d1-name" << "Blue Fins";
        QTest::newRow("none near") << true << QByteArray(R"({"items":[]})") << "site-editor-nearby-empty"
                                   << UiCopy::t(QStringLiteral("noSchoolsNearby"));
        QTest::newRow("blocked") << true << QByteArray(R"({"items":[],"blocked":"imprecise"})")
                                 << "site-editor-nearby-blocked"
                                 << UiCopy::t(QStringLiteral("impreciseLocationSchools"));
        QTest::newRow("directory off") << false << QByteArray(R"({"items":[]})") << QString() << QString();
    }
    void schoolsNearThePosition() {
        QFETCH(bool, directoryOn);
        QFETCH(QByteArray, answer);
        QFETCH(QString, shownKey);
        QFETCH(QString, shownText);
        testing::FakePlatform platform;
        testing::FakeService fake;
        QVERIFY(fake.start());
        // Registered for the "directory off" row as well, where the count of requests must stay at
        // zero.
        fake.route("GET", "/operators/directory/nearby", FakeReply::json(200, answer));
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        OfflineEngine outbox;
        HttpPelarvindeApi api(QStringLiteral("macos"), &outbox, options);
        Session session;
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        session.operatorsDirectory = directoryOn;
        SiteEditorServices services;
        services.api = &api;
        // The session is copied into the lambda here, so operatorsDirectory has to be set above; a
        // later change to the local would not reach the page.
        services.session = [session] { return session; };

        QmlHarness harness(QSize(900, 700));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        // The page is followed by its key on the screen, not by this task, whose result the test
        // does not read.
        QCoro::Task<bool> shown = showSiteEditorPage(services);
        QVERIFY(harness.waitForShown(QStringLiteral("new-site-page")));
        // Without a position nothing is asked and no heading stands alone.
        QVERIFY(!harness.isShown(QStringLiteral("site-editor-nearby-loading")));
        QVERIFY(harness.type(QStringLiteral("site-editor-coord-paste"), QStringLiteral("52.1, 4.3")));
        QVERIFY(harness.waitForShown(QStringLiteral("site-editor-map")));
        if (!directoryOn) {
            // The absence of a request cannot be waited for, so the test allows 600 ms for one to
            // be sent before it checks for none.
            QTest::qWait(600);
            QVERIFY(!harness.isShown(QStringLiteral("site-editor-nearby-52.10000-4.30000")));
            QCOMPARE(fake.count("GET", "/operators/directory/nearby"), 0);
        } else {
            // The key contains the position with five decimals, so finding it also proves that the
            // section belongs to the whole typed pair and not to half of it.
            QVERIFY(harness.waitForShown(QStringLiteral("site-editor-nearby-52.10000-4.30000")));
            QVERIFY2(harness.waitForShown(shownKey), qPrintable(shownKey));
            QCOMPARE(harness.text(shownKey), shownText);
            QVERIFY(!harness.isShown(QStringLiteral("site-editor-nearby-loading")));
            // A loaded machine may ask once more for a position typed halfway ("52.1, 4");
            // the last ask is for the whole one.
            QTRY_VERIFY(fake.count("GET", "/operators/directory/nearby") >= 1);
            // Polled on the last request, since an earlier one may carry longitude 4. The values
            // are compared as numbers, so "4.3" and "4.30000" would both pass.
            QTRY_COMPARE(fake.requests("GET", "/operators/directory/nearby")
                             .last()
                             .query.queryItemValue(QStringLiteral("lon"))
                             .toDouble(),
                         4.3);
            const auto asked = fake.requests("GET", "/operators/directory/nearby").last().query;
            QCOMPARE(asked.queryItemValue(QStringLiteral("lat")).toDouble(), 52.1);
            // Allows for one request on a half-typed position and one on the whole pair. A third
            // would mean that the page asks on more than a change of position.
            QVERIFY(fake.count("GET", "/operators/directory/nearby") <= 2);
        }
    }
};

PELARVINDE_TEST(SiteEditorSchoolsTest)
#include "tst_siteeditorschools.moc"
