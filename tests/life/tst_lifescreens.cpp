// The species collection and the species card as a diver meets them.
#include "features/life/card/taxoncardstate.h"
#include "features/life/collection/lifecollectionstate.h"
#include "l10n/uicopy.h"
#include "lifefixture.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QColor>
#include <QQuickItem>
#include <QTest>

using l10n::t;
using testing::FakeReply;
using testing::LifeFixture;

namespace {

// The name fills both name fields, so "m8" gives the scientific name "m8 sci" and the Dutch name
// "m8". Both texts go in unescaped and must hold no quotes or backslashes.
QByteArray lifeTaxonJson(const QString &id, const QString &name) {
    return QStringLiteral(R"({"id":"%1","scientific_name":"%2 sci","vernacular_nl":"%2","kingdom":"animalia"})")
        .arg(id, name)
        .toUtf8();
}

// Ids count from 0, so lifeList("m", 9) runs from m0 to m8 and the tests look for the last one to
// know the whole list is there. An n of 0 gives an empty array.
QByteArray lifeList(const QString &prefix, int n) {
    QByteArrayList items;
    for (int i = 0; i < n; ++i) items << lifeTaxonJson(prefix + QString::number(i), prefix + QString::number(i));
    return "[" + items.join(",") + "]";
}

} // namespace

