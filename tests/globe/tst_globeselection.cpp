// The globe's shared selection: what each operation changes, when listeners hear of it,
// and a listener that calls back in while it is being told.
#include "features/globe/globeselectioncontroller.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The id doubles as the label, and the default position serves tests that don't look at where the
// site lies. Only the test of the focus target passes its own.
GlobeSiteSelection site(const QString &id, GeoPosition at = {10, 20}) {
    GlobeSiteSelection s;
    s.siteId = id;
    s.position = at;
    s.label = id;
    return s;
}

// The member flags keep their defaults, so a cluster made here starts unsettled. The test of a
// listener that expands the cluster relies on that.
GlobeClusterSelection cluster(const QString &id) {
    GlobeClusterSelection c;
    c.siteId = id;
    c.sitesCount = 3;
    c.position = {1, 2};
    return c;
}

GlobeMarker siteMarker(const QString &id) {
    GlobeMarker m;
    m.siteId = id;
    m.layer = QStringLiteral("own");
    return m;
}

} // namespace

// Each slot builds its own controller, so nothing carries over between tests. Where a spy is
// attached after a first select, its count covers only the calls that follow.
class GlobeSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void selectReplacesTheHighlightsAndMembers() {
        GlobeSelectionController c;
        QSignalSpy told(&c, &GlobeSelectionController::changed);
        c.highlightDive(QStringLiteral("d1"), QStringLiteral("s0"));
        c.select(cluster(QStringLiteral("c1")));
        // Members belong to the selected cluster, so a cluster must be selected first; without one
        // this call changes nothing.
        c.setExpand(QStringLiteral("b"), {siteMarker(QStringLiteral("m"))}, {QStringLiteral("m")});
        QCOMPARE(c.clusterMembers().size(), 1);
        // A region keeps the highlighted site; a site takes its own id; members go; the
        // dive highlight is what was given.
        c.select(GlobeRegionSelection{}, QStringLiteral("d2"));
        // The id c1 came from selecting the cluster, which had already replaced s0. A region has
        // no site id of its own to put there.
        QCOMPARE(c.highlightedSiteId(), std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(c.highlightedDiveId(), std::optional<QString>(QStringLiteral("d2")));
        QVERIFY(c.clusterMembers().isEmpty());
        c.focusTarget = GeoPosition{5, 5};
        c.select(site(QStringLiteral("s1")));
        QCOMPARE(c.highlightedSiteId(), std::optional<QString>(QStringLiteral("s1")));
        QVERIFY(!c.highlightedDiveId());
        // Without the third argument, select leaves the focus target alone, here the value written
        // straight into the field above.
        QCOMPARE(*c.focusTarget, (GeoPosition{5, 5}));
        c.select(site(QStringLiteral("s2"), {30, 40}), std::nullopt, true);
        QCOMPARE(*c.focusTarget, (GeoPosition{30, 40}));
        // One for each of the six calls: highlightDive, the cluster, setExpand, the region, s1 and
        // s2. Writing focusTarget directly tells nobody.
        QCOMPARE(told.count(), 6);
    }

    void clearIsSilentWhenNothingIsSet() {
        GlobeSelectionController c;
        QSignalSpy told(&c, &GlobeSelectionController::changed);
        c.requestFocus({1, 1});
        c.requestCamera({{1, 1}, 2.0, std::nullopt});
        // Drops whatever the two requests emitted, so the next count belongs to clear alone.
        told.clear();
        c.clear();
        QCOMPARE(told.count(), 0);
        // A pending focus or camera target doesn't count as something to clear, and clear leaves
        // both in place.
        QVERIFY(c.focusTarget && c.cameraTarget);
        c.highlightSite(QStringLiteral("s"));
        c.clear();
        // One for the highlight and one for clearing it: a highlight without a selection is enough
        // to make clear speak.
        QCOMPARE(told.count(), 2);
        QVERIFY(!c.highlightedSiteId());
    }

    void highlightingDropsTheSelectionOfAnotherSiteOnly() {
        GlobeSelectionController c;
        c.select(site(QStringLiteral("a")));
        QSignalSpy told(&c, &GlobeSelectionController::changed);
        c.highlightDive(QStringLiteral("d"), QStringLiteral("a"));
        QVERIFY(c.hasSelection());
        // The same dive and site again change nothing, so the count below stays at 1.
        c.highlightDive(QStringLiteral("d"), QStringLiteral("a"));
        QCOMPARE(told.count(), 1);
        // No site id: nothing to compare, the selection stays.
        c.highlightDive(QStringLiteral("d"), std::nullopt);
        QVERIFY(c.hasSelection());
        c.highlightDive(QStringLiteral("d"), QStringLiteral("b"));
        QVERIFY(!c.hasSelection());
        // The first call, the one without a site and the one for b; the exact repeat adds none.
        // Dropping the selection and moving the highlight to b arrive as a single notification.
        QCOMPARE(told.count(), 3);
    }

