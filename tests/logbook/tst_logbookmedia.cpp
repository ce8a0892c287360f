// The logbook's media tab against a fake service, in a window: the rows' titles and
// subtitles, the search over titles, types and facts, the order, the empty texts, and the
// row actions (editing through the media editor, sharing, deleting).
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QTest>

using namespace testing;

namespace {

// The items differ in what they lack: v1 and p2 have no title, p1 has spaces around its title and
// a taking date other than its creation date, and p3 has no date. By creation, newest first, the
// order is p1, v1, p2, p3.
const QByteArray kLibrary = R"({"total":4,"items":[
  {"id":"v1","content_type":"video/mp4","created_at":"2024-05-02T10:00:00Z"},
  {"id":"p1","content_type":"image/jpeg","title":"  Turtle  ","created_at":"2024-05-03T10:00:00Z",
   "exif_taken_at":"2023-08-01T10:00:00Z","exif":{"camera_model":"TG-7"}},
  {"id":"p2","content_type":"image/png","created_at":"2024-05-01T10:00:00Z"},
  {"id":"p3","content_type":"image/jpeg","title":"Wreck"}]})";

// Builds the expected day in local time, so the comparison holds in whatever time zone the test
// runs. The text must be a valid ISO time, as the parsed result is used without a check.
QString logbookMediaDay(const char *iso) {
    return formatDate(Instant::parseIso(QStringView(QString::fromLatin1(iso)))->toLocal().toDateTime());
}

// Puts the logbook page into a test window with its own fake service and navigator. While a rig
// lives, its navigator is the current one; the destructor puts the previous one back, so no later
// test is left with a pointer to a destroyed object.
struct LogbookMediaRig {
    LogbookMediaRig(const QByteArray &library = kLibrary) {
        // The route is set in the constructor so that it is in place when open() creates the state
        // and loads it.
        f.fake.route("GET", "/me/media", FakeReply::json(200, library));
        previous = AppNavigator::current();
        AppNavigator::setCurrent(&navigator);
    }
    ~LogbookMediaRig() { AppNavigator::setCurrent(previous); }
    // Creates the state first, because the QML gets a plain pointer to it while the rig keeps
    // ownership. The result is false if the QML does not load or the media tab cannot be clicked;
    // the click is tried only after a successful load.
    bool open(QSize size = QSize(1280, 900)) {
        page = f.makeState();
        harness = std::make_unique<QmlHarness>(size);
        return harness->loadData("import QtQuick\nimport Pelarvinde\nNavigatorHost {\n"
                                 "    property LogbookPageState pageState\n"
                                 "    LogbookPage { anchors.fill: parent; state: pageState }\n}\n",
                                 {{QStringLiteral("navigator"), QVariant::fromValue(&navigator)},
                                  {QStringLiteral("pageState"), QVariant::fromValue(page.get())}}) &&
               harness->click(QStringLiteral("logbook-tab-media"));
    }

    LogbookFixture f;
    AppNavigator navigator;
    AppNavigator *previous = nullptr;
    std::unique_ptr<LogbookPageState> page;
    // Declared last and so destroyed first: the QML goes before the page state and the navigator
    // it points to.
    std::unique_ptr<QmlHarness> harness;
};

} // namespace

