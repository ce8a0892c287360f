// The globe's search: the debounce, answers for a query no longer in the field, the
// keyboard's entries, choosing a hit (the selection and the camera), the grouped rows,
// and the recent searches of each account.
#include "features/globe/search/globesearchrows.h"
#include "features/globe/search/globesearchstate.h"
#include "globefixture.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "shell/globeselection.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace testing;

namespace {

// One own site, one catalog site and one place, so a query answered with this fills all three
// groups the tests look for. Den Osse must stay first: tests expect it as the first card, as entry
// 0 and as the recent search that choosing entry 0 leaves behind.
const QByteArray searchAnswer = R"({"query":"x","items":[
 {"kind":"site","site_id":"own-1","layer":"own","label":"Den Osse","lat":51.7,"lon":3.8,"country_code":"NL"},
 {"kind":"site","site_id":"cat-1","layer":"external","label":"Blue Hole","lat":28.5,"lon":34.5},
 {"kind":"place","place_kind":"city","label":"Zierikzee","lat":51.65,"lon":3.92,"bbox":"3.91,51.64,3.93,51.66","site_count":2}
]})";

// A role of every row, as the palette's list reads it.
QStringList searchKeys(QAbstractItemModel *model, const char *role = "key") {
    // The role is found by name, a reverse lookup in roleNames(). Every row gives one string, so
    // lists read for different roles line up by index. Booleans come back as "true" or "false",
    // and numbers have to go through toInt() again.
    const int id = model->roleNames().key(role, -1);
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i) out << model->data(model->index(i, 0), id).toString();
    return out;
}

// The position is the same for every hit, so tests that tell hits apart must do it by label, kind
// or site id. Without a siteId the hit has none at all, which is not the same as an empty one.
GlobeSearchHit searchHit(const QString &label, const char *kind = "site", std::optional<QString> siteId = std::nullopt) {
    GlobeSearchHit h;
    h.kind = QString::fromLatin1(kind);
    h.label = label;
    h.siteId = siteId;
    h.position = {52.3676, 4.0};
    return h;
}

// Both routes answer at once by default. A test that needs other answers routes "/globe/search"
// again in its own body, before the first search it cares about.
struct SearchFixture : GlobeFixture {
    SearchFixture() {
        fake.route("GET", "/globe/search", FakeReply::json(200, searchAnswer));
        fake.route("GET", "/operators/directory/search", FakeReply::json(200, R"({"items":[]})"));
    }
    // The state is made on the first call and then kept, so one test always talks to the same one.
    // It reads the session through a lambda, not a copy. Because state_ belongs to the derived
    // struct, it is destroyed before the base's api, preferences and selection, which it points
    // at.
    GlobeSearchState &bar() {
        if (!state_) {
            GlobeSearchState::Services services;
            services.api = api.get();
            services.session = [this] { return session; };
            services.prefs = &platform.preferences;
            state_ = std::make_unique<GlobeSearchState>(std::move(services), &selection);
        }
        return *state_;
    }
    // The search bar alone, over this fixture's state.
    bool loadBar(QmlHarness &harness, GlobeSearchController &opener) {
        // Both properties are required, so both have to be handed over with the source. The QML
        // holds on to the state and the opener: declare the harness after the fixture and the
        // opener, as the tests do, so that it is destroyed first.
        return harness.loadData(R"(import QtQuick
import Pelarvinde
Item {
    id: root
    required property GlobeSearchState searchState
    required property GlobeSearchController searchOpener
    GlobeSearchBar { x: 20; y: 20; width: 720; state: root.searchState; opener: root.searchOpener }
})",
                                {{QStringLiteral("searchState"), QVariant::fromValue(&bar())},
                                 {QStringLiteral("searchOpener"), QVariant::fromValue(&opener)}});
    }
    // Opening the palette may ask the same path with an empty q for the discovery rows. Those
    // requests are left out, so the count covers typed queries only and can still be 0 after
    // open().
    int searches() const {
        int n = 0;
        for (const FakeRequest &r : fake.requests("GET", "/globe/search"))
            if (!r.query.queryItemValue(QStringLiteral("q")).isEmpty()) ++n;
        return n;
    }
    std::unique_ptr<GlobeSearchState> state_;
};

} // namespace

class GlobeSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row. It is needed because one test switches to Dutch
    // and leaves it bound, while expected texts are looked up in the language of the moment.
    void init() { UiCopy::bind(QStringLiteral("en")); }

    void typingThenDeletingWithinTheDebounceSendsNothing() {
        SearchFixture f;
        f.bar().open();
        f.bar().setQuery(QStringLiteral("d"));
        f.pass(100);
        f.bar().setQuery(QString());
        // 400 is longer than the debounce even when counted from the deletion, so a search still
        // pending for "d" would have gone out by now.
        f.pass(400);
        // Lets the event loop run for real, so a request sent by mistake has time to reach the
        // fake before the count is taken.
        QTest::qWait(50);
        QCOMPARE(f.searches(), 0);
        // A query left alone is sent once, after the wait.
        f.bar().setQuery(QStringLiteral("osse"));
        // Brackets the wait: nothing is sent after 200, and the search is out after 240. The other
        // tests pass 240 for the same reason, so a longer debounce means changing all of them.
        f.pass(200);
        QCOMPARE(f.searches(), 0);
        f.pass(40);
        QTRY_COMPARE(f.searches(), 1);
        QTRY_VERIFY(!f.bar().isBusy());
        // Rows that hold a hit have an empty header, and the pattern ".+" drops them. What is left
        // is the order of the groups: own sites, the catalog, then places.
        QCOMPARE(searchKeys(f.bar().rows(), "header").filter(QRegularExpression(QStringLiteral(".+"))),
                 (QStringList{l10n::t("ownLogbook"), l10n::t("catalog"), l10n::t("areas")}));
    }

    void anAnswerForAnOlderQueryIsNotShown_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("a newer query") << QStringLiteral("new");
        QTest::newRow("the field emptied") << QString();
    }
    void anAnswerForAnOlderQueryIsNotShown() {
        QFETCH(QString, then);
        SearchFixture f;
        // Only the answer for "old" is held back, by 500; every other query is answered at once.
        // The newer answer therefore arrives first and the older one lands on top of it, which is
        // the order under test.
        f.fake.route("GET", "/globe/search", [](const FakeRequest &r) {
            const QString q = r.query.queryItemValue(QStringLiteral("q"));
            if (q == QLatin1String("old"))
                return FakeReply::json(200, R"({"items":[{"kind":"site","site_id":"o","layer":"own","label":"Old","lat":1,"lon":1}]})")
                    .after(500);
            return FakeReply::json(200, R"({"items":[{"kind":"site","site_id":"n","layer":"own","label":"New","lat":1,"lon":1}]})");
        });
        f.bar().open();
        f.bar().setQuery(QStringLiteral("old"));
        f.pass(240);
        QTRY_COMPARE(f.searches(), 1);
        f.bar().setQuery(then);
        f.pass(240);
        // With the field emptied there is no second typed query to count, so only the wait and the
        // last check below apply to that row.
        if (!then.isEmpty()) {
            QTRY_COMPARE(f.searches(), 2);
            QTRY_VERIFY(searchKeys(f.bar().rows()).contains(QStringLiteral("search-hit-site-New")));
        }
        // Longer than the 500 the old answer is held back. Without this wait the check below would
        // pass simply because the answer had not come yet.
        QTest::qWait(700);
        QVERIFY(!searchKeys(f.bar().rows()).contains(QStringLiteral("search-hit-site-Old")));
    }

    void theArrowsWrapAndEnterFliesToTheHit() {
        SearchFixture f;
        f.bar().open();
        f.bar().setQuery(QStringLiteral("z"));
        f.pass(240);
        QTRY_VERIFY(f.bar().entryCount() > 0);
        // Entries count the strip's cards as well as the rows with a hit, the cards first. From
        // entry 0, a step of -1 gives n - 1, and a step of 1 from there gives 0 again.
        const int n = f.bar().entryCount();
        QCOMPARE(f.bar().activeEntry(), 0);
        f.bar().moveActive(-1);
        QCOMPARE(f.bar().activeEntry(), n - 1);
        f.bar().moveActive(1);
        QCOMPARE(f.bar().activeEntry(), 0);
        // The first entry is the own site in the strip: the globe flies close.
        QCOMPARE(searchKeys(f.bar().suggestions(), "title").first(), QStringLiteral("Den Osse"));
        // The two moves above ended on entry 0, so this chooses Den Osse. Choosing also closes the
        // palette and empties the query, whatever was typed.
        f.bar().chooseActive();
        QVERIFY(f.selection.siteSelection());
        QCOMPARE(f.selection.siteSelection()->siteId, QStringLiteral("own-1"));
        QVERIFY(f.selection.cameraTarget.has_value() || f.selection.focusTarget.has_value() ||
                f.selection.siteSelection());
        QVERIFY(!f.bar().paletteShown());
        QCOMPARE(f.bar().query(), QString());

        // A small town: the street map at level 15.
        GlobeSelectionController other;
        // A second state with a selection controller of its own, so the selection made above
        // cannot mix with the camera targets recorded here.
        GlobeSearchState::Services services;
        services.api = f.api.get();
        services.session = [&f] { return f.session; };
        services.prefs = &f.platform.preferences;
        GlobeSearchState bar(std::move(services), &other);
        std::optional<GlobeCameraTarget> asked;
        // Keeps the latest camera target seen on a change, and changes without one leave it alone.
        // After the second choice it would still hold the town's target if no new one came, so the
        // zoom values are what prove the site's.
        QObject::connect(&other, &GlobeSelectionController::changed, [&] {
            if (other.cameraTarget) asked = other.cameraTarget;
        });
        GlobeSearchHit town = searchHit(QStringLiteral("Zierikzee"), "place");
        town.placeKind = QStringLiteral("city");
        // West, south, east, north: a box 0.02 degrees wide and 0.02 high.
        town.bbox = QStringLiteral("3.91,51.64,3.93,51.66");
        bar.choose(town);
        QVERIFY(asked);
        QCOMPARE(asked->mapZoom, std::optional<int>(15));
        GlobeSearchHit site = searchHit(QStringLiteral("Den Osse"), "site", QStringLiteral("own-1"));
        bar.choose(site);
        QVERIFY(asked);
        // A site is shown on the globe, not the street map. The empty mapZoom also shows that the
        // town's 15 was not carried over into the next target.
        QCOMPARE(asked->globeZoom, 2.6);
        QCOMPARE(asked->mapZoom, std::nullopt);
    }

    void theMarkFollowsTheArrowsAndAKeystrokeBeforeItsAnswerKeepsTheRows() {
        SearchFixture f;
        f.bar().open();
        f.bar().setQuery(QStringLiteral("z"));
        f.pass(240);
        QTRY_VERIFY(!f.bar().isBusy() && f.bar().entryCount() > 0);
        QAbstractItemModel *rows = f.bar().rows();
        // The keyboard's entries as the palette shows them: the cards, then the rows that
        // hold a hit; a hit is told by its title.
        QStringList entries = searchKeys(f.bar().suggestions(), "title");
        const int cards = int(entries.size());
        // Three roles of the same rows, matched by index. Rows without a hit must report a
        // negative entry: an empty string would read as 0 through toInt() and be counted as an
        // entry.
        const QStringList rowEntries = searchKeys(rows, "entry"), rowTitles = searchKeys(rows, "title");
        for (int i = 0; i < rowTitles.size(); ++i)
            if (rowEntries[i].toInt() >= 0) entries << rowTitles[i];
        // Guards the rebuilt list. The expectations below use its indexes as entry numbers, so
        // they mean nothing if it differs in length from the state's own count.
        QCOMPARE(entries.size(), f.bar().entryCount());
        const auto marked = [&] {
            QList<int> out;
            const QStringList active = searchKeys(rows, "active"), entry = searchKeys(rows, "entry");
            for (int i = 0; i < active.size(); ++i)
                if (active[i] == QLatin1String("true")) out << entry[i].toInt();
            return out;
        };
        // A row is marked when the first entry with its hit is the keyboard's: a hit the strip
        // shows too is marked on its card and its row, a repeat further down is not.
        for (int step = 0; step < entries.size(); ++step) {
            // Say the cards are A and B and the rows hold A, B and C, so the entries are A, B, A,
            // B, C. With entry 0 active, A is first found at 0 and row entry 2 is expected. With
            // entry 2 active, A is still first found at 0, so no row is. With entry 4 active, C is
            // found at 4 and its row is marked.
            QList<int> expected;
            for (int e = cards; e < entries.size(); ++e)
                if (entries.indexOf(entries[e]) == f.bar().activeEntry()) expected << e;
            QCOMPARE(marked(), expected);
            // One step for each entry makes a full turn, so entry 0 is active again when the next
            // letter is typed.
            f.bar().moveActive(1);
        }

        // The next letter's answer is on its way: the rows stay as they are.
        const QStringList before = searchKeys(rows, "rowKey");
        // Comparing keys alone would miss rows that were cleared and put back the same. The
        // signals show that the model was neither reset nor lost rows while the answer was
        // awaited.
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        f.bar().setQuery(QStringLiteral("zi"));
        QCOMPARE(searchKeys(rows, "rowKey"), before);
        QCOMPARE(reset.size() + removed.size(), 0);
        f.pass(240);
        QTRY_VERIFY(!f.bar().isBusy());
        // The fake gives "zi" the same answer as "z", so the same keys are expected once the
        // answer is in.
        QCOMPARE(searchKeys(rows, "rowKey"), before);
    }

    // The rows of one list are handed on to the next rather than made again: what the palette
    // shows is still the new list's, from its top, and back again with a letter.
    void emptyingTheFieldShowsTheDiscoveryRowsFromTheirTop() {
        SearchFixture f;
        // Builds n sites numbered from 0, so 40 of "Reef" run from "Reef 0" to "Reef 39". The
        // extra text is pasted in as it is after the longitude, so it has to begin with its own
        // comma.
        const auto answer = [](const char *label, const char *extra, int n) {
            QStringList items;
            for (int i = 0; i < n; ++i)
                items << QStringLiteral(R"({"kind":"site","site_id":"%1-%2","label":"%1 %2","lat":51.7,"lon":3.8%3})")
                             .arg(QLatin1String(label))
                             .arg(i)
                             .arg(QLatin1String(extra));
            return (QStringLiteral(R"({"items":[)") + items.join(QLatin1Char(',')) + QStringLiteral("]}")).toUtf8();
        };
        // Forty rows are more than the 700 high window can show, so the list really has to scroll
        // and can be left at its end before the rows change.
        const QByteArray discovery = answer("Nearby", R"(,"layer":"external","section":"nearby")", 40);
        const QByteArray found = answer("Reef", R"(,"layer":"own")", 40);
        f.fake.route("GET", "/globe/search", [=](const FakeRequest &r) {
            return FakeReply::json(200, r.query.queryItemValue(QStringLiteral("q")).isEmpty() ? discovery : found);
        });
        GlobeSearchController opener;
        QmlHarness harness(QSize(1000, 700));
        QVERIFY2(f.loadBar(harness, opener), qPrintable(harness.error()));
        const QString nearYou = QStringLiteral("search-header-") + l10n::t("nearYou");
        const QString ownLogbook = QStringLiteral("search-header-") + l10n::t("ownLogbook");
        // The rows the list shows, top to bottom, as it lays them out.
        const auto inView = [&] {
            QStringList out;
            QQuickItem *list = harness.find(QStringLiteral("search-results-list"));
            if (!list || !list->isVisible()) return out;
            const qreal top = list->property("contentY").toReal();
            // Probes a point every 8 pixels down the visible part. itemAt takes content
            // coordinates, so contentY is added. A tall row is hit several times, and repeats of
            // the last name are dropped. A hidden or absent list gives an empty result, not a
            // failure.
            for (qreal y = 1; y < list->height(); y += 8) {
                QQuickItem *row = nullptr;
                QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(qreal, 10),
                                          Q_ARG(qreal, top + y));
                if (row && (out.isEmpty() || out.last() != row->objectName())) out << row->objectName();
            }
            return out;
        };
        const auto showsFirst = [&](const QString &key) {
            // value(0) yields an empty string when nothing is shown yet, so the wait goes on
            // instead of reading past the end.
            return harness.waitFor([&] { return inView().value(0) == key; });
        };
        opener.open();
        QVERIFY2(showsFirst(nearYou), qPrintable(inView().join(QStringLiteral(", "))));

        QVERIFY(harness.type(QStringLiteral("search-field"), QStringLiteral("r")));
        f.pass(240);
        QVERIFY2(showsFirst(ownLogbook), qPrintable(inView().join(QStringLiteral(", "))));
        // The diver's own sites show before the service answers; the rows to wrap to are its.
        QVERIFY(harness.waitFor([&] { return !f.bar().isBusy(); }));
        // Up wraps to the last entry, and the list follows it to its end.
        harness.press(Qt::Key_Up);
        QVERIFY2(harness.waitFor([&] { return inView().value(inView().size() - 1) == QLatin1String("search-hit-site-Reef 39"); }),
                 qPrintable(inView().join(QStringLiteral(", "))));
        // The first header being out of view proves that the list has scrolled. The next step
        // depends on it: only from here does returning to the top show anything.
        QVERIFY(!inView().contains(ownLogbook));

        harness.press(Qt::Key_Backspace);
        QVERIFY2(showsFirst(nearYou), qPrintable(inView().join(QStringLiteral(", "))));
        QStringList shown = inView();
        // The row right under the header has to be the first discovery hit, and no "Reef" row may
        // be left in between: either would show that rows handed on kept their old content.
        QCOMPARE(shown.value(1), QStringLiteral("search-hit-site-Nearby 0"));
        QVERIFY2(shown.filter(QStringLiteral("Reef")).isEmpty(), qPrintable(shown.join(QStringLiteral(", "))));

        QVERIFY(harness.type(QStringLiteral("search-field"), QStringLiteral("r")));
        f.pass(240);
        QVERIFY2(showsFirst(ownLogbook), qPrintable(inView().join(QStringLiteral(", "))));
        shown = inView();
        // The same check the other way round, now that the rows last showed discovery hits.
        QCOMPARE(shown.value(1), QStringLiteral("search-hit-site-Reef 0"));
        QVERIFY2(shown.filter(QStringLiteral("Nearby")).isEmpty(), qPrintable(shown.join(QStringLiteral(", "))));
    }

    // The list is as tall as its headers and hits while they fit, and stops at the room the
    // palette has once they do not; as rows come and go it never waits on rows it has not made.
    void theListIsAsTallAsItsRowsWithinTheRoom() {
        // Any warning that matches fails this test as it happens, even when the heights come out
        // right in the end. The pattern holds for this test function only.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        SearchFixture f;
        // The first sites are own ones and the rest external, which makes two groups with a header
        // each. answer(2, 1) gives 2 + 3 = 5 rows, and answer(60, 60) gives 2 + 120 = 122.
        const auto answer = [](int own, int nearby) {
            QStringList items;
            for (int i = 0; i < own + nearby; ++i)
                items << QStringLiteral(R"({"kind":"site","site_id":"s-%1","label":"Reef %1","lat":51.7,"lon":3.8,"layer":"%2"})")
                             .arg(i)
                             .arg(i < own ? QStringLiteral("own") : QStringLiteral("external"));
            return (QStringLiteral(R"({"items":[)") + items.join(QLatin1Char(',')) + QStringLiteral("]}")).toUtf8();
        };
        QByteArray next = answer(2, 1);
        // next is captured by reference, so assigning to it changes what the following search is
        // answered, without a new route.
        f.fake.route("GET", "/globe/search", [&](const FakeRequest &) { return FakeReply::json(200, next); });
        GlobeSearchController opener;
        QmlHarness harness(QSize(1000, 700));
        QVERIFY2(f.loadBar(harness, opener), qPrintable(harness.error()));
        opener.open();
        QVERIFY(harness.type(QStringLiteral("search-field"), QStringLiteral("reef")));
        f.pass(240);
        // Both conditions are needed: before the search starts the state is not busy either, and
        // the row count alone says nothing about an answer still to come.
        QVERIFY(harness.waitFor([&] { return !f.bar().isBusy() && f.bar().rows()->count() == 5; }));
        harness.settle();
        QQuickItem *list = harness.find(QStringLiteral("search-results-list"));
        QVERIFY(list);
        // Two headers and three hits, every one made: their heights add up to the list's.
        qreal rows = 0;
        // The content item can hold children that are not rows, and hidden ones. Only visible
        // items with a row's name are added up.
        for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (row->isVisible() && row->objectName().startsWith(QLatin1String("search-"))) rows += row->height();
        QCOMPARE(list->height(), rows);
        // Equal heights mean that there is nothing to scroll.
        QCOMPARE(list->height(), list->property("contentHeight").toReal());

        next = answer(60, 60);
        QVERIFY(harness.type(QStringLiteral("search-field"), QStringLiteral("reefs")));
        f.pass(240);
        QVERIFY(harness.waitFor([&] { return !f.bar().isBusy() && f.bar().rows()->count() == 122; }));
        harness.settle();
        // With 122 rows the content has to be taller than the list, so the limits below are tested
        // on a list that was really cut off.
        QVERIFY(list->height() < list->property("contentHeight").toReal());
        // The list and the palette have different parents, so both are mapped to scene coordinates
        // before their bottoms are compared. 700 is the height of the harness window.
        const QRectF palette = harness.find(QStringLiteral("search-palette"))->mapRectToScene(
            QRectF(0, 0, harness.find(QStringLiteral("search-palette"))->width(),
                   harness.find(QStringLiteral("search-palette"))->height()));
        QVERIFY2(list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).bottom() <= palette.bottom(),
                 qPrintable(QString::number(palette.bottom())));
        QVERIFY(palette.bottom() <= 700);

        // Back to a few rows, from the list scrolled down: as tall as they are again.
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        next = answer(1, 2);
        QVERIFY(harness.type(QStringLiteral("search-field"), QStringLiteral("reef")));
        f.pass(240);
        QVERIFY(harness.waitFor([&] { return !f.bar().isBusy() && f.bar().rows()->count() == 5; }));
        harness.settle();
        QCOMPARE(list->height(), list->property("contentHeight").toReal());
    }

    // The discovery rows come back after every query without being grouped again, and
    // still follow a new recent search and the language.
    void theDiscoveryRowsFollowARecentSearchAndTheLanguage() {
        SearchFixture f;
        const QByteArray discovery = R"({"items":[
 {"kind":"site","site_id":"n-1","layer":"external","label":"Nearby Wreck","lat":51.7,"lon":3.8,"section":"nearby"}]})";
        f.fake.route("GET", "/globe/search", [=](const FakeRequest &r) {
            return FakeReply::json(200, r.query.queryItemValue(QStringLiteral("q")).isEmpty() ? discovery
                                                                                             : searchAnswer);
        });
        // The non-empty headers in order, so a test can compare the groups without their hits.
        const auto headers = [&] {
            return searchKeys(f.bar().rows(), "header").filter(QRegularExpression(QStringLiteral(".+")));
        };
        // The checks in here return from the lambda when they fail, which is why it returns
        // nothing. It ends with the field empty and the palette still open.
        const auto queryAndBack = [&] {
            f.bar().setQuery(QStringLiteral("osse"));
            f.pass(240);
            QTRY_VERIFY(!f.bar().isBusy());
            QCOMPARE(headers().first(), l10n::t("ownLogbook"));
            f.bar().setQuery(QString());
        };
        f.bar().open();
        QTRY_COMPARE(headers(), QStringList{l10n::t("nearYou")});
        queryAndBack();
        // Compared straight after the field was emptied, with no waiting: the discovery rows must
        // be back at once, not after another answer.
        QCOMPARE(headers(), QStringList{l10n::t("nearYou")});
        QCOMPARE(searchKeys(f.bar().rows()).value(1), QStringLiteral("search-hit-site-Nearby Wreck"));

        f.bar().setQuery(QStringLiteral("osse"));
        f.pass(240);
        QTRY_VERIFY(!f.bar().isBusy());
        // Entry 0 is Den Osse, which becomes the recent search. Choosing closes the palette, hence
        // the open() that follows.
        f.bar().chooseEntry(0);
        f.bar().open();
        QCOMPARE(headers(), (QStringList{l10n::t("recentSearches"), l10n::t("nearYou")}));
        QCOMPARE(searchKeys(f.bar().rows()).value(1), QStringLiteral("search-hit-site-Den Osse"));

        // One more round in English first, so the recent group has also come back after a query
        // before the language changes.
        queryAndBack();
        UiCopy::bind(QStringLiteral("nl"));
        queryAndBack();
        // l10n::t now reads Dutch, so headers kept from before the switch would not match.
        QCOMPARE(headers(), (QStringList{l10n::t("recentSearches"), l10n::t("nearYou")}));
        // Guards the check above: if both languages had the same text for this header, matching it
        // would not show that the rows followed the language.
        QVERIFY(l10n::t("nearYou") != UiCopy::translate(QStringLiteral("en"), QStringLiteral("nearYou")));
    }

    void recentSearchesDedupeCapAndBelongToTheirAccount() {
        SearchFixture f;
        // After the seven choices the list is 6, 5, 4, 3, 2, as only five are kept. Choosing 3
        // again moves it to the front and gives 3, 6, 5, 4, 2. Had it been added a second time, 2
        // would have dropped off the end.
        for (int i = 0; i < 7; ++i) f.bar().choose(searchHit(QStringLiteral("Place %1").arg(i), "place"));
        f.bar().choose(searchHit(QStringLiteral("Place 3"), "place"));
        QStringList labels;
        for (const GlobeSearchHit &h : f.bar().recent()) labels << h.label;
        QCOMPARE(labels, (QStringList{QStringLiteral("Place 3"), QStringLiteral("Place 6"), QStringLiteral("Place 5"),
                                      QStringLiteral("Place 4"), QStringLiteral("Place 2")}));
        // A restart reads them back; another account sees none of them.
        GlobeSearchState::Services services;
        services.api = f.api.get();
        services.session = [&f] { return f.session; };
        services.prefs = &f.platform.preferences;
        // The services are copied here, not moved, because the second state below needs them
        // again. Both read the same preferences as the fixture's state.
        GlobeSearchState again(services, &f.selection);
        QCOMPARE(again.recent().size(), 5);
        QCOMPARE(again.recent().first().label, QStringLiteral("Place 3"));
        // The section is set on hits read back from the store; the hits chosen above had none.
        QCOMPARE(again.recent().first().section, std::optional<QString>(QStringLiteral("recent")));
        // Must change before the next state is built. The preferences stay the same, so only the
        // user id keeps the two lists apart.
        f.session.userId = QStringLiteral("u2");
        GlobeSearchState stranger(services, &f.selection);
        QVERIFY(stranger.recent().isEmpty());
    }

    void recentRecordsOfAWrongShapeAreSkipped_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("dives");
        // A record is a JSON list read by position: the kind is first, the site id third, the
        // label fifth, then latitude and longitude seventh and eighth. Twelve fields are enough
        // and give 0 dives. The thirteenth is the dive count, 4 in the next row. Eleven are too
        // few.
        QTest::newRow("twelve fields") << R"(["place","city","","","Zierikzee","",51.6,3.9,"","NL","",2])" << true
                                       << qint64(0);
        QTest::newRow("fourteen fields") << R"(["site","","s1","own","Osse","",51.6,3.9,"","NL","",0,4,"p.jpg"])"
                                         << true << qint64(4);
        QTest::newRow("eleven fields") << R"(["place","city","","","Zierikzee","",51.6,3.9,"","NL",""])" << false
                                       << qint64(0);
        // The whole record has to be refused; turning the text into 0 would put the hit on the
        // equator.
        QTest::newRow("latitude not a number") << R"(["place","city","","","Z","","north",3.9,"","NL","",2])" << false
                                               << qint64(0);
        QTest::newRow("not a list") << R"({"label":"Z"})" << false << qint64(0);
        // Fields joined by U+001E are not JSON, so such a record is skipped.
        QTest::newRow("an old separated text") << QStringLiteral("place\u001ecity\u001e\u001e\u001eZ") << false
                                               << qint64(0);
    }
    void recentRecordsOfAWrongShapeAreSkipped() {
        QFETCH(QString, record);
        QFETCH(bool, reads);
        QFETCH(qint64, dives);
        const std::optional<GlobeSearchHit> hit = globesearch::hitFromRecent(record);
        QCOMPARE(hit.has_value(), reads);
        // The dives are compared only when the record reads; for refused ones the column's 0 is
        // just a filler.
        if (hit) QCOMPARE(hit->diveCount, dives);
    }

    void aLabelWithAnyCharacterSurvivesTheStore() {
        // The quotes, comma and brackets are characters JSON itself uses, and U+001E is a control
        // character. All must be escaped on writing and come back unchanged.
        GlobeSearchHit h = searchHit(QStringLiteral("Reef \u001e, \"quoted\" · [x]"), "site", QStringLiteral("s"));
        h.position = {52.3676, 4.0};
        const std::optional<GlobeSearchHit> back = globesearch::hitFromRecent(globesearch::recentRecord(h));
        QVERIFY(back);
        QCOMPARE(back->label, h.label);
        // The store must keep the fraction: a latitude rounded to 52.37 would fail here.
        QCOMPARE(back->position.latitude, 52.3676);
    }

    void theRowsGroupAndTheStripCollectsEachHitOnce() {
        GlobeSearchHit place = searchHit(QStringLiteral("Zeeland"), "place");
        // The same site, s1, comes in twice: inside the place's preview and as a hit of its own.
        // The strip has to show it once.
        place.preview = {searchHit(QStringLiteral("Osse"), "site", QStringLiteral("s1"))};
        GlobeSearchHit osse = searchHit(QStringLiteral("Osse"), "site", QStringLiteral("s1"));
        osse.layer = QStringLiteral("own");
        QList<GlobeSearchHit> hits{place, osse};
        // With Zeeland this makes seven places. None of them becomes a card in the strip, and the
        // rows keep only four.
        for (int i = 0; i < 6; ++i) hits << searchHit(QStringLiteral("Area %1").arg(i), "place");
        const QList<GlobeSearchHit> strip = globesearch::suggestionHits(hits);
        QCOMPARE(strip.size(), 1);
        QCOMPARE(strip.first().siteId, std::optional<QString>(QStringLiteral("s1")));
        const QList<GlobeSearchRow> rows = globesearch::rowsFor(hits, false);
        int areas = 0;
        for (const GlobeSearchRow &r : rows)
            if (r.hit && r.hit->isPlace()) ++areas;
        QCOMPARE(areas, 4);
        GlobeSearchHit school = searchHit(QStringLiteral("Reef School"), "operator");
        QCOMPARE(globesearch::hitSubtitle(school), l10n::t("school"));
        GlobeSearchHit count = searchHit(QStringLiteral("Zeeland"), "place");
        // The leading number is read from the service's text and written anew for the interface's
        // language, while the part from " · " on stays as it came.
        count.subtitle = QStringLiteral("12 duiklocaties · Nederland");
        QCOMPARE(globesearch::placeSubtitle(count), globesearch::siteCountText(12) + QStringLiteral(" · Nederland"));
        // An area without sites reads so in the interface's language, not in the service's words.
        GlobeSearchHit empty = searchHit(QStringLiteral("Lelystad"), "place");
        empty.subtitle = QStringLiteral("Geen duiklocaties in dit gebied · Nederland");
        QCOMPARE(globesearch::placeSubtitle(empty), l10n::t("noSites") + QStringLiteral(" · Nederland"));
    }
};

// The class has Q_OBJECT and is declared in this .cpp, so its moc file has to be included here,
// after the class.
PELARVINDE_TEST(GlobeSearchTest)
#include "tst_globesearch.moc"
