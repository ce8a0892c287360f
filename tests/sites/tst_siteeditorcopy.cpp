// Copying another site's fields in the site editor, on the screen: the search from two
// characters on, each site once, the hit's fields at once and the site's detail after.
// And the editor's hit lists (copy hits, countries, places) keep a row's delegate through a
// keystroke that keeps the row; photos that cannot be picked say so on the form.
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
#include "theme/themecontroller.h"
#include "widgets/navigator/appnavigator.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <optional>
#include <tuple>

using testing::FakeReply;
using testing::QmlHarness;

namespace {

// Walks the visual tree from the item down and counts the shown items that carry the key, the item
// itself included. A null or hidden item gives 0 and its whole subtree is skipped. A lookup with
// find() hands back one item, so a row drawn twice would only show up in a count like this.
int shownCount(QQuickItem *item, const QString &key) {
    if (!item || !item->isVisible()) return 0;
    int n = item->objectName() == key ? 1 : 0;
    for (QQuickItem *child : item->childItems()) n += shownCount(child, key);
    return n;
}

// Members go in reverse order of declaration, so the api goes before the outbox it points to and
// the fake service it talks to. A test declares its fixture ahead of its editor or window, which
// makes the page go first, while the services it was given still stand.
struct EditorFixture {
    testing::FakePlatform platform;
    testing::FakeService fake;
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    SiteEditorServices services;
    // Keeps what start() returned, because a constructor cannot hand a failure back; each test
    // checks it before it opens the editor.
    bool started = false;

    EditorFixture() {
        started = fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        Session session;
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        // A borrowed pointer: the fixture's unique_ptr keeps ownership, so a copy of the services
        // is good only as long as the fixture lives.
        services.api = api.get();
        // The session is captured by value because the local one ends with the constructor, while
        // the page may ask for it at any later moment.
        services.session = [session] { return session; };
    }
};

// The open editor's state, found through the page it shows.
SiteEditorPageState *editorState(QmlHarness &harness) {
    // The state is read from the page item's own property, so this works only once the page has
    // been created; before that the result is null.
    QQuickItem *page = harness.find(QStringLiteral("new-site-page"));
    return page ? page->property("state").value<SiteEditorPageState *>() : nullptr;
}

// A new site's editor on a navigator in a window.
struct OpenEditor {
    // Declared before the navigator it hosts, so that at the end the navigator goes first and the
    // window after it.
    QmlHarness harness{QSize(900, 700)};
    AppNavigator navigator;
    // Empty until open() starts the page. The task is held here and not awaited, since the test
    // has to go on typing and clicking while the page is still open.
    std::optional<QCoro::Task<bool>> shown;
    // Borrowed from the page on the screen and null until open() has succeeded.
    SiteEditorPageState *state = nullptr;

    // The order matters: showSiteEditorPage() is handed no navigator, so one is hosted before the
    // call, and the state can be looked up only after the page is shown. The first step that fails
    // ends it with false, which the tests turn into a failure through QVERIFY.
    bool open(const SiteEditorServices &services) {
        if (!harness.hostNavigator(&navigator)) return false;
        shown.emplace(showSiteEditorPage(services));
        if (!harness.waitForShown(QStringLiteral("new-site-page"))) return false;
        state = editorState(harness);
        return state != nullptr;
    }
};

} // namespace