class LogbookMediaTest : public QObject {
    Q_OBJECT
private slots:
    // Untitled items are named by their kind; the date is the taking, else the making.
    void rowsNameAndDateEachItem() {
        LogbookMediaRig rig;
        QVERIFY(rig.open());
        QmlHarness &h = *rig.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-media-p1")));
        QCOMPARE(h.text(QStringLiteral("logbook-media-title-v1")), QStringLiteral("Video"));
        // v1 has no taking date, so its creation date is shown.
        QCOMPARE(h.text(QStringLiteral("logbook-media-subtitle-v1")),
                 l10n::t("video") + QStringLiteral(" · ") + logbookMediaDay("2024-05-02T10:00:00Z"));
        QCOMPARE(h.text(QStringLiteral("logbook-media-title-p2")), QStringLiteral("Photo"));
        // The spaces around the stored title are trimmed for display.
        QCOMPARE(h.text(QStringLiteral("logbook-media-title-p1")), QStringLiteral("Turtle"));
        // p1 was created in May 2024 but taken in August 2023, and the taking date is the one
        // shown.
        QCOMPARE(h.text(QStringLiteral("logbook-media-subtitle-p1")),
                 l10n::t("photo") + QStringLiteral(" · ") + logbookMediaDay("2023-08-01T10:00:00Z"));
        // Without a date the subtitle is the kind alone, with no separator left hanging.
        QCOMPARE(h.text(QStringLiteral("logbook-media-subtitle-p3")), l10n::t("photo"));
        QVERIFY(h.isShown(QStringLiteral("logbook-media-thumb-p1")));
        QCOMPARE(h.text(QStringLiteral("logbook-tab-media-count")), QStringLiteral("4"));
        QCOMPARE(h.text(QStringLiteral("logbook-summary")), l10n::t("nPhotosVideos", {{QStringLiteral("count"), QStringLiteral("4")}}));
        // Newest made first; without a time, last.
        QCOMPARE(rig.page->media()->visibleMedia().first().id, QStringLiteral("p1"));
        QCOMPARE(rig.page->media()->visibleMedia().last().id, QStringLiteral("p3"));
        QVERIFY(h.click(QStringLiteral("logbook-sort")));
        // Turning the order round moves the undated p3 from the last place to the first.
        QVERIFY(h.waitFor([&] { return rig.page->media()->visibleMedia().first().id == QStringLiteral("p3"); }));
        QCOMPARE(h.text(QStringLiteral("logbook-sort")), l10n::t("sortOldest"));
    }

