// The logbook's categories, trips and dive schools tabs against a fake service, in a
// window: the search over a small catalogue, what the rows say, the actions each row
// offers, the screens they open and the dialogs before a delete or a conversion.
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <algorithm>

using namespace testing;

namespace {

// Dives in the page's order: six in the wrecks category (the third without a site), two of
// them in the Egypt trip, one in the Dahab trip, one loose.
void fillCatalogLogbook(LogbookFixture &f) {
    // A null pointer means that the field is left out of the dive's JSON altogether. That differs
    // from a text of blanks, which k1 uses for its photo.
    struct Row {
        const char *id;
        const char *site;
        const char *category;
        const char *trip;
        const char *photo;
    };
    // The order matters. The category's subtitle names its dives in this order, and the Egypt
    // trip's cover comes from k2 only because k1, which stands before it, has a blank photo. k8
    // belongs to nothing, so a search by category must hide it.
    const Row rows[] = {
        {"k1", "Thistlegorm", "c-wreck", "t-eg", "   "},
        {"k2", "Ras Mohammed", "c-wreck", "t-eg", "https://img.example.org/ras.jpg"},
        {"k3", nullptr, "c-wreck", nullptr, nullptr},
        {"k4", "Zeelandbrug", "c-wreck", nullptr, nullptr},
        {"k5", "Gavershoek", "c-wreck", nullptr, nullptr},
        {"k6", "Vobster Quay", "c-wreck", nullptr, nullptr},
        {"k7", "Blue Hole", nullptr, "t-da", nullptr},
        {"k8", "Canyon", nullptr, nullptr, nullptr},
    };
    int n = 0;
    for (const Row &row : rows) {
        ++n;
        QJsonObject dive;
        dive.insert("id", QString::fromLatin1(row.id));
        // n is already 1 for the first dive, so k1 starts on 30 April, k7 on 24 April and k8 on 23
        // April. Each dive is a day older than the one before, which keeps the list newest first.
        dive.insert("started_at",
                    QDateTime(QDate(2025, 5, 1), QTime(9, 0), Qt::UTC).addDays(-n).toString(Qt::ISODate));
        // Runs from 5 for k1 to 12 for k8. The value of k3 matters, 3 + 4 = 7: it has no site, and
        // rowsSayWhatTheyHold expects "7" in the place of its name.
        dive.insert("number", n + 4);
        dive.insert("duration_s", 2700);
        dive.insert("max_depth_m", 20.0 + n);
        if (row.site) dive.insert("site_name", QString::fromLatin1(row.site));
        if (row.category) dive.insert("category_id", QString::fromLatin1(row.category));
        if (row.trip) dive.insert("trip_id", QString::fromLatin1(row.trip));
        if (row.photo) dive.insert("photo_url", QString::fromLatin1(row.photo));
        // The tests call this function before makeState, so the dives and routes are in place when
        // the page first loads.
        f.dives << dive;
    }
    // The three differ in where their count comes from. The wrecks' six dives are all in the
    // page's list, the night dives' three are known to the service alone, and the pool has no
    // count and no dives, which makes zero. The pool is also the one kept from print and display.
    f.fake.route("GET", "/categories",
                 FakeReply::json(200, R"({"items":[
                   {"id":"c-wreck","name":"Wrecks","dive_count":6},
                   {"id":"c-night","name":"Night dives","locked":true,"dive_count":3},
                   {"id":"c-pool","name":"Pool","printable":false,"displayed":false}]})"));
    // Egypt starts and ends on the same day, Dahab has only a start, and Someday has no date and a
    // count that no listed dive backs up. Dahab is the locked one.
    f.fake.route("GET", "/trips",
                 FakeReply::json(200, R"({"items":[
                   {"id":"t-eg","name":"Egypt 2025","started_on":"2025-04-27","ended_on":"2025-04-27"},
                   {"id":"t-da","name":"Dahab weekend","started_on":"2025-04-24","locked":true},
                   {"id":"t-none","name":"Someday","dive_count":2}]})"));
    // Shared trips come from a path of their own, yet the trips tab lists them among the diver's,
    // so the tests expect four trips in all.
    f.fake.route("GET", "/trips/shared",
                 FakeReply::json(200, R"({"items":[{"id":"t-sh","name":"Bonaire with Mia","dive_count":4}]})"));
    // The second school's rating of 0 stands for no rating, and its row must not show one. The
    // first school's city is also part of a trip's name, which the search test uses.
    f.fake.route("GET", "/operators",
                 FakeReply::json(200, R"({"items":[
                   {"id":"o1","name":"Blue Planet","city":"Dahab","country":"Egypt","rating":4,"dive_count":2},
                   {"id":"o2","name":"Zeeland Duikcentrum","city":"Zierikzee","country":"Nederland",
                    "agency_number":"PADI 1234","rating":0}]})"));
}

// What a stand-in screen completes with; the lambdas that stand in call these.
QCoro::Task<bool> catalogScreenAnswer(bool saved) { co_return saved; }
// The lambdas stay ordinary functions that return this task. A lambda that was itself a coroutine
// would read its captures from the lambda object each time it resumed, and that object would have
// to live until the end.
QCoro::Task<> catalogScreenClosed() { co_return; }

// Keeps the order of the list, so a comparison with expected names checks the sorting along with
// the filter.
QStringList namesOf(const QList<CatalogGroup> &groups) {
    QStringList out;
    for (const CatalogGroup &g : groups)
        out << g.name;
    return out;
}

QStringList namesOf(const QList<DiveSchool> &schools) {
    QStringList out;
    for (const DiveSchool &s : schools)
        out << s.name;
    return out;
}

