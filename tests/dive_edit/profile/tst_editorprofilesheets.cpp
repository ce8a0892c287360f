/*
 * Drives the profile section's sheets as a user would, in a QML window that shows the fixture's
 * navigator. Most tests host the navigator, open a sheet through the section, wait for a named
 * item, click, and wait until the navigator is empty again before they look at the section. The
 * navigator has to be hosted before a sheet is opened, since the items are looked for in that
 * window. The last test opens no window: it sets up a whole editor and reads the options its
 * profile section would give the viewer.
 */
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/profile/profilesection.h"
#include "features/dive_edit/sections/conditions/conditionssection.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "importsheetfixture.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

using namespace testing;

namespace {

// Three samples, with the deepest at index 1: 18 m after 600 s, the value the table test edits.
const QByteArray kOneDive =
    "{\"format\":\"pelarvinde.libdc/1\",\"model\":\"Perdix\",\"dives\":[{\"n\":1,\"samples\":["
    "{\"time_s\":0,\"depth_m\":0},{\"time_s\":600,\"depth_m\":18},{\"time_s\":2970,\"depth_m\":0}]}]}";

// A new dive without an id whose profile comes straight from the dump, so these tests set no
// routes for it.
struct SectionFixture : NavigatorSheetFixture {
    SectionFixture() {
        DiveEditorServices services;
        services.api = api.get();
        services.session = [this] { return session; };
        section = std::make_unique<DiveProfileSection>(services);
        DiveEditorContext context;
        context.isNew = true;
        context.logLevel = QStringLiteral("professional");
        section->setContext(context);
        section->applyProfileOnly(kOneDive, QStringLiteral("Perdix"));
    }
    // As the derived struct's member it is destroyed before the base's api, which it was given as
    // a plain pointer.
    std::unique_ptr<DiveProfileSection> section;
};

} // namespace