    void theSearchReadsTitlesTypesAndFacts_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::addRow("title") << QStringLiteral("turt") << QStringList{"p1"};
        // p1 and p3 are photos too, but they have titles of their own. The kind's word matches
        // only where it stands in for a missing title.
        QTest::addRow("the kind's word") << QStringLiteral("photo") << QStringList{"p2"};
        QTest::addRow("type") << QStringLiteral("PNG") << QStringList{"p2"};
        // The match is with the camera model in p1's exif data, and it ignores case.
        QTest::addRow("facts") << QStringLiteral("tg-7") << QStringList{"p1"};
        QTest::addRow("video") << QStringLiteral("video/") << QStringList{"v1"};
    }
    void theSearchReadsTitlesTypesAndFacts() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        LogbookMediaRig rig;
        QVERIFY(rig.open());
        QmlHarness &h = *rig.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-media-p1")));
        QVERIFY(h.type(QStringLiteral("logbook-search"), query));
        // The state's count is waited for first; the rows in the window follow later and are
        // polled separately below.
        QVERIFY(h.waitFor([&] { return rig.page->media()->visibleCount() == ids.size(); }));
        // The list lays its rows out again on the next frame.
        const auto rowsShown = [&] {
            // Tests the four items both ways: a match must be shown and a non-match must be gone.
            for (const char *id : {"v1", "p1", "p2", "p3"})
                if (h.isShown(QStringLiteral("logbook-media-") + id) != ids.contains(id)) return false;
            return true;
        };
        QVERIFY(h.waitFor(rowsShown));
    }

    void theEmptyTexts() {
        {
            LogbookMediaRig rig(R"({"total":0,"items":[]})");
            QVERIFY(rig.open());
            QVERIFY(rig.harness->waitFor(
                [&] { return rig.harness->text(QStringLiteral("logbook-empty")) == l10n::t("logbookNoMedia"); }));
            // With nothing in the library a query does not change the text, as it is not the
            // search that leaves the list empty.
            QVERIFY(rig.harness->type(QStringLiteral("logbook-search"), QStringLiteral("x")));
            QCOMPARE(rig.harness->text(QStringLiteral("logbook-empty")), l10n::t("logbookNoMedia"));
        }
        LogbookMediaRig rig;
        QVERIFY(rig.open());
        QVERIFY(rig.harness->waitForShown(QStringLiteral("logbook-media-p1")));
        // The typed query has spaces around it, but the message quotes it trimmed, as "manta".
        QVERIFY(rig.harness->type(QStringLiteral("logbook-search"), QStringLiteral(" manta ")));
        QVERIFY(rig.harness->waitFor([&] {
            return rig.harness->text(QStringLiteral("logbook-empty")) ==
                   l10n::t("logbookNoneMediaFor", {{QStringLiteral("query"), QStringLiteral("manta")}});
        }));
    }

    // Wide the actions are buttons, compact the entries of one menu; delete asks first and
    // the list is read again after it.
    void deletingAsksFirst_data() {
        QTest::addColumn<bool>("compact");
        QTest::addRow("wide") << false;
        QTest::addRow("compact") << true;
    }
    void deletingAsksFirst() {
        QFETCH(bool, compact);
        LogbookMediaRig rig;
        rig.f.fake.route("DELETE", "/media/p2", FakeReply::empty(204));
        // A width of 640 gives the compact layout and 1280 the wide one; the height is the same in
        // both.
        QVERIFY(rig.open(compact ? QSize(640, 900) : QSize(1280, 900)));
        QmlHarness &h = *rig.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-media-p2")));
        QCOMPARE(h.isShown(QStringLiteral("logbook-media-more-p2")), compact);
        if (compact) {
            // In the compact layout the delete action exists only as a menu entry, so it must not
            // be shown before the menu is opened.
            QVERIFY(!h.isShown(QStringLiteral("logbook-media-delete-p2")));
            // Its name and tooltip say what it opens, as every row's "more" button does.
            QCOMPARE(nameAScreenReaderHears(h.find(QStringLiteral("logbook-media-more-p2"))), QStringLiteral("More"));
            QVERIFY(h.click(QStringLiteral("logbook-media-more-p2")));
            QVERIFY(h.waitForShown(QStringLiteral("logbook-media-delete-p2")));
        }
        // From here on both layouts show the actions under the same keys, so the remaining steps
        // serve for either.
        QVERIFY(h.isShown(QStringLiteral("logbook-media-share-p2")));
        QVERIFY(h.isShown(QStringLiteral("logbook-media-edit-p2")));
        // The count is taken just before the delete, so the reads made while the page opened are
        // not mistaken for the reload.
        const int lists = rig.f.fake.count("GET", "/me/media");
        QVERIFY(h.click(QStringLiteral("logbook-media-delete-p2")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-media-delete-confirm")));
        QVERIFY(h.click(QStringLiteral("logbook-media-delete-yes")));
        QVERIFY(h.waitFor([&] { return rig.f.fake.count("DELETE", "/media/p2") == 1; }));
        // The fake still serves p2 after the delete, so the reload is proved by one more request
        // and not by the row disappearing.
        QVERIFY(h.waitFor([&] { return rig.f.fake.count("GET", "/me/media") == lists + 1; }));
    }

    // A delete the service refuses says so and keeps the item; the list is not read again.
    void aRefusedDeleteSaysSoAndKeepsTheItem() {
        LogbookMediaRig rig;
        rig.f.fake.route("DELETE", "/media/p2", FakeReply::json(500, "{}"));
        QVERIFY(rig.open());
        QmlHarness &h = *rig.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-media-delete-p2")));
        const int lists = rig.f.fake.count("GET", "/me/media");
        QVERIFY(h.click(QStringLiteral("logbook-media-delete-p2")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-media-delete-yes")));
        QVERIFY(h.click(QStringLiteral("logbook-media-delete-yes")));
        // Once the notice is up the refusal has been handled, so the counts and the row can be
        // checked directly afterwards.
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("snack-bar-text")) == l10n::t("errMediaDelete"); }));
        QCOMPARE(rig.f.fake.count("DELETE", "/media/p2"), 1);
        QVERIFY(h.isShown(QStringLiteral("logbook-media-p2")));
        QCOMPARE(rig.f.fake.count("GET", "/me/media"), lists);
    }

    // Bytes that cannot be fetched give the notice and no share sheet.
    void sharingWithoutBytesSaysSo() {
        LogbookMediaRig rig;
        // The item is listed as usual and only its content is missing, so the failure comes when
        // sharing asks for the bytes.
        rig.f.fake.route("GET", "/media/p1/content", FakeReply::empty(404));
        QVERIFY(rig.open());
        QmlHarness &h = *rig.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-media-share-p1")));
        QVERIFY(h.click(QStringLiteral("logbook-media-share-p1")));
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("snack-bar-text")) == l10n::t("shareFileFail"); }));
    }

    // A row opens the editor on its item with the rows as shown (filtered): it steps to
    // the one neighbour the search left, and a save reads the list again.
    void aRowOpensTheEditorOnTheShownRows() {
        LogbookMediaRig rig;
        // These checks need the editor's controls and not the pictures, so a 404 for the contents
        // is enough.
        for (const char *id : {"p1", "p2", "p3", "v1"})
            rig.f.fake.route("GET", QStringLiteral("/media/%1/content").arg(QLatin1String(id)), FakeReply::empty(404));
        rig.f.fake.route("PATCH", "/media/p2",
                         FakeReply::json(200, R"({"id":"p2","content_type":"image/png","title":"Sand"})"));
        QVERIFY(rig.open());
        QmlHarness &h = *rig.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-media-p1")));
        QVERIFY(h.type(QStringLiteral("logbook-search"), QStringLiteral("photo")));
        QVERIFY(h.waitFor([&] { return rig.page->media()->visibleCount() == 1; }));
        QVERIFY(h.click(QStringLiteral("logbook-media-p2")));
        QVERIFY(h.waitForShown(QStringLiteral("edit-media-page")));
        // The search leaves p2 alone, so there is no neighbour to step to and the step row stays
        // hidden.
        QVERIFY(!h.isShown(QStringLiteral("media-step-row")));
        QVERIFY(h.click(QStringLiteral("media-editor-close")));
        // find() also sees hidden items, so this waits until the editor is removed and can no
        // longer be in the way of the next click.
        QVERIFY(h.waitFor([&] { return !h.find(QStringLiteral("edit-media-page")); }));

        QVERIFY(h.click(QStringLiteral("logbook-search-clear")));
        QVERIFY(h.waitFor([&] { return rig.page->media()->visibleCount() == 4; }));
        QVERIFY(h.click(QStringLiteral("logbook-media-edit-p2")));
        // The key carries the item's id, which shows that the editor opened on p2 and not on the
        // first of the four rows.
        QVERIFY(h.waitForShown(QStringLiteral("media-editor-p2")));
        // With the search cleared the editor gets four rows, so there are neighbours and the step
        // row appears.
        QVERIFY(h.isShown(QStringLiteral("media-step-row")));
        const int lists = rig.f.fake.count("GET", "/me/media");
        QVERIFY(h.type(QStringLiteral("media-editor-title"), QStringLiteral("Sand")));
        QVERIFY(h.click(QStringLiteral("media-editor-save")));
        QVERIFY(h.waitFor([&] { return !h.find(QStringLiteral("edit-media-page")); }));
        // The canned list does not contain the new title, so what is checked is that the list is
        // asked for once more after the save.
        QVERIFY(h.waitFor([&] { return rig.f.fake.count("GET", "/me/media") == lists + 1; }));
    }
};

PELARVINDE_TEST(LogbookMediaTest)
#include "tst_logbookmedia.moc"