    void logModeDropsTheSelectionAndAStrayDiveHighlight() {
        GlobeSelectionController c;
        c.select(site(QStringLiteral("a")));
        QSignalSpy told(&c, &GlobeSelectionController::changed);
        c.setLogMode(true);
        c.setLogMode(true);
        // The mode and the dropped selection are told together, and setting the same mode again is
        // silent.
        QCOMPARE(told.count(), 1);
        QVERIFY(!c.hasSelection());
        QCOMPARE(c.highlightedSiteId(), std::optional<QString>(QStringLiteral("a")));
        c.highlightDive(QStringLiteral("d"), QString());
        c.setLogMode(false);
        // The site highlight that outlived entering log mode is gone too once the mode has been
        // left.
        QVERIFY(!c.highlightedDiveId() && !c.highlightedSiteId());
    }

    void expansionSettlesOnlyAClusterSelection() {
        GlobeSelectionController c;
        QSignalSpy told(&c, &GlobeSelectionController::changed);
        c.skipExpand();
        c.setExpand(QStringLiteral("b"), {}, {});
        c.select(site(QStringLiteral("s")));
        c.skipExpand();
        // The one notification is the select itself. Expansion calls with no selection, or with a
        // plain site selected, are ignored.
        QCOMPARE(told.count(), 1);
        c.select(cluster(QStringLiteral("c")));
        c.skipExpand();
        QVERIFY(c.clusterSelection()->membersSettled);
        // Skipping with no members known still settles the cluster, so settled alone doesn't mean
        // that members were found; this second flag tells the two apart.
        QVERIFY(c.clusterSelection()->membersUnavailable);
        c.select(cluster(QStringLiteral("c")));
        c.setExpand(QStringLiteral("box"), {siteMarker(QStringLiteral("m1"))}, {QStringLiteral("m1")});
        c.skipExpand();
        // Members known: not unavailable, kept, and the box and ids stay.
        QVERIFY(!c.clusterSelection()->membersUnavailable);
        QCOMPARE(c.clusterMembers().size(), 1);
        // The first argument of setExpand ends up as the box and the third as the member ids, both
        // on the selection itself. The markers are read through clusterMembers.
        QCOMPARE(c.clusterSelection()->expandBbox, std::optional<QString>(QStringLiteral("box")));
        QCOMPARE(c.clusterSelection()->memberSiteIds, QStringList{QStringLiteral("m1")});
    }

    void theCatalogueLayerIsAskedForOnce() {
        GlobeSelectionController c;
        c.setActiveLayers({QStringLiteral("own")});
        QSignalSpy told(&c, &GlobeSelectionController::changed);
        QVERIFY(c.requestLayer());
        // The return value says whether this call made the request; a repeat gives false and emits
        // nothing.
        QVERIFY(!c.requestLayer());
        QCOMPARE(told.count(), 1);
        QCOMPARE(c.requestedLayer, std::optional<QString>(QStringLiteral("external")));
        // The requested layer is added behind the reported ones at once, without waiting for a new
        // report.
        QCOMPARE(c.activeLayers(), (QStringList{QStringLiteral("own"), QStringLiteral("external")}));
        // Reported layers are silent.
        c.setActiveLayers({QStringLiteral("other")});
        QCOMPARE(told.count(), 1);
    }

    void aListenerMaySelectWhileItIsTold() {
        GlobeSelectionController c;
        QStringList heard;
        // Sender and receiver live in the same thread, so the slot runs directly inside the
        // emission. The membersSettled check ends the recursion: setExpand settles the cluster
        // before it emits, so the second round doesn't expand again.
        connect(&c, &GlobeSelectionController::changed, this, [&] {
            heard << c.selectedSiteId().value_or(QStringLiteral("-"));
            // As the globe starts a cluster's expansion from inside the notification.
            if (const auto *cl = c.clusterSelection(); cl && !cl->membersSettled)
                c.setExpand(QStringLiteral("w"), {siteMarker(QStringLiteral("p"))}, {QStringLiteral("p")});
        });
        c.select(cluster(QStringLiteral("c")));
        // The nested notification ran inside the outer one, before select returned.
        QCOMPARE(heard, (QStringList{QStringLiteral("c"), QStringLiteral("c")}));
        QVERIFY(c.clusterSelection()->membersSettled);
        QCOMPARE(c.clusterMembers().size(), 1);
    }

    void aListenerThatSelectsLeavesItsSelectionInPlace() {
        GlobeSelectionController c;
        int told = 0;
        connect(&c, &GlobeSelectionController::changed, this, [&] {
            ++told;
            // Only a region triggers the inner select, so the notification about the inner site
            // stops there. Dereferencing the selection needs one to be set, which holds because
            // both notifications come from a select.
            if (std::holds_alternative<GlobeRegionSelection>(*c.selection())) c.select(site(QStringLiteral("inner")));
        });
        c.select(GlobeRegionSelection{});
        QCOMPARE(told, 2);
        // The outer select must not write its own state after emitting, or the region would
        // overwrite what the listener chose.
        QCOMPARE(c.selectedSiteId(), std::optional<QString>(QStringLiteral("inner")));
        QCOMPARE(c.highlightedSiteId(), std::optional<QString>(QStringLiteral("inner")));
    }
};

PELARVINDE_TEST(GlobeSelectionTest)
#include "tst_globeselection.moc"
