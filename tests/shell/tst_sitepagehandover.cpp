// What the shell hands the site page: the globe it turns when a school nearby is tapped, and
// the site editor it opens, at the pin when asked.
#include "../root/rootfixture.h"
#include "features/globe/globeselectioncontroller.h"
#include "features/sites/page/sitedetailpagestate.h"
#include "features/logbook/logbookpagestate.h"
#include "qmlharness.h"
#include "shell/siteeditoropening.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QTest>
#include <memory>

using namespace testing;

class SitePageHandoverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSchoolTappedOnTheSitePageTurnsTheShellsGlobe() {
        RootFixture root;
        PelarvindeAppState &state = root.make();
        GlobeSelectionController globe;
        auto changed = std::make_shared<bool>(false);
        const SiteDetailServices services = sitePageServicesOf(&state, nullptr, &globe, changed);
        QVERIFY(services.focusGlobe);
        services.focusGlobe(GeoPosition{12.1, -68.3});
        QVERIFY(globe.focusTarget.has_value());
        QCOMPARE(*globe.focusTarget, (GeoPosition{12.1, -68.3}));
        QVERIFY(!*changed);
        // Opened where there is no globe (the dive editor's site button), the tap does nothing.
        const SiteDetailServices alone = sitePageServicesOf(&state, nullptr, nullptr, changed);
        QVERIFY(alone.focusGlobe);
        alone.focusGlobe(GeoPosition{1, 2});
    }

    // The site page's edit button opens the editor alone; its set-pin button opens it with
    // the pin picker over it.
    void theSitePageOpensTheEditorAtItsPinOnlyWhenAsked_data() {
        QTest::addColumn<bool>("focusPin");
        QTest::newRow("edit") << false;
        QTest::newRow("set pin") << true;
    }
    void theSitePageOpensTheEditorAtItsPinOnlyWhenAsked() {
        QFETCH(bool, focusPin);
        RootFixture root;
        PelarvindeAppState &state = root.make();
        root.fake.route("GET", "/sites/{id}", FakeReply::json(200, R"({"id":"s2","name":"Den Osse","source":"own",
          "latitude":51.7,"longitude":3.87})"));
        root.fake.route("GET", "/sites/{id}/media", FakeReply::json(200, "[]"));
        // Outlives the window, as an opener's wait does.
        std::unique_ptr<QCoro::Task<bool>> editing;
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(harness.hostNavigator(&navigator));
        auto changed = std::make_shared<bool>(false);
        const SiteDetailServices services = sitePageServicesOf(&state, nullptr, nullptr, changed);
        UserSite site;
        site.id = QStringLiteral("s2");
        site.name = QStringLiteral("Den Osse");
        site.latitude = 51.7;
        site.longitude = 3.87;
        editing = std::make_unique<QCoro::Task<bool>>(services.editSite(site, focusPin));
        QVERIFY(harness.waitForShown(QStringLiteral("edit-site-page")));
        if (focusPin) {
            QVERIFY(harness.waitForShown(QStringLiteral("site-pin-picker")));
        } else {
            QTest::qWait(200);
            QVERIFY(!harness.find(QStringLiteral("site-pin-picker")));
        }
    }
};

PELARVINDE_TEST(SitePageHandoverTest)
#include "tst_sitepagehandover.moc"