// The page in a window with a navigator, so that snack bars show.
struct CatalogWindow {
    // Only borrows the page state, so a test has to create the state before the window; the window
    // then goes first. A constructor cannot report failure, so the outcome is left in loaded,
    // which each test checks before anything else.
    explicit CatalogWindow(LogbookPageState *page, QSize size = QSize(1280, 900))
        : h(size) {
        // Set before the QML loads, so that whatever asks for the current navigator during loading
        // already gets this one.
        AppNavigator::setCurrent(&navigator);
        loaded = h.loadData("import QtQuick\nimport Pelarvinde\nNavigatorHost {\n"
                            "    property LogbookPageState pageState\n"
                            "    LogbookPage { anchors.fill: parent; state: pageState }\n}\n",
                            {{QStringLiteral("navigator"), QVariant::fromValue(&navigator)},
                             {QStringLiteral("pageState"), QVariant::fromValue(page)}});
    }
    ~CatalogWindow() { AppNavigator::setCurrent(previous); }
    // Reads the text from the navigator's own snack bars instead of looking for an item in the
    // window.
    QString snack() const { return navigator.snackBars()->text(); }

    // Has to keep its initializer: it is read before the constructor's body replaces the current
    // navigator, and the destructor restores exactly this value.
    AppNavigator *previous = AppNavigator::current();
    AppNavigator navigator;
    QmlHarness h;
    bool loaded = false;
};

} // namespace