// Each test builds its own fixture and window, so routes, request counts and typed text do not
// carry over from one to the next.
class SiteEditorCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A library that cannot be read, or a file picker that fails, says so on the form's line
    // and gives both photo buttons back.
    void photosThatCannotBePickedSaySo_data() {
        // Each row names the button to click and the message expected on the form. The test sets
        // up both failures every time, and the clicked button decides which one is met.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addRow("library") << QStringLiteral("site-editor-library-media") << l10n::t("errMediaLoad");
        QTest::addRow("files") << QStringLiteral("site-editor-photo-pick") << l10n::t("errorLoginFailed");
    }
    void photosThatCannotBePickedSaySo() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        EditorFixture f;
        QVERIFY(f.started);
        f.fake.route("GET", "/me/media", FakeReply::json(500, "{}"));
        // The lambda is a coroutine, so the exception is kept in the returned task and comes out
        // where the page awaits it, not at the call itself.
        f.services.pickFiles = []() -> QCoro::Task<QList<PickedImageFile>> {
            throw std::runtime_error("the file dialog went away");
            // Never reached, but needed: without a co_return in its body the lambda would be an
            // ordinary function that throws as soon as it is called.
            co_return QList<PickedImageFile>();
        };
        OpenEditor editor;
        QVERIFY(editor.open(f.services));
        QmlHarness &h = editor.harness;
        QVERIFY(h.waitForShown(button));
        QVERIFY(h.click(button));
        // The failure arrives through the event loop after the click, so the message is waited for
        // instead of read at once.
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("site-editor-save-error")) == message; }));
        // Both buttons are checked whichever one failed, since a failed pick must not leave the
        // other one disabled either.
        for (const char *key : {"site-editor-library-media", "site-editor-photo-pick"})
            QVERIFY(h.waitFor([&] { return h.property(QLatin1String(key), "enabled").toBool(); }));
    }

    // The library's photos are offered under the site editor's own keys; only the ticked
    // one is added to the form, and only once one is ticked.
    void aLibraryPhotoIsTickedAndAdded() {
        EditorFixture f;
        QVERIFY(f.started);
        // Two photos, so that ticking l2 can be told apart from simply adding everything the
        // library holds.
        f.fake.route("GET", "/me/media",
                     FakeReply::json(200, R"({"items":[{"id":"l1","content_type":"image/jpeg","title":"Reef"},)"
                                          R"({"id":"l2","content_type":"image/jpeg","title":"Wreck"}]})"));
        OpenEditor editor;
        QVERIFY(editor.open(f.services));
        QmlHarness &h = editor.harness;
        QVERIFY(h.waitForShown(QStringLiteral("site-editor-library-media")));
        QVERIFY(h.click(QStringLiteral("site-editor-library-media")));
        QVERIFY(h.waitForShown(QStringLiteral("site-library-media-l1")));
        QCOMPARE(h.text(QStringLiteral("site-library-media-l2")), QStringLiteral("Wreck"));
        // Nothing is ticked yet, so there is nothing to add; the same button is checked again
        // right after the tick.
        QVERIFY(!h.property(QStringLiteral("site-library-media-add"), "enabled").toBool());
        QVERIFY(h.click(QStringLiteral("site-library-media-l2")));
        QVERIFY(h.property(QStringLiteral("site-library-media-add"), "enabled").toBool());
        QVERIFY(h.click(QStringLiteral("site-library-media-add")));
        // Waited for first, so that the two absences below are checked after the add has taken
        // effect and not before it.
        QVERIFY(h.waitForShown(QStringLiteral("site-editor-library-pending-l2")));
        QVERIFY(!h.find(QStringLiteral("site-library-media-l1")));
        QVERIFY(!h.find(QStringLiteral("site-editor-library-pending-l1")));
    }

    // Follows one copy from the first letter to the finished form: the service's hits and the
    // globe's markers merge into one list, the picked hit fills the form, and the detail fetched
    // for its id then overwrites it.
    void aFoundSiteFillsTheFieldsThenItsDetail() {
        EditorFixture f;
        QVERIFY(f.started);
        testing::FakeService &fake = f.fake;
        // The reply lists c1 twice on purpose, and the markers below bring it a third time, so the
        // single row expected later covers repeats within the reply as well as across the two
        // sources.
        fake.route("GET", "/sites",
                   FakeReply::json(200, R"({"items":[
                       {"id":"c1","name":"Blue Hole","source":"catalog","country_code":"EG","water_type":"sea",
                        "latitude":28.5722,"longitude":34.5367},
                       {"id":"c1","name":"Blue Hole","source":"catalog"},
                       {"id":"b2","name":"Blue Lagoon","source":"shared"}]})"));
        // Name and region differ from the hit's, which has no region at all, so the form shows by
        // its text whether the detail has arrived.
        fake.route("GET", "/sites/c1",
                   FakeReply::json(200, R"({"id":"c1","name":"The Blue Hole","region":"Dahab",
                       "country_code":"EG","latitude":28.5722,"longitude":34.5367,
                       "catalog":{"typical_depth_class":2,"typical_visibility":3}})"));
        SiteEditorServices &services = f.services;
        // The globe's markers come after the service's hits; one the service found too is
        // listed once, and a marker that does not match is left out.
        services.markers = [] {
            // Against the typed "Blu", "Blue Corner" is a new hit, "Blue Hole" repeats the
            // service's c1 and "Red Sea Wall" does not contain the text.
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
        // Gives a delayed search time to go out; a count of 0 taken straight after the keystroke
        // would prove nothing.
        QTest::qWait(400);
        QCOMPARE(fake.count("GET", "/sites"), 0);
        QVERIFY(harness.isShown(QStringLiteral("site-editor-copy-clear")));
        // Typing adds to what the field holds: "B" and then "lu" make "Blu", the text the request
        // is expected to carry.
        QVERIFY(harness.type(QStringLiteral("site-editor-copy-search"), QStringLiteral("lu")));
        QVERIFY(harness.waitForShown(QStringLiteral("site-editor-copy-c1")));
        QVERIFY(harness.isShown(QStringLiteral("site-editor-copy-b2")));
        QCOMPARE(fake.requests().last().query.queryItemValue(QStringLiteral("q")), QStringLiteral("Blu"));
        // Counted over the whole window, because finding the key would succeed just as well with
        // two or three rows of c1.
        QCOMPARE(shownCount(harness.window()->contentItem(), QStringLiteral("site-editor-copy-c1")), 1);
        QVERIFY(harness.isShown(QStringLiteral("site-editor-copy-m1")));
        QVERIFY(!harness.find(QStringLiteral("site-editor-copy-m2")));

        QVERIFY(harness.click(QStringLiteral("site-editor-copy-c1")));
        // The other hit going away shows that the pick has closed the list; the emptied search
        // field is read only after that.
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("site-editor-copy-b2")); }));
        QCOMPARE(harness.text(QStringLiteral("site-editor-copy-search")), QString());
        QVERIFY(harness.isShown(QStringLiteral("site-editor-coords")));
        // The detail follows: its name, region and label replace the hit's.
        QVERIFY(harness.waitFor(
            [&] { return harness.text(QStringLiteral("site-editor-name")) == QStringLiteral("The Blue Hole"); }));
        // Only the detail carries a region, so this text cannot have come from the hit.
        QCOMPARE(harness.text(QStringLiteral("site-editor-region")), QStringLiteral("Dahab"));
        QVERIFY(!harness.text(QStringLiteral("site-editor-country")).isEmpty());
        // The form writes the latitude with five decimals, so 28.5722 reads as 28.57220.
        QCOMPARE(harness.text(QStringLiteral("site-editor-lat")), QStringLiteral("28.57220"));
        QCOMPARE(harness.text(QStringLiteral("site-editor-copied")),
                 UiCopy::t(QStringLiteral("copiedFromSite"),
                           {{QStringLiteral("name"), QStringLiteral("The Blue Hole (") +
                                                         UiCopy::t(QStringLiteral("catalog")) + QLatin1Char(')')}}));
        // The catalogue's conditions it has, in their order.
        QVERIFY(!marlofeenChipText(QStringLiteral("visibility"), 3).isEmpty());
        // The catalogue's typical_depth_class of 2 is worded on the avg_depth_class scale and its
        // typical_visibility of 3 on the visibility scale, depth first, with a spaced dot between
        // them.
        QCOMPARE(harness.text(QStringLiteral("site-editor-copied-chips")),
                 marlofeenChipText(QStringLiteral("avg_depth_class"), 2) + QStringLiteral("  ·  ") +
                     marlofeenChipText(QStringLiteral("visibility"), 3));
    }

    // The service gives the same reply to any text, so c1 is a hit before and after the last
    // letter. The marker "Blu Reef" matches "Blu" but not "Blue", so its leaving shows that the
    // list was really updated in between.
    void copyHitsKeepTheirRowsWhileTheDiverTypes() {
        EditorFixture f;
        QVERIFY(f.started);
        f.fake.route("GET", "/sites", FakeReply::json(200, R"({"items":[{"id":"c1","name":"Blue Hole","source":"catalog"}]})"));
        f.services.markers = [] {
            NamedEntity marker;
            marker.id = QStringLiteral("m3");
            marker.name = QStringLiteral("Blu Reef");
            marker.source = QStringLiteral("external");
            return QList<NamedEntity>{marker};
        };
        OpenEditor editor;
        QVERIFY(editor.open(f.services));
        QmlHarness &harness = editor.harness;
        SiteEditorPageState *state = editor.state;
        // Made before the first letter is typed, so it watches the rows from the first change on;
        // a model that announces its changes inconsistently fails the test.
        QAbstractItemModelTester tester(state->copyHitRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(harness.type(QStringLiteral("site-editor-copy-search"), QStringLiteral("Blu")));
        QVERIFY(harness.waitForShown(QStringLiteral("site-editor-copy-m3")));
        QQuickItem *hole = harness.find(QStringLiteral("site-editor-copy-c1"));
        QVERIFY(hole);
        QVERIFY(harness.type(QStringLiteral("site-editor-copy-search"), QStringLiteral("e")));
        QVERIFY(harness.waitFor([&] { return !harness.find(QStringLiteral("site-editor-copy-m3")); }));
        // Compares the item's address and not its key: a rebuilt row would carry the same key and
        // text but be another item.
        QCOMPARE(harness.find(QStringLiteral("site-editor-copy-c1")), hole);
        QCOMPARE(harness.text(QStringLiteral("site-editor-copy-c1")), QStringLiteral("Blue Hole"));
    }

    // No route is set for this one. The text grows from "Ne" to "Neth", which drops some countries
    // and keeps NL.
    void countryHitsKeepTheirRowsWhileTheDiverTypes() {
        EditorFixture f;
        QVERIFY(f.started);
        OpenEditor editor;
        QVERIFY(editor.open(f.services));
        QmlHarness &harness = editor.harness;
        SiteEditorPageState *state = editor.state;
        QAbstractItemModelTester tester(state->countryHitRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(harness.type(QStringLiteral("site-editor-country"), QStringLiteral("Ne")));
        QVERIFY(harness.waitForShown(QStringLiteral("site-editor-country-NL")));
        const int before = state->countryHitRows()->count();
        QQuickItem *netherlands = harness.find(QStringLiteral("site-editor-country-NL"));
        QVERIFY(harness.type(QStringLiteral("site-editor-country"), QStringLiteral("th")));
        // Read without waiting, so the list has to narrow within the keystroke. The strict
        // comparison matters, as an unchanged list would keep its delegates anyway.
        QVERIFY(state->countryHitRows()->count() < before);
        QCOMPARE(harness.find(QStringLiteral("site-editor-country-NL")), netherlands);
        QVERIFY(harness.isShown(QStringLiteral("site-editor-country-NL")));
    }

    // Rows are keyed by position here, so a new row would again be site-editor-geo-0; only the
    // item's address tells whether the delegate was kept.
    void placeHitsKeepTheirRowsWhileTheDiverTypes() {
        EditorFixture f;
        QVERIFY(f.started);
        f.fake.route("GET", "/meteo/geocode",
                     FakeReply::json(200, R"({"items":[{"label":"Zeelandbrug","latitude":51.62,"longitude":3.93,
                         "country_code":"NL"}]})"));
        OpenEditor editor;
        QVERIFY(editor.open(f.services));
        QmlHarness &harness = editor.harness;
        SiteEditorPageState *state = editor.state;
        QAbstractItemModelTester tester(state->geoHitRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(harness.type(QStringLiteral("site-editor-name"), QStringLiteral("Zeeland")));
        QVERIFY(harness.waitForShown(QStringLiteral("site-editor-geo-0")));
        QQuickItem *bridge = harness.find(QStringLiteral("site-editor-geo-0"));
        // A slow machine may have asked once more while the first letters went in.
        const int asked = f.fake.count("GET", "/meteo/geocode");
        QVERIFY(harness.type(QStringLiteral("site-editor-name"), QStringLiteral("b")));
        // Checked before the wait below, which would pass at once if no new request had begun.
        QVERIFY(state->geocoding());
        // While the new answer is pending the old hit is hidden, not destroyed; the same item has
        // to come back afterwards.
        QVERIFY(!harness.isShown(QStringLiteral("site-editor-geo-0")));
        QVERIFY(harness.waitFor([&] { return !state->geocoding(); }));
        // Counted from the number taken just before the letter, so exactly one request may follow
        // from "Zeelandb".
        QCOMPARE(f.fake.count("GET", "/meteo/geocode"), asked + 1);
        QCOMPARE(harness.find(QStringLiteral("site-editor-geo-0")), bridge);
        QVERIFY(harness.isShown(QStringLiteral("site-editor-geo-0")));
        QCOMPARE(harness.text(QStringLiteral("site-editor-geo-0")), QStringLiteral("Zeelandbrug"));
    }

    // A place hit's radio reads as the theme's ring in the dark, not as a white disc.
    void placeHitsDrawTheThemesRadioInTheDark() {
        EditorFixture f;
        QVERIFY(f.started);
        f.fake.route("GET", "/meteo/geocode",
                     FakeReply::json(200, R"({"items":[{"label":"Zeelandbrug","latitude":51.62,"longitude":3.93,
                         "country_code":"NL"},{"label":"Zierikzee","latitude":51.65,"longitude":3.92,"country_code":"NL"}]})"));
        OpenEditor editor;
        // Set before the page opens, so the hits are created under the dark theme and not switched
        // over later.
        editor.harness.theme().setMode(ThemeController::Mode::Dark);
        QVERIFY(editor.open(f.services));
        QmlHarness &harness = editor.harness;
        QVERIFY(harness.type(QStringLiteral("site-editor-name"), QStringLiteral("Zeeland")));
        // Hits are hidden while a request runs, so the second row existing is not enough; the
        // request has to be over too before the rings can count as visible.
        QVERIFY(harness.waitFor([&] { return harness.find(QStringLiteral("site-editor-geo-1")) && !editor.state->geocoding(); }));
        harness.settle();
        for (const char *key : {"site-editor-geo-0", "site-editor-geo-1"}) {
            QQuickItem *hit = harness.find(QString::fromLatin1(key));
            QVERIFY(hit);
            // The indicator is the part of a Qt Quick Controls button that draws the ring, and it
            // is reached through the hit's property because it has no key of its own here.
            QQuickItem *indicator = hit->property("indicator").value<QQuickItem *>();
            QVERIFY(indicator && indicator->isVisible());
            // What the ring is filled with: nothing, or something dark; never a light disc.
            const QColor fill = indicator->property("color").value<QColor>();
            // Full transparency passes whatever the colour beneath it; otherwise lightness
            // decides, where white is 1.0 and fails. The message gives the colour with its alpha,
            // so a failure shows which of the two it was.
            QVERIFY2(fill.alpha() == 0 || fill.lightnessF() < 0.6,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(key), fill.name(QColor::HexArgb))));
        }
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp and
// not in a header.
PELARVINDE_TEST(SiteEditorCopyTest)
#include "tst_siteeditorcopy.moc"
