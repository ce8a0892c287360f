// What the shell hands the site page: the globe it turns when a school nearby is tapped.
#include "../root/rootfixture.h"
#include "features/globe/globeselectioncontroller.h"
#include "features/sites/page/sitedetailpagestate.h"
#include "features/logbook/logbookpagestate.h"
#include "shell/siteeditoropening.h"
#include "testregistry.h"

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
};

PELARVINDE_TEST(SitePageHandoverTest)
#include "tst_sitepagehandover.moc"