class LogbookCatalogTest : public QObject {
    Q_OBJECT
private slots:
    // Names, the kind word, the dives' own texts and, for schools, the place and country.
    void theSearchFiltersEachTab_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("trips");
        QTest::addColumn<QStringList>("schools");
        // Without a query everything is listed, sorted by name and not in the service's order,
        // which has the wrecks first. The shared trip is sorted in among the others.
        QTest::newRow("nothing") << "" << QStringList{"Night dives", "Pool", "Wrecks"}
                                 << QStringList{"Bonaire with Mia", "Dahab weekend", "Egypt 2025", "Someday"}
                                 << QStringList{"Blue Planet", "Zeeland Duikcentrum"};
        // A trip holding a dive of the category is found by the category's name.
        QTest::newRow("a name, any case") << "  WRECK " << QStringList{"Wrecks"} << QStringList{"Egypt 2025"}
                                          << QStringList{};
        // Part of the kind word is enough, so every category matches although none has these
        // letters in its name. Of the trips only Egypt is expected, whose dives are in a category;
        // Dahab's only dive is in none.
        QTest::newRow("the kind word") << "cat" << QStringList{"Night dives", "Pool", "Wrecks"}
                                       << QStringList{"Egypt 2025"} << QStringList{};
        // The site belongs to k1 alone. That dive is in the wrecks category and in the Egypt trip,
        // so it brings up both, although neither has the word in its name.
        QTest::newRow("a dive's site") << "thistlegorm" << QStringList{"Wrecks"} << QStringList{"Egypt 2025"}
                                       << QStringList{};
        // The same word finds a trip by its name and a school by its city. No category is
        // expected, since k7, the one dive of that trip, has none.
        QTest::newRow("a trip name and a city") << "dahab" << QStringList{} << QStringList{"Dahab weekend"}
                                                << QStringList{"Blue Planet"};
        // "eg" is also part of the kind word "category".
        QTest::newRow("a country code") << "eg" << QStringList{"Night dives", "Pool", "Wrecks"}
                                        << QStringList{"Egypt 2025"} << QStringList{"Blue Planet"};
        // Matches the end of the second school's agency number, so that field is searched too and
        // part of it is enough.
        QTest::newRow("an agency number") << "1234" << QStringList{} << QStringList{}
                                          << QStringList{"Zeeland Duikcentrum"};
        QTest::newRow("no match") << "zzz" << QStringList{} << QStringList{} << QStringList{};
    }
    void theSearchFiltersEachTab() {
        QFETCH(QString, query);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, trips);
        QFETCH(QStringList, schools);
        LogbookFixture f;
        fillCatalogLogbook(f);
        auto page = f.makeState();
        // There is no window and no waiting in this test. The lists are compared straight after
        // the query is set, so makeState has to return with the data loaded and the filter has to
        // take effect at once.
        page->setSearchText(query);
        LogbookCatalogTabs *tabs = page->catalogTabs();
        QCOMPARE(namesOf(tabs->visibleCategories()), categories);
        QCOMPARE(namesOf(tabs->visibleTrips()), trips);
        QCOMPARE(namesOf(tabs->visibleSchools()), schools);
        // The text for an empty tab quotes the query without the blanks around it but in the case
        // it was typed.
        const QString trimmed = query.trimmed();
        // A shelf that still has rows must give an empty text, so each row of the table checks
        // both outcomes. For "dahab" the categories get the text with the query, while trips and
        // schools get none.
        QCOMPARE(tabs->emptyText(LogbookCatalogTabs::categoriesShelf),
                 categories.isEmpty() ? l10n::t("logbookNoneCatsFor", {{QStringLiteral("query"), trimmed}}) : QString());
        QCOMPARE(tabs->emptyText(LogbookCatalogTabs::tripsShelf),
                 trips.isEmpty() ? l10n::t("logbookNoneTripsFor", {{QStringLiteral("query"), trimmed}}) : QString());
        QCOMPARE(tabs->emptyText(LogbookCatalogTabs::schoolsShelf),
                 schools.isEmpty() ? l10n::t("logbookNoneSchoolsFor", {{QStringLiteral("query"), trimmed}})
                                   : QString());
    }

    // A tab without records says so whatever the query; while the first load runs it says
    // nothing at all.
    void emptyTabsSayWhyOnScreen() {
        LogbookFixture f;
        f.fake.route("GET", "/operators", FakeReply::json(200, R"({"items":[]})"));
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        struct Tab {
            const char *key;
            const char *empty;
        };
        // With no records at all the text must be the plain one, even while "reef" is being
        // searched for. The texts that quote the query, checked in the test above, are for tabs
        // that do have records.
        for (const Tab &tab : {Tab{"logbook-tab-categories", "logbookNoCats"}, Tab{"logbook-tab-trips", "logbookNoTrips"}}) {
            QVERIFY(w.h.click(QString::fromLatin1(tab.key)));
            page->setSearchText(QStringLiteral("reef"));
            QVERIFY(w.h.waitFor([&] { return w.h.text(QStringLiteral("logbook-empty")) == l10n::t(tab.empty); }));
            // Leaves the next tab without a query, so that each pass and the schools' check after
            // the loop start from the same state.
            page->clearSearch();
        }
        QVERIFY(w.h.click(QStringLiteral("logbook-tab-operators")));
        QCOMPARE(w.h.text(QStringLiteral("logbook-empty")), l10n::t("logbookNoSchools"));
        // A load that runs with no school yet: no text until the schools are known.
        f.fake.route("GET", "/dives", FakeReply::silent());
        // The dives' path has just been set to give no answer, so this reload stays under way and
        // loading() remains true while the empty text is looked for.
        page->reload();
        QVERIFY(w.h.waitFor([&] { return page->loading(); }));
        QVERIFY(!w.h.isShown(QStringLiteral("logbook-empty")));
    }

    // The sites tab has no text of its own for a search: one that hides every site says
    // what a diver without sites sees.
    void aSearchThatHidesEverySiteSaysThereAreNone() {
        LogbookFixture f;
        f.fake.route("GET", "/sites/mine",
                     FakeReply::json(200, R"({"items":[{"id":"p1","name":"Thistlegorm","dive_count":1}]})"));
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        QVERIFY(w.h.click(QStringLiteral("logbook-tab-sites")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-site-p1")));
        // Makes sure the text is absent while a site is listed, so its appearance below is due to
        // the search.
        QVERIFY(!w.h.isShown(QStringLiteral("logbook-empty")));
        // Nothing in the only site's name matches. The expected text is the one without a query in
        // it, unlike on the catalogue tabs.
        page->setSearchText(QStringLiteral("  zeeland "));
        QVERIFY(w.h.waitFor([&] { return w.h.text(QStringLiteral("logbook-empty")) == l10n::t("logbookNoOwnSites"); }));
        QVERIFY(w.h.isShown(QStringLiteral("logbook-empty")));
        QVERIFY(w.h.waitFor([&] { return !w.h.isShown(QStringLiteral("logbook-site-p1")); }));
    }

    // The subtitle's parts in their order, the dates of a trip and its cover photo.
    void rowsSayWhatTheyHold() {
        LogbookFixture f;
        fillCatalogLogbook(f);
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        QVERIFY(w.h.click(QStringLiteral("logbook-tab-categories")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-category-c-wreck")));
        const QString dot = QStringLiteral(" \u00B7 ");
        const QString number7 = l10n::t("diveNumberLabel", {{QStringLiteral("number"), QStringLiteral("7")}});
        // Four dives are named and the rest become an ellipsis: of the six, Gavershoek and Vobster
        // Quay are left out. The third has no site and is called by its number, 7. The ellipsis
        // follows a separator dot, not a comma.
        QCOMPARE(w.h.text(QStringLiteral("logbook-category-subtitle-c-wreck")),
                 l10n::t("nDivesPlain", {{QStringLiteral("count"), QStringLiteral("6")}}) + dot +
                     QStringLiteral("Thistlegorm, Ras Mohammed, ") + number7 + QStringLiteral(", Zeelandbrug") + dot +
                     QStringLiteral("\u2026"));
        // Not one of its dives in the page's list: the service's count, no names.
        QCOMPARE(w.h.text(QStringLiteral("logbook-category-subtitle-c-night")),
                 l10n::t("nDivesPlain", {{QStringLiteral("count"), QStringLiteral("3")}}) + dot +
                     QStringLiteral("Locked"));
        // A record without dive_count and without listed dives says zero rather than leaving the
        // count away. The remark about printing comes before the one about being hidden.
        QCOMPARE(w.h.text(QStringLiteral("logbook-category-subtitle-c-pool")),
                 l10n::t("nDivesPlain", {{QStringLiteral("count"), QStringLiteral("0")}}) + dot + l10n::t("doNotPrint") +
                     dot + QStringLiteral("Hidden"));
        QCOMPARE(w.h.property(QStringLiteral("logbook-tab-categories-count"), "text").toString(), QStringLiteral("3"));

        QVERIFY(w.h.click(QStringLiteral("logbook-tab-trips")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-trip-t-eg")));
        const auto dives = [](int n) { return l10n::t("slideshowTripDives", {{QStringLiteral("count"), QString::number(n)}}); };
        // Start and end fall on the same day, so the date is expected once and not as a range. It
        // is the record's date: the trip's two listed dives are from 29 and 30 April.
        const QString eg = formatDate(QDateTime(QDate(2025, 4, 27), QTime(0, 0)));
        QCOMPARE(w.h.text(QStringLiteral("logbook-trip-subtitle-t-eg")), dives(2) + dot + eg);
        const QString da = formatDate(QDateTime(QDate(2025, 4, 24), QTime(0, 0)));
        QCOMPARE(w.h.text(QStringLiteral("logbook-trip-subtitle-t-da")), dives(1) + dot + da);
        // A trip without dates ends after its count, with no separator left hanging. The count is
        // the service's, as no listed dive belongs to this trip.
        QCOMPARE(w.h.text(QStringLiteral("logbook-trip-subtitle-t-none")), dives(2));
        // The first dive's photo is only blanks: the second dive's is the cover.
        const QList<QVariantMap> &rows = page->catalogTabs()->tripRows()->rows();
        // Looked up by id, because the rows are sorted by name and the position would shift with
        // any new trip in the catalogue.
        const auto eg2025 = std::find_if(rows.begin(), rows.end(), [](const QVariantMap &r) {
            return r.value(QStringLiteral("itemId")) == QLatin1String("t-eg");
        });
        // Must hold before the iterator is read on the next line; the end of the list has no row
        // behind it.
        QVERIFY(eg2025 != rows.end());
        QCOMPARE(eg2025->value(QStringLiteral("coverUrl")).toString(), QStringLiteral("https://img.example.org/ras.jpg"));

        QVERIFY(w.h.click(QStringLiteral("logbook-tab-operators")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-operator-o1")));
        QCOMPARE(w.h.text(QStringLiteral("logbook-operator-rating-o1")), QStringLiteral("4/5"));
        // The second school's rating is 0, which shows no rating at all instead of "0/5".
        QVERIFY(!w.h.isShown(QStringLiteral("logbook-operator-rating-o2")));
        // The parts come as place, country and count. The rating has an item of its own and is not
        // among them.
        QCOMPARE(w.h.text(QStringLiteral("logbook-operator-subtitle-o1")),
                 QStringLiteral("Dahab") + dot + QStringLiteral("Egypt") + dot + l10n::t("nDivesPlain", {{QStringLiteral("count"), QStringLiteral("2")}}));
    }

    // Wide, the actions are buttons; compact, items of one overflow menu. A locked record
    // offers no delete, a shared trip nothing, and an action whose screen is missing is
    // not offered.
    void eachRowOffersItsActions_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("screens");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("tabKey");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // Six cases in two layouts, twelve rows in all. The layout is part of the name so that a
        // failure tells which of the two it was.
        for (const bool compact : {false, true}) {
            const char *layout = compact ? "compact: " : "wide: ";
            QTest::addRow("%scategory", layout) << compact << true << "logbook-category-" << "logbook-tab-categories"
                                                << "c-wreck" << QStringList{"slideshow", "convert", "edit", "delete"}
                                                << QStringList{};
            // A lock takes away the delete alone; the record can still be edited, converted and
            // shown.
            QTest::addRow("%slocked category", layout)
                << compact << true << "logbook-category-" << "logbook-tab-categories" << "c-night"
                << QStringList{"slideshow", "convert", "edit"} << QStringList{"delete"};
            // Converting and deleting are asked about in the page's own dialogs and stay on offer
            // without any screen. The slideshow and the editor have nowhere to go and disappear.
            QTest::addRow("%scategory without screens", layout)
                << compact << false << "logbook-category-" << "logbook-tab-categories" << "c-wreck"
                << QStringList{"convert", "delete"} << QStringList{"slideshow", "edit"};
            // Opening the trip is an entry of the compact menu only. In the wide layout there is
            // no button for it, and a click on the row itself opens the trip, as the shared trip's
            // test does.
            QTest::addRow("%strip", layout) << compact << true << "logbook-trip-" << "logbook-tab-trips" << "t-eg"
                                            << (QStringList{"slideshow", "edit", "delete"} +
                                                (compact ? QStringList{"open"} : QStringList{}))
                                            << (compact ? QStringList{} : QStringList{"open"});
            QTest::addRow("%slocked trip", layout)
                << compact << true << "logbook-trip-" << "logbook-tab-trips" << "t-da"
                << QStringList{"slideshow", "edit"} << QStringList{"delete"};
            QTest::addRow("%sschool", layout) << compact << true << "logbook-operator-" << "logbook-tab-operators"
                                              << "o1" << QStringList{"edit", "delete"} << QStringList{};
        }
    }
    void eachRowOffersItsActions() {
        QFETCH(bool, compact);
        QFETCH(bool, screens);
        QFETCH(QString, prefix);
        QFETCH(QString, tabKey);
        QFETCH(QString, id);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        LogbookFixture f;
        fillCatalogLogbook(f);
        // Set before makeState, like the routes. None of these is opened in this test; what counts
        // is whether a screen is there at all.
        if (screens) {
            f.catalogScreens.editCategory = [](CatalogGroup) { return catalogScreenAnswer(false); };
            f.catalogScreens.editTrip = [](CatalogGroup) { return catalogScreenAnswer(false); };
            f.catalogScreens.editOperator = [](DiveSchool) { return catalogScreenAnswer(false); };
            f.catalogScreens.openSlideshow = [](SlideshowOpening) { return catalogScreenClosed(); };
        }
        auto page = f.makeState();
        CatalogWindow w(page.get(), compact ? QSize(640, 900) : QSize(1280, 900));
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        QVERIFY(w.h.click(tabKey));
        QVERIFY(w.h.waitForShown(prefix + id));
        const QString more = prefix + QStringLiteral("more-") + id;
        QCOMPARE(w.h.isShown(more), compact);
        if (compact) {
            // The menu's entries share their names with the wide buttons, so this has to be
            // checked while the menu is still closed.
            QVERIFY(!w.h.isShown(prefix + QStringLiteral("edit-") + id));
            QCOMPARE(nameAScreenReaderHears(w.h.find(more)), QStringLiteral("More"));
            QVERIFY(w.h.click(more));
            // Waits for the first expected entry, which means that the shown list of a row in the
            // table must not be empty. The hidden actions are looked for only after this, when a
            // wrongly offered one would be visible.
            QVERIFY(w.h.waitForShown(prefix + shown.first() + QLatin1Char('-') + id));
        }
        for (const QString &action : shown)
            QVERIFY2(w.h.isShown(prefix + action + QLatin1Char('-') + id), qPrintable(action));
        for (const QString &action : hidden)
            QVERIFY2(!w.h.isShown(prefix + action + QLatin1Char('-') + id), qPrintable(action));
    }

    // A trip shared with the diver has neither buttons nor a menu, and opens its dossier
    // with the page's dives all the same.
    void aSharedTripOnlyOpensItsDossier() {
        LogbookFixture f;
        fillCatalogLogbook(f);
        QStringList opened;
        qsizetype handed = 0;
        f.catalogScreens.openTripDossier = [&](CatalogGroup trip, QList<DiveListItem> dives) {
            opened << trip.id;
            handed = dives.size();
            return catalogScreenClosed();
        };
        // With this screen in place the slideshow would be offered on an own trip. Its absence
        // further down is therefore due to the trip being shared and not to a missing screen.
        f.catalogScreens.openSlideshow = [](SlideshowOpening) { return catalogScreenClosed(); };
        // One state serves both windows in turn, so the openings add up: one after the wide
        // window, two after the compact one.
        auto page = f.makeState();
        for (const bool compact : {false, true}) {
            CatalogWindow w(page.get(), compact ? QSize(640, 900) : QSize(1280, 900));
            QVERIFY2(w.loaded, qPrintable(w.h.error()));
            QVERIFY(w.h.click(QStringLiteral("logbook-tab-trips")));
            QVERIFY(w.h.waitForShown(QStringLiteral("logbook-trip-t-sh")));
            QVERIFY(!w.h.isShown(QStringLiteral("logbook-trip-more-t-sh")));
            QVERIFY(!w.h.isShown(QStringLiteral("logbook-trip-slideshow-t-sh")));
            QVERIFY(w.h.click(QStringLiteral("logbook-trip-t-sh")));
            QVERIFY(w.h.waitFor([&] { return opened.size() == (compact ? 2 : 1); }));
            // Goes back to the dives before the window closes, so the next window does not start
            // out on the trips tab.
            page->setTab(LogbookPageState::divesTab);
        }
        QCOMPARE(opened, (QStringList{"t-sh", "t-sh"}));
        // All eight dives of the page are handed over, not a selection: no listed dive belongs to
        // the shared trip.
        QCOMPARE(handed, 8);
    }

    // Each action hands its screen the row's record; a save reloads the page, a cancel
    // does not.
    void actionsOpenTheirScreensWithTheRecord() {
        LogbookFixture f;
        fillCatalogLogbook(f);
        QStringList calls;
        bool saves = true;
        SlideshowOpening lastShow;
        f.catalogScreens.editCategory = [&](CatalogGroup g) {
            calls << QStringLiteral("category ") + g.id;
            return catalogScreenAnswer(saves);
        };
        f.catalogScreens.editTrip = [&](CatalogGroup g) {
            calls << QStringLiteral("trip ") + g.id;
            return catalogScreenAnswer(saves);
        };
        f.catalogScreens.editOperator = [&](DiveSchool s) {
            calls << QStringLiteral("operator ") + s.id + QLatin1Char(' ') + s.name;
            return catalogScreenAnswer(saves);
        };
        f.catalogScreens.openSlideshow = [&](SlideshowOpening opening) {
            lastShow = opening;
            return catalogScreenClosed();
        };
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        // The number of times the schools were read stands for the number of page loads. The tests
        // compare it with a value taken just before the action, since the first load counts as
        // well.
        const auto loads = [&] { return f.fake.count("GET", "/operators"); };

        QVERIFY(w.h.click(QStringLiteral("logbook-tab-categories")));
        int before = loads();
        QVERIFY(w.h.click(QStringLiteral("logbook-category-edit-c-wreck")));
        QVERIFY(w.h.waitFor([&] { return loads() == before + 1; }));
        QVERIFY(w.h.click(QStringLiteral("logbook-category-slideshow-c-wreck")));
        // Compared without waiting, so the click has to have called the slideshow's screen by the
        // time it returns. A category's show carries the category's id and no trip.
        QCOMPARE(lastShow.categoryId, std::optional<QString>(QStringLiteral("c-wreck")));
        QVERIFY(!lastShow.tripId);
        QCOMPARE(lastShow.title, QStringLiteral("Wrecks"));

        QVERIFY(w.h.click(QStringLiteral("logbook-tab-trips")));
        before = loads();
        QVERIFY(w.h.click(QStringLiteral("logbook-trip-edit-t-eg")));
        QVERIFY(w.h.waitFor([&] { return loads() == before + 1; }));
        // This trip has no dive in the page's list, and its slideshow opens all the same with the
        // trip's id. The whole record is replaced, so the category's id from the show before must
        // be gone.
        QVERIFY(w.h.click(QStringLiteral("logbook-trip-slideshow-t-none")));
        QCOMPARE(lastShow.tripId, std::optional<QString>(QStringLiteral("t-none")));
        QVERIFY(!lastShow.categoryId);

        // A tap on a school picks and tints it, then opens the editor; cancelling keeps the
        // pick and reloads nothing.
        saves = false;
        QVERIFY(w.h.click(QStringLiteral("logbook-tab-operators")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-operator-o2")));
        before = loads();
        QVERIFY(w.h.click(QStringLiteral("logbook-operator-o2")));
        // The third call, after the category's and the trip's editors. Slideshows are not written
        // to this list.
        QVERIFY(w.h.waitFor([&] { return calls.size() == 3; }));
        QCOMPARE(page->picked(), QStringLiteral("operator:o2"));
        // Gives a wrong reload the time to show up in the count before it is compared with the
        // earlier one.
        w.h.settle();
        QCOMPARE(loads(), before);
        QCOMPARE(calls, (QStringList{"category c-wreck", "trip t-eg", "operator o2 Zeeland Duikcentrum"}));
        // A copy of the rows, so that begin and end below belong to one and the same list.
        const auto row = page->catalogTabs()->schoolRows()->rows();
        QVERIFY(std::any_of(row.begin(), row.end(), [](const QVariantMap &r) {
            return r.value(QStringLiteral("itemId")) == QLatin1String("o2") && r.value(QStringLiteral("picked")).toBool();
        }));
    }

    // A tap on a category shows its dives: the dives tab, searched by the category's name.
    void aCategoryShowsItsDivesInTheDivesTab() {
        LogbookFixture f;
        fillCatalogLogbook(f);
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        QVERIFY(w.h.click(QStringLiteral("logbook-tab-categories")));
        QVERIFY(w.h.click(QStringLiteral("logbook-category-c-wreck")));
        QVERIFY(w.h.waitFor([&] { return page->tab() == LogbookPageState::divesTab; }));
        // The tap leaves the category's name in the search field, where the diver can see why the
        // list is shorter and clear it.
        QCOMPARE(w.h.text(QStringLiteral("logbook-search")), QStringLiteral("Wrecks"));
        // Vobster Quay does not contain the search word; the dive is found through its category.
        // Canyon has no category and must be gone.
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-dive-k6")));
        QVERIFY(!w.h.isShown(QStringLiteral("logbook-dive-k8")));
    }

    // The delete asks with the count the page knows, else the service's, and deletes with
    // the cascade only then; a refusal shows in the snack bar and the row stays.
    void deletingAsksWithTheCountAndCascades_data() {
        QTest::addColumn<QString>("tabKey");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("cascade");
        QTest::addColumn<QString>("title");
        // Builds the arguments for the dialog's text. The texts are looked up while the table is
        // being filled, so the language must be the same then as when the test itself runs.
        const auto args = [](const char *name, int count) {
            return CopyArgs{{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("count"), QString::number(count)}};
        };
        // The six dives are counted in the page's own list, and deleting them along with the
        // category needs the cascade.
        QTest::newRow("dives in the page") << "logbook-tab-categories" << "c-wreck" << "/categories/c-wreck"
                                           << l10n::t("deleteCatCascadeBody", args("Wrecks", 6)) << "1"
                                           << l10n::t("deleteCatQ");
        // No listed dive belongs to this trip, so the 2 in the text can only be the service's
        // count. It is enough to ask for the cascade.
        QTest::newRow("dives only on the service") << "logbook-tab-trips" << "t-none" << "/trips/t-none"
                                                   << l10n::t("deleteTripCascadeBody", args("Someday", 2)) << "1"
                                                   << l10n::t("deleteTripQ");
        // With nothing to take along the shorter text is used and no cascade is requested. The
        // expected value is empty, which is also what QUrlQuery returns for a key that is not
        // there.
        QTest::newRow("no dives") << "logbook-tab-categories" << "c-pool" << "/categories/c-pool"
                                  << l10n::t("deleteNamedGone", args("Pool", 0)) << "" << l10n::t("deleteCatQ");
    }
    void deletingAsksWithTheCountAndCascades() {
        QFETCH(QString, tabKey);
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, cascade);
        QFETCH(QString, title);
        LogbookFixture f;
        fillCatalogLogbook(f);
        // The first deletion is refused and the second succeeds, so the two passes of the loop see
        // the same dialog with different outcomes.
        f.fake.routeSequence("DELETE", path, {FakeReply::json(409, "{}"), FakeReply::empty(204)});
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        QVERIFY(w.h.click(tabKey));
        const bool trip = tabKey.endsWith(QLatin1String("trips"));
        const QString prefix = trip ? QStringLiteral("logbook-trip-") : QStringLiteral("logbook-category-");
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(w.h.click(prefix + QStringLiteral("delete-") + id));
            // The trips' question uses the category dialog's names too, so only the title and the
            // body tell the two apart.
            QVERIFY(w.h.waitForShown(QStringLiteral("logbook-category-delete-confirm")));
            QCOMPARE(w.h.text(QStringLiteral("logbook-category-delete-body")), body);
            QCOMPARE(w.h.property(QStringLiteral("logbook-category-delete-confirm"), "title").toString(), title);
            const int loads = f.fake.count("GET", "/operators");
            QVERIFY(w.h.click(QStringLiteral("logbook-category-delete-yes")));
            QVERIFY(w.h.waitFor([&] { return f.fake.count("DELETE", path) == attempt + 1; }));
            // The record of requests also holds the one from the first pass, so the latest has to
            // be taken.
            const FakeRequest sent = f.fake.requests("DELETE", path).last();
            QCOMPARE(sent.query.queryItemValue(QStringLiteral("cascade")), cascade);
            if (attempt == 0) {
                // The text follows from the 409 and the kind of record. The answer's body is empty
                // JSON, and even the pool, which has no dives, is refused with the categories'
                // text.
                const char *refusal = trip ? "errTripHasDives" : "errCatHasDives";
                QVERIFY(w.h.waitFor([&] { return w.snack() == l10n::t(refusal); }));
                QVERIFY(w.h.isShown(prefix + id));
                // A refusal changed nothing on the service, so the page is not read again. After
                // the successful pass it is read once more.
                QCOMPARE(f.fake.count("GET", "/operators"), loads);
            } else {
                QVERIFY(w.h.waitFor([&] { return f.fake.count("GET", "/operators") == loads + 1; }));
            }
        }
    }

    // Cancelling, Escape and a press beside the dialog all delete nothing.
    void aQuestionAnsweredNoWritesNothing() {
        LogbookFixture f;
        fillCatalogLogbook(f);
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        QVERIFY(w.h.click(QStringLiteral("logbook-tab-operators")));
        QVERIFY(w.h.click(QStringLiteral("logbook-operator-delete-o2")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-operator-delete-confirm")));
        // A school's question names the school and gives no count, unlike the one for a category
        // with dives.
        QCOMPARE(w.h.text(QStringLiteral("logbook-operator-delete-body")),
                 l10n::t("deleteNamedGone", {{QStringLiteral("name"), QStringLiteral("Zeeland Duikcentrum")}}));
        QVERIFY(w.h.click(QStringLiteral("logbook-operator-delete-cancel")));
        // The dialog has to be gone before the delete is clicked again, or the next wait could be
        // met by the old one.
        QVERIFY(w.h.waitFor([&] { return !w.h.isShown(QStringLiteral("logbook-operator-delete-confirm")); }));
        QVERIFY(w.h.click(QStringLiteral("logbook-operator-delete-o2")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-operator-delete-confirm")));
        w.h.press(Qt::Key_Escape);
        QVERIFY(w.h.waitFor([&] { return !w.h.isShown(QStringLiteral("logbook-operator-delete-confirm")); }));
        // The state itself must have dropped the question too, and not just the window.
        QCOMPARE(page->catalogTabs()->confirmKind(), QString());
        w.h.settle();
        QCOMPARE(f.fake.count("DELETE", "/operators/o2"), 0);
    }

    // A school with dives is refused with its own text and stays; one without goes.
    void aSchoolWithDivesIsNotDeleted() {
        LogbookFixture f;
        fillCatalogLogbook(f);
        // The error in the answer goes with the schools' own text in the snack bar.
        f.fake.route("DELETE", "/operators/o1", FakeReply::json(409, R"({"error":"dives_attached"})"));
        f.fake.route("DELETE", "/operators/o2", FakeReply::empty(204));
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        QVERIFY(w.h.click(QStringLiteral("logbook-tab-operators")));
        QVERIFY(w.h.click(QStringLiteral("logbook-operator-delete-o1")));
        QVERIFY(w.h.click(QStringLiteral("logbook-operator-delete-yes")));
        QVERIFY(w.h.waitFor([&] { return w.snack() == l10n::t("errSchoolHasDives"); }));
        QVERIFY(w.h.isShown(QStringLiteral("logbook-operator-o1")));
        // Taken after the refusal and before the second delete, so the single reload expected
        // below belongs to the deletion that went through.
        const int loads = f.fake.count("GET", "/operators");
        QVERIFY(w.h.click(QStringLiteral("logbook-operator-delete-o2")));
        QVERIFY(w.h.click(QStringLiteral("logbook-operator-delete-yes")));
        QVERIFY(w.h.waitFor([&] { return f.fake.count("GET", "/operators") == loads + 1; }));
        QCOMPARE(f.fake.count("DELETE", "/operators/o2"), 1);
    }

    // The convert dialog counts the category's dives in the page's list only (the service's
    // count stays out of it), starts unchecked each time, sends the box's answer, says how
    // many dives moved and opens the new trip's dossier with the reloaded dives.
    void convertingACategoryOpensTheNewTrip() {
        LogbookFixture f;
        fillCatalogLogbook(f);
        // The answer brings the new trip and the number of dives moved. Both are used further
        // down: the trip for the dossier, the number for the snack bar.
        f.fake.route("POST", "/categories/c-night/convert-to-trip",
                     FakeReply::json(200, R"({"trip":{"id":"t-new","name":"Night dives","dive_count":3},"converted":3})"));
        QStringList opened;
        f.catalogScreens.openTripDossier = [&](CatalogGroup trip, QList<DiveListItem>) {
            opened << trip.id + QLatin1Char(' ') + trip.name;
            return catalogScreenClosed();
        };
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        QVERIFY(w.h.click(QStringLiteral("logbook-tab-categories")));
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-c-wreck")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-category-convert-confirm")));
        // All six wrecks are in the page's list, so here the count would be the same from either
        // source. The night dives below tell the two apart.
        QCOMPARE(w.h.text(QStringLiteral("logbook-category-convert-body")),
                 l10n::t("tripConvertBody",
                         {{QStringLiteral("name"), QStringLiteral("Wrecks")}, {QStringLiteral("count"), QStringLiteral("6")}}));
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-cancel")));
        QVERIFY(w.h.waitFor([&] { return !w.h.isShown(QStringLiteral("logbook-category-convert-confirm")); }));
        // The service counts 3, none of them in the page's list.
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-c-night")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-category-convert-confirm")));
        QCOMPARE(w.h.text(QStringLiteral("logbook-category-convert-body")),
                 l10n::t("tripConvertBody",
                         {{QStringLiteral("name"), QStringLiteral("Night dives")}, {QStringLiteral("count"), QStringLiteral("0")}}));
        QVERIFY(!w.h.property(QStringLiteral("logbook-category-convert-clear"), "checked").toBool());
        // Ticks the box and then cancels, so that the reopened dialog can show that the tick was
        // not kept.
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-clear")));
        QVERIFY(w.h.property(QStringLiteral("logbook-category-convert-clear"), "checked").toBool());
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-cancel")));
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-c-night")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-category-convert-confirm")));
        QVERIFY(!w.h.property(QStringLiteral("logbook-category-convert-clear"), "checked").toBool());
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-clear")));
        // Taken before the conversion is confirmed, so that the reload it causes can be counted.
        const int loads = f.fake.count("GET", "/operators");
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-yes")));
        QVERIFY(w.h.waitFor([&] { return opened.size() == 1; }));
        QCOMPARE(opened.first(), QStringLiteral("t-new Night dives"));
        // Compared at once, without polling: by the time the dossier opens the reload must already
        // have asked the service, or the dossier would get the old dives.
        QCOMPARE(f.fake.count("GET", "/operators"), loads + 1);
        // The body is compared byte for byte, so it must hold this one key and nothing else. The
        // value is true because the box was ticked before confirming.
        QCOMPARE(f.fake.requests("POST", "/categories/c-night/convert-to-trip").first().body,
                 QByteArray(R"({"clear_category":true})"));
        // The number is the 3 the service says it moved, although the dialog had announced 0 for
        // the same category.
        QCOMPARE(w.snack(), l10n::t("tripConvertOk", {{QStringLiteral("count"), QStringLiteral("3")},
                                                      {QStringLiteral("name"), QStringLiteral("Night dives")}}));
    }

    // Dives already in another trip stay there; the snack bar says how many besides how
    // many moved.
    void aConversionTellsTheDivesItLeftInTheirTrips() {
        LogbookFixture f;
        fillCatalogLogbook(f);
        // Two dives moved and one stayed in its trip. The skipped count in the answer is what
        // selects the longer text; the test before this one has no such field and gets the
        // shorter.
        f.fake.route("POST", "/categories/c-night/convert-to-trip",
                     FakeReply::json(200, R"({"trip":{"id":"t-new","name":"Night dives","dive_count":2},)"
                                          R"("converted":2,"skipped":1})"));
        f.catalogScreens.openTripDossier = [](CatalogGroup, QList<DiveListItem>) { return catalogScreenClosed(); };
        auto page = f.makeState();
        CatalogWindow w(page.get());
        QVERIFY2(w.loaded, qPrintable(w.h.error()));
        QVERIFY(w.h.click(QStringLiteral("logbook-tab-categories")));
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-c-night")));
        QVERIFY(w.h.waitForShown(QStringLiteral("logbook-category-convert-confirm")));
        QVERIFY(w.h.click(QStringLiteral("logbook-category-convert-yes")));
        // Waits for any text and compares afterwards, so a wrong text is printed next to the
        // expected one instead of ending in a plain timeout.
        QVERIFY(w.h.waitFor([&] { return !w.snack().isEmpty(); }));
        QCOMPARE(w.snack(), l10n::t("tripConvertOkSkipped", {{QStringLiteral("count"), QStringLiteral("2")},
                                                             {QStringLiteral("name"), QStringLiteral("Night dives")},
                                                             {QStringLiteral("skipped"), QStringLiteral("1")}}));
    }

    // The three tabs drawn large and small, light and dark, with every control named;
    // with PELARVINDE_SHOTS_DIR set the pictures are written there to be looked at.
    void drawsTheThreeTabs_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1600x1000 light") << QSize(1600, 1000) << false;
        QTest::newRow("1600x1000 dark") << QSize(1600, 1000) << true;
        QTest::newRow("900x700 light") << QSize(900, 700) << false;
        QTest::newRow("900x700 dark") << QSize(900, 700) << true;
    }
    void drawsTheThreeTabs() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        UiCopy::bind(QStringLiteral("en"));
        LogbookFixture f;
        fillCatalogLogbook(f);
        // The screens are set so that the rows are drawn and checked with all their actions;
        // without them the edit and slideshow buttons would be missing. None of them is opened.
        f.catalogScreens.editCategory = [](CatalogGroup) { return catalogScreenAnswer(false); };
        f.catalogScreens.editTrip = [](CatalogGroup) { return catalogScreenAnswer(false); };
        f.catalogScreens.editOperator = [](DiveSchool) { return catalogScreenAnswer(false); };
        f.catalogScreens.openSlideshow = [](SlideshowOpening) { return catalogScreenClosed(); };
        auto page = f.makeState();
        QmlHarness h(size, dark);
        QQuickItem *root = h.load(QStringLiteral("LogbookPage"), {{QStringLiteral("state"), QVariant::fromValue(page.get())}});
        QVERIFY2(root, qPrintable(h.error()));
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS_DIR");
        // The tab to click, a row whose appearance shows that the tab is filled, and the word that
        // starts the picture's file name.
        struct Shot {
            const char *tab;
            const char *row;
            const char *name;
        };
        for (const Shot &shot : {Shot{"logbook-tab-trips", "logbook-trip-t-eg", "trips"},
                                 Shot{"logbook-tab-categories", "logbook-category-c-wreck", "categories"},
                                 Shot{"logbook-tab-operators", "logbook-operator-o1", "schools"}}) {
            QVERIFY(h.click(QString::fromLatin1(shot.tab)));
            QVERIFY(h.waitForShown(QString::fromLatin1(shot.row)));
            h.settle();
            // Runs for each tab, since the check can only see the controls that exist while that
            // tab is open.
            QVERIFY_ACCESSIBLE_NAMES(root);
            // Goes on with the next tab rather than leaving the test, so the names are checked on
            // all three even when no pictures are wanted.
            if (folder.isEmpty()) continue;
            QDir().mkpath(folder);
            // The trips in the dark theme at the large size, for example, become
            // trips-1600x1000-dark.png. A picture that cannot be written fails the test.
            QVERIFY(h.grab().save(QDir(folder).filePath(QStringLiteral("%1-%2x%3-%4.png")
                                                             .arg(QString::fromLatin1(shot.name))
                                                             .arg(size.width())
                                                             .arg(size.height())
                                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))));
        }
    }

    // The one sort direction reaches the catalogue tabs too: Z to A set on the categories
    // still holds on the trips.
    void theOneDirectionHoldsOnEveryCatalogTab() {
        LogbookFixture f;
        fillCatalogLogbook(f);
        auto page = f.makeState();
        // Works on the page state alone; no window is needed to see the order and the labels.
        page->setTab(page->categoriesTab());
        QCOMPARE(page->sortLabel(), l10n::t("sortAZ"));
        page->toggleSort();
        QCOMPARE(page->sortLabel(), l10n::t("sortZA"));
        // The exact reverse of the order the search test expects without a query.
        QCOMPARE(namesOf(page->catalogTabs()->visibleCategories()), (QStringList{"Wrecks", "Pool", "Night dives"}));
        page->setTab(LogbookPageState::tripsTab);
        QCOMPARE(page->sortLabel(), l10n::t("sortZA"));
        QStringList trips = namesOf(page->catalogTabs()->visibleTrips());
        // Compares in lower case, so capitals do not affect the order. Descending here means
        // Someday, Egypt 2025, Dahab weekend and Bonaire with Mia.
        QVERIFY(std::is_sorted(trips.begin(), trips.end(),
                               [](const QString &a, const QString &b) { return a.toLower() > b.toLower(); }));
        QCOMPARE(page->searchHint(), l10n::t("logbookSearchTrips"));
        // Three trips of the diver's own and the shared one.
        QCOMPARE(page->summary(), l10n::t("nTrips", {{QStringLiteral("count"), QStringLiteral("4")}}));
        // Turned back on the trips this time and read on the categories, which shows that the
        // direction carries over both ways.
        page->toggleSort();
        page->setTab(page->categoriesTab());
        QCOMPARE(page->sortLabel(), l10n::t("sortAZ"));
        QCOMPARE(namesOf(page->catalogTabs()->visibleCategories()), (QStringList{"Night dives", "Pool", "Wrecks"}));
    }
};

PELARVINDE_TEST(LogbookCatalogTest)
#include "tst_logbookcatalog.moc"