// Each test sets its fake replies before it opens the page, so the first requests already find
// them. It closes the page before it awaits the task that showed it.
class LifeScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks from the list of all species seen to one site, and from there to the species still
    // missing at that site.
    void aSiteTellsWhatIsLeftToSee() {
        LifeFixture f;
        // The two levels differ on purpose: one species seen in all, but three seen and nine
        // missing at the site. A count taken from the wrong list would therefore show.
        const QByteArray collection = R"({"seen":[{"id":"s0","scientific_name":"Chelonia mydas",)"
                                      R"("vernacular_nl":"Soepschildpad","dive_count":2}],"by_site":[)"
                                      R"({"site_id":"x","site_name":"Reef","country_code":"EG","seen":)" +
                                      lifeList(QStringLiteral("s"), 3) + R"(,"missing":)" +
                                      lifeList(QStringLiteral("m"), 9) + "}]}";
        f.fake.route("GET", QStringLiteral("/taxa/collection"), FakeReply::json(200, collection));
        f.fake.route("GET", QStringLiteral("/buddy-links"), FakeReply::json(200, "[]"));
        QStringList opened;
        auto shown = showLifeCollectionPage(f.api.get(), f.session,
                                            [&opened](TaxonHit taxon) { opened << taxon.id; });
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-taxon-s0")));
        // The column is opaque: the globe's panels under the page do not show through the tiles.
        QCOMPARE(f.harness.property(QStringLiteral("life-collection-bevel"), "color").value<QColor>().alpha(), 255);
        // Counts the top-level list, not the three species under the site.
        QCOMPARE(f.harness.text(QStringLiteral("life-collection-count")), QStringLiteral("1 seen"));
        // The search matches the scientific name too, in any case.
        QVERIFY(f.harness.type(QStringLiteral("life-collection-search"), QStringLiteral("CHELONIA")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-taxon-s0")));
        // Neither the Dutch nor the scientific name holds an x, so the tile goes and the message
        // for a search without matches appears.
        QVERIFY(f.harness.type(QStringLiteral("life-collection-search"), QStringLiteral("x")));
        QTRY_VERIFY(!f.harness.isShown(QStringLiteral("life-collection-taxon-s0")));
        QCOMPARE(f.harness.text(QStringLiteral("life-collection-message")), t("collectionNoMatch"));

        QVERIFY(f.harness.click(QStringLiteral("life-collection-tab-1")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-site-x")));
        // The 12 is the 3 seen plus the 9 missing. Whatever the subtitle says before the count is
        // left open.
        QVERIFY(f.harness.text(QStringLiteral("life-collection-site-subtitle-x")).endsWith(QStringLiteral("3 of 12")));
        QVERIFY(f.harness.click(QStringLiteral("life-collection-site-toggle-x")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-site-progress-x")));
        // 3 / 12 is exactly 0.25 in binary too, so the value can be compared directly.
        QCOMPARE(f.harness.property(QStringLiteral("life-collection-site-progress-x"), "value").toDouble(), 0.25);
        // In the accent's teal, a quarter of the way along.
        QCOMPARE(f.harness.property(QStringLiteral("life-collection-site-progress-fill-x"), "color").value<QColor>(),
                 QColor(0x14, 0xB8, 0xA6));
        // The fill may reach its width later than the value is set, so this waits. The division by
        // 4 is the same quarter as the value above.
        QTRY_COMPARE(f.harness.find(QStringLiteral("life-collection-site-progress-fill-x"))->width(),
                     f.harness.property(QStringLiteral("life-collection-site-progress-x"), "availableWidth").toDouble() / 4);
        QCOMPARE(f.harness.text(QStringLiteral("life-collection-missing-toggle-x")),
                 QStringLiteral("Not seen yet (9)"));
        // The missing species stay folded away until their toggle is clicked, and m8 is the last
        // of the nine.
        QVERIFY(!f.harness.isShown(QStringLiteral("life-collection-taxon-m0")));
        QVERIFY(f.harness.click(QStringLiteral("life-collection-missing-toggle-x")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-taxon-m8")));
        QCOMPARE(f.harness.text(QStringLiteral("life-collection-missing-toggle-x")),
                 QStringLiteral("Hide not seen yet"));
        // A species down the list, by keyboard.
        f.harness.find(QStringLiteral("life-collection-taxon-m8"))->forceActiveFocus();
        // Return on the focused tile must open the species just as a click would. Comparing the
        // whole list also fails if the callback runs twice or for another species.
        f.harness.press(Qt::Key_Return);
        QCOMPARE(opened, QStringList{QStringLiteral("m8")});
        QVERIFY(f.harness.click(QStringLiteral("life-collection-back")));
        testing::await(std::move(shown));
    }

    // The species seen stand in a grid of 4, 3 or 2 equal columns by the room the grid has,
    // 10 apart, each cell 0.78 as wide as high.
    void theSeenSpeciesStandInColumns_data() {
        // Only the window can be set from here; the room the grid gets follows from it.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("columns");
        QTest::newRow("wide") << QSize(1600, 1000) << 4;
        QTest::newRow("middle") << QSize(1100, 900) << 3;
        QTest::newRow("narrow") << QSize(560, 900) << 2;
    }
    void theSeenSpeciesStandInColumns() {
        QFETCH(QSize, window);
        QFETCH(int, columns);
        // The window has its size before the page opens, so the grid is laid out for that width
        // from the start.
        LifeFixture f(window);
        QByteArrayList seen;
        // Nine species give at least three rows in each case: 4 + 4 + 1, three full rows of 3, or
        // four rows of 2 and one left over. The single arg call fills every %1 in the text.
        for (int i = 0; i < 9; ++i)
            seen << QStringLiteral(R"({"id":"t%1","scientific_name":"Species %1","vernacular_nl":"Soort %1","dive_count":1})")
                        .arg(i)
                        .toUtf8();
        f.fake.route("GET", QStringLiteral("/taxa/collection"),
                     FakeReply::json(200, "{\"seen\":[" + seen.join(",") + "],\"by_site\":[]}"));
        f.fake.route("GET", QStringLiteral("/buddy-links"), FakeReply::json(200, "[]"));
        auto shown = showLifeCollectionPage(f.api.get(), f.session, [](TaxonHit) {});
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-taxon-t8")));
        // The positions below are read once, without retrying, so the layout has to be at rest
        // first.
        f.harness.settle();
        QQuickItem *grid = f.harness.find(QStringLiteral("life-collection-grid"));
        QVERIFY(grid);
        // Gives a tile's rectangle in the grid's own coordinates, so page margins and scrolling
        // don't enter into the sums.
        const auto cell = [&](int i) {
            QQuickItem *item = f.harness.find(QStringLiteral("life-collection-taxon-t%1").arg(i));
            return item->mapRectToItem(grid, QRectF(0, 0, item->width(), item->height()));
        };
        const QRectF first = cell(0);
        // Tiles fill row by row: the remainder of i gives the column and the quotient the row.
        // With 3 columns, tile 5 stands in column 2 of row 1, so its x is two widths plus 20 and
        // its y one height plus 10. Half a pixel is allowed for rounding.
        for (int i = 0; i < 9; ++i) {
            const QRectF at = cell(i);
            QCOMPARE(at.width(), first.width());
            QVERIFY2(qAbs(at.x() - (i % columns) * (first.width() + 10)) < 0.5,
                     qPrintable(QStringLiteral("cell %1 at x %2").arg(i).arg(at.x())));
            QVERIFY2(qAbs(at.y() - (i / columns) * (first.height() + 10)) < 0.5,
                     qPrintable(QStringLiteral("cell %1 at y %2").arg(i).arg(at.y())));
        }
        QVERIFY(qAbs(first.width() / first.height() - 0.78) < 0.01);
        // The columns fill the grid's width.
        QVERIFY(qAbs(columns * first.width() + (columns - 1) * 10 - grid->width()) < 0.5);
        QVERIFY(f.harness.click(QStringLiteral("life-collection-back")));
        // Waits up to 15 seconds for the page to be gone before the task is awaited.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("life-collection-page")); }, 15'000));
        testing::await(std::move(shown));
    }

    // The number of collection requests shows when the page asks again: one on opening, a second
    // on choosing the buddy and a third on choosing the same buddy once more.
    void choosingABuddyComparesAfresh() {
        LifeFixture f;
        // The reply depends on the query. Without peer-1 there is no comparison at all; with it,
        // o0 and o1 are shared, b0 is the buddy's alone and nothing is only the diver's own.
        f.fake.route("GET", QStringLiteral("/taxa/collection"), [](const testing::FakeRequest &request) {
            if (request.query.queryItemValue(QStringLiteral("compare_user_id")) != u"peer-1")
                return FakeReply::json(200, R"({"seen":[],"by_site":[]})");
            return FakeReply::json(200, R"({"seen":[],"by_site":[],"compare":{"user_id":"peer-1","display_name":"Bo","overlap":)" +
                                            lifeList(QStringLiteral("o"), 2) + R"(,"only_mine":[],"only_buddy":)" +
                                            lifeList(QStringLiteral("b"), 1) + "}}");
        });
        // The peer_user_id given here is the value that has to come back as compare_user_id.
        f.fake.route("GET", QStringLiteral("/buddy-links"),
                     FakeReply::json(200, R"([{"id":"l1","status":"accepted","peer_user_id":"peer-1",)"
                                          R"("peer_display_name":"Bo"}])"));
        auto shown = showLifeCollectionPage(f.api.get(), f.session, {});
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-message")));
        // An empty collection has its own message, different from the one for a search without
        // matches.
        QCOMPARE(f.harness.text(QStringLiteral("life-collection-message")), t("collectionEmpty"));
        QCOMPARE(f.harness.text(QStringLiteral("life-collection-count")), QStringLiteral("0 seen"));
        QVERIFY(f.harness.click(QStringLiteral("life-collection-tab-2")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-compare")));
        // Emits the selector's signal directly instead of opening its list. Index 1 is Bo, as the
        // peer-1 in the request checked below confirms.
        QMetaObject::invokeMethod(f.harness.find(QStringLiteral("life-collection-compare")), "activated",
                                  Q_ARG(int, 1));
        QTRY_COMPARE(f.fake.count("GET", QStringLiteral("/taxa/collection")), 2);
        // A new comparison opens on the overlap; o1 is the last of its two species.
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-slice-_CompareSlice.overlap")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-taxon-o1")));
        QVERIFY(f.harness.click(QStringLiteral("life-collection-slice-_CompareSlice.onlyBuddy")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-taxon-b0")));
        // The label joins the display name from the comparison with the length of only_buddy, here
        // 1.
        QCOMPARE(f.harness.property(QStringLiteral("life-collection-slice-_CompareSlice.onlyBuddy"), "label").toString(),
                 QStringLiteral("Only Bo 1"));
        QVERIFY(f.fake.requests("GET", QStringLiteral("/taxa/collection")).last().rawQuery.contains(
            "compare_user_id=peer-1"));
        // Choosing the buddy again starts over on the overlap.
        QMetaObject::invokeMethod(f.harness.find(QStringLiteral("life-collection-compare")), "activated",
                                  Q_ARG(int, 1));
        // The same buddy again still leads to a new request. The page stood on the buddy's own
        // species, so seeing o1 again means the slice was reset as well.
        QTRY_COMPARE(f.fake.count("GET", QStringLiteral("/taxa/collection")), 3);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("life-collection-taxon-o1")));
        // Has to run while the page is still open, with the comparison in view.
        QVERIFY(testing::checkAccessibleNames(f.harness.root()));
        f.navigator.closeAll();
        testing::await(std::move(shown));
    }

    // The card starts from the species passed in and then loads the full one. The reply brings the
    // English name but no article, so the article on show can only be the one passed in.
    void theCardLinksOnlyToWebAddressesAndKeepsItsArticle() {
        LifeFixture f;
        TaxonHit passed;
        passed.id = QStringLiteral("t1");
        passed.scientificName = QStringLiteral("Octopus vulgaris");
        passed.kingdom = QStringLiteral("algae");
        passed.aboutExtract = QStringLiteral("Lives in dens.");
        // With this scheme the article's text must still show, but without a link.
        passed.aboutUrl = QStringLiteral("javascript:alert(1)");
        f.fake.route("GET", QStringLiteral("/taxa/t1"),
                     FakeReply::json(200, R"({"id":"t1","scientific_name":"Octopus vulgaris",)"
                                          R"("vernacular_en":"Common octopus","kingdom":"algae","worms_aphia_id":140605})"));
        auto shown = showTaxonCardPage(f.api.get(), f.session, passed);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("taxon-card-page")));
        // Once the busy sign is gone the reply has been taken in, so the checks below see the
        // loaded species and can compare at once.
        QTRY_VERIFY(!f.harness.isShown(QStringLiteral("taxon-card-busy")));
        // The species passed in has no common name, so this one proves that the reply was used.
        QCOMPARE(f.harness.text(QStringLiteral("taxon-card-name")), QStringLiteral("Common octopus"));
        QVERIFY(f.harness.isShown(QStringLiteral("taxon-card-about")));
        QVERIFY(!f.harness.isShown(QStringLiteral("taxon-card-about-link")));
        QVERIFY(!f.harness.isShown(QStringLiteral("taxon-photo-0")));
        QCOMPARE(f.harness.text(QStringLiteral("taxon-card-worms-link")), QStringLiteral("WoRMS Aphia 140605"));
        QVERIFY(f.harness.click(QStringLiteral("taxon-card-worms-link")));
        // The fixture's opener records the address, so it can be inspected here.
        QTRY_COMPARE(f.platform.urlOpener.opened.size(), 1);
        const QUrl worms = f.platform.urlOpener.opened.first();
        QCOMPARE(worms.scheme(), QStringLiteral("https"));
        // QUrl keeps the path and the query without the question mark between them, so it is put
        // back to compare both in one go. The id is the worms_aphia_id of the reply.
        QCOMPARE(worms.path() + QLatin1Char('?') + worms.query(), QStringLiteral("/aphia.php?p=taxdetails&id=140605"));
        QVERIFY(f.harness.click(QStringLiteral("taxon-card-back-footer")));
        testing::await(std::move(shown));
    }
};

// The class has Q_OBJECT in a .cpp file, so its moc output is included below, after the full
// definition.
PELARVINDE_TEST(LifeScreensTest)
#include "tst_lifescreens.moc"