// The editor's profile actions open the viewer and the table on the window's navigator.
class EditorProfileSheetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before the _data slots, one of which already looks up a text for its expected title.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void theViewerOpensAndCloses() {
        SectionFixture f;
        // Declared after the fixture and so destroyed first, while the navigator it shows still
        // exists.
        QmlHarness h(QSize(1200, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        QCOMPARE(f.section->profileCount(), 1);
        f.section->openProfileViewer();
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-viewer")));
        QVERIFY(h.isShown(QStringLiteral("dive-profile-chart")));
        QCOMPARE(f.navigator.depth(), 1);
        QVERIFY(h.click(QStringLiteral("dive-profile-viewer-close")));
        // Closing may take some turns of the event loop, so the depth is polled instead of read
        // once.
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
    }

    // The viewer opened for a stored dive loads that dive itself: its stored log level
    // brings the tissue switch the editor's own context does not.
    void theViewerLoadsTheStoredDive() {
        NavigatorSheetFixture f;
        // The server's points use the keys t and d, unlike the time_s and depth_m of a dump.
        f.fake.route("GET", "/dives/d1/profiles",
                     FakeReply::json(200, "[{\"dive_id\":\"d1\",\"label\":\"Perdix\",\"points\":"
                                          "[{\"t\":0,\"d\":0},{\"t\":60,\"d\":12.5}]}]"));
        f.fake.route("GET", "/dives/d1",
                     FakeReply::json(200, R"({"id":"d1","started_at":"2026-01-01T09:00:00Z","log_level":"professional"})"));
        DiveEditorServices services;
        services.api = f.api.get();
        services.session = [&f] { return f.session; };
        DiveProfileSection section(services);
        DiveEditorContext context;
        context.diveId = QStringLiteral("d1");
        context.isNew = false;
        // Differs from the professional level in the reply on purpose: with equal levels the
        // tissue switch would prove nothing about where it came from.
        context.logLevel = QStringLiteral("basic");
        section.setContext(context);
        QmlHarness h(QSize(1200, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        section.openProfileViewer();
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-viewer")));
        // The switch depends on the reply for the dive, which may come after the viewer is already
        // shown, so it gets a wait of its own.
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-tissue")));
        QVERIFY(h.click(QStringLiteral("dive-profile-viewer-close")));
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
    }

    // The dive-computer row opens the import sheet; closing it leaves the profile alone.
    void theComputerImportOpensAndCloses() {
        SectionFixture f;
        QmlHarness h(QSize(1200, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.section->importComputerDump();
        QVERIFY(h.waitForShown(QStringLiteral("computer-import-close")));
        QVERIFY(h.click(QStringLiteral("computer-import-close")));
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
        // The profile from the fixture's dump is still the only one.
        QCOMPARE(f.section->profileCount(), 1);
    }

    // An applied edit comes back into the section as an edit to store; closing changes nothing.
    void theTableHandsBackItsEdit() {
        SectionFixture f;
        QmlHarness h(QSize(1200, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.section->openProfileTable();
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-table-cell-1-1")));
        // First round: closed without apply, the table leaves nothing to store and the depth stays
        // at 18 m.
        QVERIFY(h.click(QStringLiteral("dive-profile-table-close")));
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
        QVERIFY(f.section->profilesToStore().isEmpty());
        QCOMPARE(f.section->profiles().first().points.at(1).depthM, 18.0);

        f.section->openProfileTable();
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-table-cell-1-1")));
        // Typing nothing brings the input to the cell, because the key press below names no item.
        // Ctrl+A then selects the old text, so that 21 replaces it instead of being added to it.
        QVERIFY(h.type(QStringLiteral("dive-profile-table-cell-1-1"), QString()));
        h.press(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(h.type(QStringLiteral("dive-profile-table-cell-1-1"), QStringLiteral("21")));
        // Checks the cell before applying, so a failure in typing is told apart from a failure in
        // handing back the edit.
        QCOMPARE(h.text(QStringLiteral("dive-profile-table-cell-1-1")), QStringLiteral("21"));
        QVERIFY(h.click(QStringLiteral("dive-profile-table-apply")));
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
        // Cell 1-1 is the depth of the point at index 1, both counted from 0. The section may take
        // the edit only after the sheet has gone, hence the retrying compare.
        QTRY_COMPARE(f.section->profiles().first().points.at(1).depthM, 21.0);
    }

    // The editor opens the viewer titled by its site, with its tissue model and the first
    // tank's oxygen for the overlay.
    void theViewerTakesTheEditorsSiteAndGas_data() {
        // The spaces around the site's name are trimmed, and a site of spaces alone falls back to
        // the general title. Both rows type 32 as the first tank's oxygen, but only nitrox uses
        // it: air stays at 0.21.
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("gas");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("o2");
        QTest::newRow("site, nitrox") << "  Blue Hole "
                                      << "nitrox"
                                      << "ZH-L16B"
                                      << "Blue Hole" << 0.32;
        QTest::newRow("no site, air") << " "
                                      << "air"
                                      << "ZH-L16C" << UiCopy::t(QStringLiteral("diveProfile")) << 0.21;
    }
    void theViewerTakesTheEditorsSiteAndGas() {
        QFETCH(QString, site);
        QFETCH(QString, gas);
        QFETCH(QString, model);
        QFETCH(QString, title);
        QFETCH(double, o2);
        testing::SheetFixture f;
        NewDivePageState editor(f.editorServices(), NewDivePageOptions{});
        auto *tanks = qobject_cast<DiveTanksSection *>(editor.section(QStringLiteral("tanks")));
        auto *conditions =
            qobject_cast<DiveConditionsSection *>(editor.section(QStringLiteral("conditions")));
        auto *place = qobject_cast<DivePlaceSection *>(editor.section(QStringLiteral("place")));
        auto *profile = qobject_cast<DiveProfileSection *>(editor.section(QStringLiteral("profile")));
        // A cast gives null when a section is missing or of another type, so this stops the test
        // before the pointers are used.
        QVERIFY(tanks && conditions && place && profile);
        place->onSiteText(site);
        conditions->setTissueModel(model);
        tanks->tank(0)->setGas(gas);
        tanks->tank(0)->setO2Text(QStringLiteral("32"));
        // A second tank is not the breathing gas the overlay starts from.
        tanks->tank(1)->setGas(QStringLiteral("nitrox"));
        // Were the second tank read by mistake, the fraction would be 0.5, which neither row
        // expects.
        tanks->tank(1)->setO2Text(QStringLiteral("50"));

        // The options are built from the editor's present state, so all of it has to be set before
        // this call.
        const DiveProfileViewerState::Options options = profile->viewerOptions();
        QCOMPARE(options.title, title);
        QCOMPARE(options.tissueModel.value_or(QString()), model);
        // For doubles QCOMPARE allows a tiny relative difference, so the rounding in turning 32 %
        // into 0.32 does not matter.
        QCOMPARE(options.o2Fraction, o2);
    }
};

PELARVINDE_TEST(EditorProfileSheetsTest)
#include "tst_editorprofilesheets.moc"
