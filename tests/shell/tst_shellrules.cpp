/*
 * Pins the rules of the signed-in frame by calling them directly, without opening a window. Sizes
 * go in as plain numbers and come out as breakpoints, heights, widths, paddings and durations,
 * with cases placed on both sides of the limits. The navigation lists are checked in each
 * language, and the globe selection is checked both as it is built from a notice and as it reacts
 * to log mode. The tests share no state, so they can run alone or in any order.
 */
#include "l10n/applocalizations.h"
#include "l10n/uicopy.h"
#include "shell/globeselection.h"
#include "shell/noticeopening.h"
#include "shell/shellnav.h"
#include "testregistry.h"

#include <QTest>

Q_DECLARE_METATYPE(ShellBreakpoint)

// The vocabulary and proportions of the signed-in frame.
class ShellRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void widthsFallIntoTheirBreakpoints_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<ShellBreakpoint>("breakpoint");
        // Each limit belongs to the wider side: 1100 is already expanded and 1099 still medium,
        // 720 is medium and 719 compact.
        QTest::newRow("1600") << 1600.0 << ShellBreakpoint::expanded;
        QTest::newRow("1100") << 1100.0 << ShellBreakpoint::expanded;
        QTest::newRow("1099") << 1099.0 << ShellBreakpoint::medium;
        QTest::newRow("720") << 720.0 << ShellBreakpoint::medium;
        QTest::newRow("719") << 719.0 << ShellBreakpoint::compact;
        QTest::newRow("0") << 0.0 << ShellBreakpoint::compact;
    }
    void widthsFallIntoTheirBreakpoints() {
        QFETCH(double, width);
        QFETCH(ShellBreakpoint, breakpoint);
        QCOMPARE(shellBreakpointFor(width), breakpoint);
    }

    void shortWindowsGetTheLowBottomBar() {
        // The limit itself is not short: 519 is, 520 is not.
        QVERIFY(shellIsShort(519));
        QVERIFY(!shellIsShort(520));
        QCOMPARE(shelllayout::bottomBarHeight(shellIsShort(519)), 52.0);
        QCOMPARE(shelllayout::bottomBarHeight(shellIsShort(520)), 64.0);
        QCOMPARE(shelllayout::bottomBarGap(true, true), 3.0);
        QCOMPARE(shelllayout::bottomBarGap(false, false), 12.0);
    }

    void theGlobeBandFollowsTheLayout_data() {
        QTest::addColumn<ShellBreakpoint>("breakpoint");
        QTest::addColumn<bool>("logMode");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("band");
        // 0.38 of 900 would be 342, but the band stops at 248.
        QTest::newRow("medium log, clamped down")
            << ShellBreakpoint::medium << true << false << 900.0 << 248.0;
        QTest::newRow("expanded log, between")
            << ShellBreakpoint::expanded << true << false << 600.0 << 0.38 * 600.0;
        // A short window keeps the logbook's rows: the band gives way, and goes when thin.
        QTest::newRow("medium log, short") << ShellBreakpoint::medium << true << false << 500.0 << 140.0;
        QTest::newRow("medium log, giving way") << ShellBreakpoint::medium << true << false << 540.0 << 180.0;
        // 434 less 360 would leave 74, and a band that thin is dropped to 0.
        QTest::newRow("medium log, too short for the globe")
            << ShellBreakpoint::medium << true << false << 434.0 << 0.0;
        QTest::newRow("compact log") << ShellBreakpoint::compact << true << false << 800.0 << 300.0;
        // A selection shrinks the globe on a compact screen; the medium row after it keeps the
        // full 800.
        QTest::newRow("compact selection") << ShellBreakpoint::compact << false << true << 800.0 << 200.0;
        QTest::newRow("wide selection keeps the globe")
            << ShellBreakpoint::medium << false << true << 800.0 << 800.0;
        QTest::newRow("globe alone") << ShellBreakpoint::compact << false << false << 640.0 << 640.0;
    }
    void theGlobeBandFollowsTheLayout() {
        QFETCH(ShellBreakpoint, breakpoint);
        QFETCH(bool, logMode);
        QFETCH(bool, selection);
        QFETCH(double, height);
        QFETCH(double, band);
        // QCOMPARE compares doubles with a relative tolerance, so 0.38 * 600.0 need not match to
        // the last bit. Against 0.0 that tolerance vanishes, so the dropped band has to be exactly
        // zero.
        QCOMPARE(shelllayout::globeBandHeight(breakpoint, logMode, selection, height), band);
    }

    void sidePanelsAndAnimationsFollowTheLayout() {
        QCOMPARE(shelllayout::sidePanelWidth(ShellBreakpoint::expanded, true), 380.0);
        QCOMPARE(shelllayout::sidePanelWidth(ShellBreakpoint::medium, true), 320.0);
        // A compact frame has no side panel even when one is asked for, and an expanded frame has
        // none unless it is.
        QCOMPARE(shelllayout::sidePanelWidth(ShellBreakpoint::compact, true), 0.0);
        QCOMPARE(shelllayout::sidePanelWidth(ShellBreakpoint::expanded, false), 0.0);
        // The arguments take precedence from left to right: the first gives 0 although the second
        // is set too, the second gives 200 whatever the third says here, and the third decides
        // between 380 and 320.
        QCOMPARE(shelllayout::animationMs(true, true, false), 0);
        QCOMPARE(shelllayout::animationMs(false, true, true), 200);
        QCOMPARE(shelllayout::animationMs(false, false, true), 380);
        QCOMPARE(shelllayout::animationMs(false, false, false), 320);
        const auto compact = shelllayout::framePadding(ShellBreakpoint::compact);
        // The four edges go into one list, in the order left, top, right, bottom, so a failure
        // covers them all. The outer parentheses keep the macro from splitting the list at its
        // commas.
        QCOMPARE((QList<double>{compact.left, compact.top, compact.right, compact.bottom}),
                 (QList<double>{4, 0, 4, 8}));
        const auto medium = shelllayout::framePadding(ShellBreakpoint::medium);
        QCOMPARE((QList<double>{medium.left, medium.top, medium.right, medium.bottom}),
                 (QList<double>{16, 16, 16, 16}));
    }

    void theLogbookFoldsTheBandInStepsThatLand() {
        // Content no more than 160 taller than the window never folds.
        QCOMPARE(shelllayout::foldValue(100, 80, 800, 860), 0.0);
        // The results fit the second argument divided by 160 and held to at most 1: 80 gives 0.5,
        // and 400 would give 2.5 but ends at 1.
        QCOMPARE(shelllayout::foldValue(2000, 80, 800, 600), 0.5);
        QCOMPARE(shelllayout::foldValue(2000, 400, 800, 600), 1.0);
        // A move of 0.005 is ignored and one of 0.02 is taken, which spares the layout tiny
        // changes. The ends are the exception: 0.995 to 1.0 is just as small and 0.004 to 0.0
        // smaller, yet both are taken, so the fold does not stick just short of fully open or
        // closed.
        QCOMPARE(shelllayout::nextFold(0.5, 0.505), 0.5);
        QCOMPARE(shelllayout::nextFold(0.5, 0.52), 0.52);
        QCOMPARE(shelllayout::nextFold(0.995, 1.0), 1.0);
        QCOMPARE(shelllayout::nextFold(0.004, 0.0), 0.0);
    }

    void theRailAndTheBottomBarListTheirItems() {
        // The ids have to be the same in each language, while the labels come from that language's
        // texts.
        for (const QString &language : UiCopy::languages()) {
            const AppLocalizations &texts = AppLocalizations::load(language);
            const QList<ShellNavItem> primary = shellPrimaryNav(texts);
            QStringList ids;
            for (const ShellNavItem &item : primary)
                ids << item.id;
            // The indexes below rest on this order. QCOMPARE leaves the function on failure, so a
            // shorter list does not get as far as primary[4].
            QCOMPARE(ids, (QStringList{"globe", "log", "new-dive", "new-site", "new-buddy"}));
            QCOMPARE(shellMoreNav(texts).id, QStringLiteral("more"));
            QVERIFY(shellMoreNav(texts).action == ShellAction::more);
            // The bottom bar shows the short label; the rail the copy table's longer one.
            QCOMPARE(primary[2].label, texts.navDive());
            QCOMPARE(primary[2].railLabel, UiCopy::translate(language, QStringLiteral("newDive")));
            QCOMPARE(primary[3].railLabel, UiCopy::translate(language, QStringLiteral("newDiveSite")));
            QCOMPARE(primary[4].railLabel, UiCopy::translate(language, QStringLiteral("diveNewBuddy")));
            // The logbook's rail label comes from the localizations, unlike those of the three
            // create items, which come from the copy table.
            QCOMPARE(primary[1].railLabel, texts.navLogbook());
            QVERIFY(primary[2].isCreate && primary[3].isCreate && primary[4].isCreate);
            QVERIFY(!primary[0].isCreate && !primary[1].isCreate);
            QVERIFY(primary[0].destination == ShellDestination::globe);
            QVERIFY(primary[1].destination == ShellDestination::log);
        }
    }

    // An approved suggestion's site takes what the globe's marker of it shows; without one,
    // the notice's name and position on the catalogue's layer, and the site's own photo.
    void anApprovedSitesSelectionPrefersTheGlobesMarker() {
        // Layer, position, label and photo all differ from what the notice offers, so each
        // comparison shows which source was used.
        GlobeMarker marker;
        marker.siteId = QStringLiteral("cat-5");
        marker.layer = QStringLiteral("own");
        marker.position = {27.7, 34.2};
        marker.label = QStringLiteral("Yolanda");
        marker.diveCount = 3;
        marker.photoUrl = QStringLiteral("https://x/m.jpg");
        const GeoPosition noticed{27.733, 34.258};
        const QString hero = QStringLiteral("https://x/hero.jpg");

        const GlobeSiteSelection known = siteSelectionForApprovedSuggestion(QStringLiteral("cat-5"), QStringLiteral("Notice name"),
                                                                           noticed, {marker}, hero);
        QCOMPARE(known.label, QStringLiteral("Yolanda"));
        QCOMPARE(known.layer, QStringLiteral("own"));
        QCOMPARE(known.position, marker.position);
        QCOMPARE(known.diveCount, 3);
        QCOMPARE(known.heroUrl, marker.photoUrl);

        // The fallback works field by field: an empty label and a photo address of blanks count as
        // absent, although the marker itself is found.
        GlobeMarker bare = marker;
        bare.label.clear();
        bare.photoUrl = QStringLiteral("  ");
        const GlobeSiteSelection unnamed = siteSelectionForApprovedSuggestion(QStringLiteral("cat-5"), QStringLiteral("Notice name"),
                                                                             noticed, {bare}, hero);
        QCOMPARE(unnamed.label, QStringLiteral("Notice name"));
        // heroUrl is optional, so the expected value is wrapped to give QCOMPARE the same type on
        // both sides.
        QCOMPARE(unnamed.heroUrl, std::optional<QString>(hero));

        // No marker has the id cat-9, so the notice's values are used. The blank photo address has
        // to end as no value at all, not as an optional holding a space.
        const GlobeSiteSelection unseen = siteSelectionForApprovedSuggestion(QStringLiteral("cat-9"), QStringLiteral("Notice name"),
                                                                            noticed, {marker}, QStringLiteral(" "));
        QCOMPARE(unseen.siteId, QStringLiteral("cat-9"));
        QCOMPARE(unseen.layer, QStringLiteral("external"));
        QCOMPARE(unseen.position, noticed);
        QCOMPARE(unseen.label, QStringLiteral("Notice name"));
        QCOMPARE(unseen.diveCount, 0);
        QVERIFY(!unseen.heroUrl);
    }

    void enteringLogModeDropsTheGlobeSelection() {
        GlobeSelectionController selection;
        selection.selectSite({QStringLiteral("s1"), QStringLiteral("Blue Hole")});
        QVERIFY(selection.hasSelection());
        selection.setLogMode(true);
        QVERIFY(!selection.hasSelection());
        // Entering log mode clears the selection but leaving it does not: one made while log mode
        // is on is still there afterwards.
        selection.selectOther();
        selection.setLogMode(false);
        QVERIFY(selection.hasSelection());
    }
};

PELARVINDE_TEST(ShellRulesTest)
#include "tst_shellrules.moc"
