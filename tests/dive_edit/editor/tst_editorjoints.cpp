// The dive editor's page with what its openers and the service hand it: the opener's
// site, a site's defaults, the previous dive, buddy links, units, imports and closing,
// each observed on the page.
#include "api/records/diveimport.h"
#include "savecheck.h"
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/profile/profilesection.h"
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "importsheetfixture.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/screens/openscreens.h"

#include <QBuffer>
#include <QImage>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>

using testing::FakeReply;
using testing::QmlHarness;

namespace {

// The service's answer for dive d1: 30 m deep, 2700 s long, at site s1 "Reef", with nobody else on
// it. The extra text is put in right before the closing brace, so it must begin with a comma, as
// in ,"notes":"From the service".
QByteArray storedDive(const QString &extra = QString()) {
    return QStringLiteral("{\"id\":\"d1\",\"started_at\":\"2025-12-31T09:00:00Z\",\"number\":12,"
                          "\"duration_s\":2700,\"max_depth_m\":30,\"log_level\":\"basic\","
                          "\"visibility\":\"private\",\"site_id\":\"s1\",\"site_name\":\"Reef\",\"buddy_ids\":[],"
                          "\"buddy_names\":[]%1}")
        .arg(extra)
        .toUtf8();
}

// The fake service and a navigator of its own; the editor's page shown in the window.
struct JointsFixture : testing::NavigatorSheetFixture {
    // Gives the answers an ordinary opening and saving of the editor needs: a metric logbook, no
    // buddies, a preview for dive number 7 and the level "basic". A test that needs another answer
    // routes the same method and path again after this and before it opens the page.
    JointsFixture() {
        fake.route("GET", "/me/logbook", FakeReply::json(200, "{\"first_dive_number\":1,\"units\":\"metric\"}"));
        fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
        fake.route("GET", "/buddies", FakeReply::json(200, "{\"items\":[]}"));
        fake.route("GET", "/dives/preview", FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1}"));
        fake.route("GET", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"basic\"}"));
        fake.route("PATCH", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"basic\"}"));
        fake.route("POST", "/dives",
                   FakeReply::json(201, "{\"id\":\"d9\",\"started_at\":\"2026-01-01T00:00:00Z\",\"number\":7}"));
        fake.route("PATCH", "/dives/d1", FakeReply::json(200, storedDive()));
        session.emailVerified = true;
        // The client holds the token, so that its writes reach the service.
        fake.route("POST", "/auth/login",
                   FakeReply::json(200, "{\"user\":{\"id\":\"u1\",\"email\":\"ana@example.org\"},"
                                        "\"access_token\":\"tok\",\"refresh_token\":\"r1\"}"));
        (void)testing::await(api->login(QStringLiteral("ana@example.org"), QStringLiteral("pw")));
        // Takes the login out of the log, so that the counts and the request lists of a test begin
        // with what the page itself sends.
        fake.clearLog();
    }
    // The services of the base fixture with this fixture's navigator put in, so that what the
    // editor opens or shows through it appears where the tests look.
    DiveEditorServices services() {
        DiveEditorServices s = editorServices();
        s.navigator = &navigator;
        return s;
    }
    // Opens the page on the navigator as the application does; `done` holds the result.
    void show(NewDivePageOptions options) {
        ShowNewDivePageOptions show;
        show.page = std::move(options);
        // The task is kept as a member because its bool, whether a dive was saved, is known only
        // after the editor closes; a test can await it then.
        task = std::make_unique<QCoro::Task<bool>>(showNewDivePage(services(), std::move(show)));
    }
    // Looks the state up afresh from the page on top of the navigator. It is null while no page is
    // open or the page has no item yet, so callers wait for it before using it. Comparing two
    // results tells whether the same editor is still on top.
    NewDivePageState *state() const {
        NavigatorRoute *route = navigator.top();
        QQuickItem *view = route ? route->item() : nullptr;
        return view ? view->property("state").value<NewDivePageState *>() : nullptr;
    }
    // The dive and the shared lists load separately, and both must be over. Checking fields or
    // closing earlier could meet a page that is still filling itself. The state is checked for
    // null first, since the page may not be there at the first look.
    bool settled(QmlHarness &h) {
        return h.waitFor([this] { return state() && !state()->loading() && !state()->listsLoading(); }, 10'000);
    }
    // Gives a null JSON value when no such request was sent. Reading a string or a number out of
    // that throws, so the tests first make sure that the request was counted.
    nlohmann::ordered_json lastBody(const QByteArray &method, const QString &path) const {
        const auto sent = fake.requests(method, path);
        return sent.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(sent.last().body.toStdString());
    }
    // Opens the page stepping through two stored dives, at the first.
    void showStepping(bool newestFirst) {
        ShowNewDivePageOptions show;
        QList<DiveListItem> rows;
        // The rows carry nothing but their ids, which is enough for stepping. d1 is the dive
        // opened and comes first, so one step down leads to d2, whichever direction the list is
        // said to have.
        for (const char *id : {"d1", "d2"}) {
            DiveListItem row;
            row.id = QString::fromLatin1(id);
            rows << row;
        }
        show.page.existingDiveId = QStringLiteral("d1");
        show.page.stepNewestFirst = newestFirst;
        show.stepDives = rows;
        task = std::make_unique<QCoro::Task<bool>>(showNewDivePage(services(), std::move(show)));
    }
    std::unique_ptr<QCoro::Task<bool>> task;
};

// The focused item lies inside the keyed item.
bool focusInside(QmlHarness &h, const QString &key) {
    QQuickItem *outer = h.find(key);
    for (QQuickItem *at = h.window()->activeFocusItem(); at; at = at->parentItem())
        if (at == outer) return true;
    return false;
}

// Saves from the footer and answers "solo" when the who-dived question comes.
bool saveFromFooter(QmlHarness &h, JointsFixture &f) {
    if (!h.click(QStringLiteral("dive-save"))) {
        qWarning("save not clickable");
        return false;
    }
    const bool settled = h.waitFor([&] {
        return f.fake.count("POST", "/dives") > 0 || f.fake.count("PATCH", "/dives/d1") > 0 ||
               h.isShown(QStringLiteral("dive-who-solo"));
    });
    if (!settled) {
        qWarning("not saved: %s / %s", qPrintable(f.state() ? f.state()->message() : QString()),
                 qPrintable(f.state() ? openCheck(*f.state()) : QString()));
        return false;
    }
    if (h.isShown(QStringLiteral("dive-who-solo"))) {
        if (!h.click(QStringLiteral("dive-who-solo"))) {
            qWarning("solo not clickable");
            return false;
        }
        // Answering the question lets the save go on, so the request is sent after the click and
        // has to be waited for. The wait looks for a POST, because the question is met here on new
        // dives; the stored dive is saved with a PATCH without it.
        const bool posted = h.waitFor([&] { return f.fake.count("POST", "/dives") > 0; });
        if (!posted) {
            // Lists each request sent as "METHOD path;" so that the log shows how far the save
            // came before it stopped.
            QString all;
            for (const auto &r : f.fake.requests()) all += QString::fromUtf8(r.method) + QLatin1Char(' ') + r.path + QLatin1Char(';');
            qWarning("no post: %s / %s / %s", qPrintable(f.state() ? f.state()->message() : QString()),
                     qPrintable(f.state() ? openCheck(*f.state()) : QString()), qPrintable(all));
        }
        return posted;
    }
    return true;
}

} // namespace

// Each test builds the fixture first, then the harness, hosts the navigator in the harness's
// window and opens the page. The order of the two matters: locals are destroyed in reverse, so the
// window goes away before the services, the clock and the navigator that its page uses.
class EditorJointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // The opener's site shows in the field at once and is the site the dive is saved at;
    // nothing new is created for it.
    void theOpenersSiteIsShownAndSaved() {
        JointsFixture f;
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.siteId = QStringLiteral("s7");
        options.siteLabel = QStringLiteral("Blue Hole");
        GlobeMarker marker;
        // The marker carries the same id and label as the options above, so the site is among
        // those the opener already knows.
        marker.siteId = QStringLiteral("s7");
        marker.layer = QStringLiteral("own");
        marker.label = QStringLiteral("Blue Hole");
        marker.position = GeoPosition{12.1, -68.2};
        options.sites = {marker};
        f.show(options);
        QVERIFY(h.waitForShown(QStringLiteral("dive-site")));
        // Compared before the page has settled: the name has to come from what the opener passed
        // and not from a later answer of the service.
        QCOMPARE(h.text(QStringLiteral("dive-site")), QStringLiteral("Blue Hole"));
        QVERIFY(f.settled(h));
        QVERIFY(!h.isShown(QStringLiteral("extra-site-fields")));
        QVERIFY(h.type(QStringLiteral("dive-depth"), QStringLiteral("18")));
        QVERIFY(h.type(QStringLiteral("dive-duration"), QStringLiteral("40")));
        QVERIFY(saveFromFooter(h, f));
        QCOMPARE(QString::fromStdString(f.lastBody("POST", "/dives")["site_id"].get<std::string>()),
                 QStringLiteral("s7"));
        // The name alone could also stand for a new site. No POST to /sites shows that the dive
        // was saved with the existing s7 by its id.
        QCOMPARE(f.fake.count("POST", "/sites"), 0);
    }

    // A new dive opened from a site takes the site's name, mean depth and catalogue notes
    // into empty fields; a failing site leaves the dive as it was.
    void aSitesDefaultsFillANewDive_data() {
        QTest::addColumn<bool>("siteAnswers");
        QTest::addColumn<QString>("depth");
        QTest::addColumn<QString>("notes");
        QTest::newRow("site answers") << true << QStringLiteral("18.0") << QStringLiteral("Strong drift at the wall.");
        QTest::newRow("site fails") << false << QString() << QString();
    }
    void aSitesDefaultsFillANewDive() {
        QFETCH(bool, siteAnswers);
        QFETCH(QString, depth);
        QFETCH(QString, notes);
        JointsFixture f;
        // Replaces the fixture's "basic": the test compares the notes field, which it expects on
        // the page at the level "advanced".
        f.fake.route("GET", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"advanced\"}"));
        f.fake.route("GET", "/sites/s7",
                     siteAnswers ? FakeReply::json(200, "{\"id\":\"s7\",\"name\":\"Blue Hole\",\"latitude\":12.1,"
                                                        "\"longitude\":-68.2,\"region\":\"Bonaire\",\"depth_mean_m\":18,"
                                                        "\"catalog\":{\"notes\":\"Strong drift at the wall.\"}}")
                                 : FakeReply::json(500, "{}"));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.siteId = QStringLiteral("s7");
        options.siteLabel = QStringLiteral("Blue Hole");
        // The id and the label alone choose the site; this flag asks for its depth and notes to be
        // taken over as well.
        options.prefillFromSite = true;
        f.show(options);
        QVERIFY(f.settled(h));
        QTRY_VERIFY(h.isShown(QStringLiteral("dive-notes")));
        QCOMPARE(h.text(QStringLiteral("dive-site")), QStringLiteral("Blue Hole"));
        // The site's answer may come after the page has settled, so the depth is polled. A mean
        // depth of 18 fills the field as "18.0", with one decimal; with the failing site the field
        // stays empty.
        QTRY_COMPARE(h.text(QStringLiteral("dive-depth")), depth);
        QCOMPARE(h.text(QStringLiteral("dive-notes")), notes);
        // This line is built from the site's own record, here its region, so there is something to
        // compare only when the site answered.
        if (siteAnswers) QCOMPARE(h.text(QStringLiteral("dive-site-place-line")), QStringLiteral("Bonaire"));
    }

    // "Copy previous dive" takes the previous dive's site as the chosen one.
    void copyingThePreviousDiveTakesItsSite() {
        JointsFixture f;
        // The previous dive arrives with the preview, in the last_ values, so replacing that one
        // answer is enough to offer the copy. 2400 s are 40 minutes.
        f.fake.route("GET", "/dives/preview",
                     FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1,\"last_site_id\":\"s3\",\"last_site_name\":\"Klein Bonaire\","
                                          "\"last_max_depth_m\":21,\"last_duration_s\":2400}"));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.show(NewDivePageOptions{});
        QVERIFY(f.settled(h));
        QVERIFY2(h.waitForShown(QStringLiteral("dive-copy-previous")),
                 qPrintable(QString::number(f.state()->canCopyPrevious()) + f.state()->message()));
        QVERIFY(h.click(QStringLiteral("dive-copy-previous")));
        QCOMPARE(h.text(QStringLiteral("dive-site")), QStringLiteral("Klein Bonaire"));
        QCOMPARE(h.text(QStringLiteral("dive-depth")), QStringLiteral("21.0"));
        // Nothing was typed: the depth and the duration that the save needs come from the copied
        // dive alone.
        QVERIFY(saveFromFooter(h, f));
        QCOMPARE(QString::fromStdString(f.lastBody("POST", "/dives")["site_id"].get<std::string>()),
                 QStringLiteral("s3"));
        QCOMPARE(f.fake.count("POST", "/sites"), 0);
    }

    // A typed or chosen buddy saves without the who-dived question; without one the
    // question's "Add a buddy" puts the keyboard into the buddy field.
    void theWhoDivedQuestionFollowsTheBuddyField() {
        JointsFixture f;
        // "Mia" is not among the known buddies, whose list is empty, so saving first creates her.
        // The id b1 from this answer is what the dive must refer to.
        f.fake.route("POST", "/buddies", FakeReply::json(201, "{\"id\":\"b1\",\"name\":\"Mia\"}"));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.siteId = QStringLiteral("s7");
        options.siteLabel = QStringLiteral("Blue Hole");
        f.show(options);
        QVERIFY(f.settled(h));
        QVERIFY(h.type(QStringLiteral("dive-depth"), QStringLiteral("18")));
        QVERIFY(h.type(QStringLiteral("dive-duration"), QStringLiteral("40")));
        QVERIFY(h.click(QStringLiteral("dive-save")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-who-add")));
        QVERIFY(h.click(QStringLiteral("dive-who-add")));
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QLatin1String("dive-buddy"); }));
        // Choosing to add a buddy ends this attempt to save. The dive is sent after the diver has
        // named somebody and saved again.
        QCOMPARE(f.fake.count("POST", "/dives"), 0);

        QVERIFY(h.type(QStringLiteral("dive-buddy"), QStringLiteral("Mia")));
        QVERIFY(h.click(QStringLiteral("dive-save")));
        QVERIFY(h.waitFor([&] { return f.fake.count("POST", "/dives") == 1; }));
        // The buddy field was filled this time, so the save went through to the POST without the
        // question in between.
        QVERIFY(!h.isShown(QStringLiteral("dive-who-check")));
        const auto body = f.lastBody("POST", "/dives");
        QCOMPARE(QString::fromStdString(body["buddy_ids"][0].get<std::string>()), QStringLiteral("b1"));
    }

    // An accepted link of the account is offered in the buddy field.
    void acceptedLinksAreOfferedAsBuddies() {
        JointsFixture f;
        f.fake.route("GET", "/buddy-links",
                     FakeReply::json(200, "[{\"id\":\"l1\",\"status\":\"accepted\",\"peer_user_id\":\"u7\","
                                          "\"peer_display_name\":\"Noor Visser\"}]"));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.show(NewDivePageOptions{});
        QVERIFY(f.settled(h));
        QVERIFY(h.type(QStringLiteral("dive-buddy"), QStringLiteral("Noor")));
        // The suggestions wait for a pause in typing, measured on the platform's clock. The test
        // moves that clock itself; without this step the hit would not appear.
        f.platform.clock.advanceMs(300);
        // The key holds the peer's user id u7, not the link's id l1: what is offered is the person
        // at the other end.
        QVERIFY(h.waitForShown(QStringLiteral("dive-buddy-hit-link:u7")));
        QVERIFY(h.text(QStringLiteral("dive-buddy-hit-link:u7")).startsWith(QStringLiteral("Noor Visser")));
    }

    // A stored 30 m dive saved after a switch to feet keeps its 30 m; a logbook kept in
    // feet opens the dive in feet without counting that as an edit.
    void unitsRoundTripTheStoredDepth() {
        JointsFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        f.show(options);
        QVERIFY(f.settled(h));
        QCOMPARE(h.text(QStringLiteral("dive-depth")), QStringLiteral("30.0"));
        // The unit switch is folded away; this button brings it out, so it has to be clicked
        // before the switch can be.
        QVERIFY(h.click(QStringLiteral("dive-entry-units-toggle")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-entry-units")));
        QVERIFY(h.click(QStringLiteral("dive-entry-units")));
        // 30 m / 0.3048 = 98.43 ft, shown as 98.4. Reading the shown text back would give 98.4 *
        // 0.3048 = 29.99 m, which is why the save must not be worked out from the field.
        QTRY_COMPARE(h.text(QStringLiteral("dive-depth")), QStringLiteral("98.4"));
        QVERIFY(h.click(QStringLiteral("dive-save")));
        QVERIFY(h.waitFor([&] { return f.fake.count("PATCH", "/dives/d1") == 1; }));
        const auto body = f.lastBody("PATCH", "/dives/d1");
        // Both forms keep the stored depth: leaving the value out of the PATCH, or sending exactly
        // 30.0. A value converted from 98.4 ft fails the exact comparison.
        QVERIFY2(!body.contains("max_depth_m") || body["max_depth_m"].get<double>() == 30.0,
                 body.dump().c_str());
    }
    void aFeetLogbookOpensInFeetUnedited() {
        JointsFixture f;
        // The unit comes with the logbook and not with the dive. Its arrival may change the text
        // of a depth already on the page, and that change must not look like the diver's.
        f.fake.route("GET", "/me/logbook", FakeReply::json(200, "{\"first_dive_number\":1,\"units\":\"imperial\"}"));
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        // What a list already knows of the dive, so the page has a depth and a site before the
        // service answers. The values match storedDive(), so a difference seen later can come from
        // the units alone.
        DiveListItem seed;
        seed.id = QStringLiteral("d1");
        seed.maxDepthM = 30;
        seed.siteId = QStringLiteral("s1");
        seed.siteName = QStringLiteral("Reef");
        options.seed = seed;
        f.show(options);
        QVERIFY(f.settled(h));
        QCOMPARE(h.text(QStringLiteral("dive-depth")), QStringLiteral("98.4"));
        // Closing asks nothing: nothing was edited.
        QVERIFY(h.click(QStringLiteral("new-dive-close")));
        // A depth of 0 means the editor has left the navigator. Had the changed text counted as an
        // edit, the unsaved question would have kept it open.
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
    }

    // The service's copy arriving under an offline copy leaves the site and buddy the
    // diver typed meanwhile.
    void theServicesCopyKeepsWhatWasTyped() {
        // The stored copy shows the note group again: laid out once, not in a loop.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Polish loop")));
        JointsFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        f.show(options);
        QVERIFY(f.settled(h));
        // The first opening was there to leave a copy of the dive on the device. It is closed
        // again so that the second opening starts from that copy.
        f.navigator.top()->close();
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));

        // Two minutes pass on the platform's clock before the dive is opened again. The editor
        // then shows the kept copy under its banner while it asks the service once more.
        f.platform.clock.advanceSecs(120);
        // Holds the service's answer back until open() is called, so the typing below surely
        // happens while the offline copy is on the page. The gate is shared between the test and
        // the reply.
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply held = FakeReply::json(200, storedDive(QStringLiteral(",\"notes\":\"From the service\"")));
        held.gate = gate;
        f.fake.route("GET", "/dives/d1", held);
        f.show(options);
        QVERIFY(h.waitForShown(QStringLiteral("dive-offline-copy")));
        // The banner can show a moment before the stored copy fills the fields; a space typed
        // into the still empty field is no edit, so the copy would take its place.
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("dive-site")) == QStringLiteral("Reef"); }));
        // A pause after the space, as a diver makes one, lets the shared lists arrive.
        QVERIFY(h.type(QStringLiteral("dive-site"), QStringLiteral(" ")));
        QTest::qWait(600);
        QVERIFY(h.type(QStringLiteral("dive-site"), QStringLiteral("North")));
        QVERIFY(h.type(QStringLiteral("dive-buddy"), QStringLiteral("Mia")));
        // Lets the service's copy in after the typing. The banner disappears when the copy has
        // been taken over, so the fields are compared after that and not before.
        gate->open();
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-offline-copy")); }));
        // Typing went on behind the stored name: "Reef", then the space, then "North". The
        // service's copy says "Reef" and no buddy, so either field would show it if the copy had
        // replaced the typing.
        QCOMPARE(h.text(QStringLiteral("dive-site")), QStringLiteral("Reef North"));
        QCOMPARE(h.text(QStringLiteral("dive-buddy")), QStringLiteral("Mia"));
    }

    // Closing with unsaved edits asks first, by the close button and by Escape, for a new
    // and a stored dive: Cancel stays, Discard closes without a save.
    void closingWithEditsAsks_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("new, close button") << false << false;
        QTest::newRow("new, Escape") << false << true;
        QTest::newRow("stored, close button") << true << false;
        QTest::newRow("stored, Escape") << true << true;
    }
    void closingWithEditsAsks() {
        QFETCH(bool, stored);
        QFETCH(bool, byEscape);
        JointsFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        if (stored) options.existingDiveId = QStringLiteral("d1");
        f.show(options);
        QVERIFY(f.settled(h));
        QVERIFY(h.type(QStringLiteral("dive-depth"), QStringLiteral("5")));
        const auto close = [&] {
            if (byEscape) {
                // Typing an empty text changes nothing; it puts the keyboard into a field of the
                // form, so that Escape comes from where a diver would press it.
                QVERIFY(h.type(QStringLiteral("dive-duration"), QString()));
                h.press(Qt::Key_Escape);
            } else {
                QVERIFY(h.click(QStringLiteral("new-dive-close")));
            }
        };
        close();
        QVERIFY(h.waitForShown(QStringLiteral("dive-step-unsaved")));
        QVERIFY(h.click(QStringLiteral("dive-step-cancel")));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-step-unsaved")); }));
        QCOMPARE(f.navigator.depth(), 1);
        // Cancel kept the edit along with the page, so closing a second time has to ask again.
        close();
        QVERIFY(h.waitForShown(QStringLiteral("dive-step-unsaved")));
        QVERIFY(h.click(QStringLiteral("dive-step-discard")));
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
        // A new dive would be sent with POST and the stored one with PATCH; the sum covers both
        // kinds of row.
        QCOMPARE(f.fake.count("POST", "/dives") + f.fake.count("PATCH", "/dives/d1"), 0);
    }

    // A stored dive's header offers the invitation to copy it (a new one has none); with
    // nobody on the dive to invite, a note says so. While the editor is open, a notice
    // about its dive finds it instead of opening another.
    void aStoredDiveOffersTheInvitationToCopy() {
        JointsFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        f.fake.route("GET", "/dives/d1/adopts", FakeReply::json(200, "[]"));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.show(NewDivePageOptions{});
        QVERIFY(f.settled(h));
        QVERIFY(!h.isShown(QStringLiteral("dive-share-adopt")));
        f.navigator.top()->close();
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));

        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        f.show(options);
        QVERIFY(f.settled(h));
        QVERIFY(h.waitForShown(QStringLiteral("dive-share-adopt")));
        // The badge stays away because the service listed no adoptions for this dive.
        QVERIFY(!h.isShown(QStringLiteral("dive-share-adopt-badge")));
        // An open editor is registered under the kind and the id of its dive. That entry lets a
        // notice find it, and it must be gone once the editor has closed, as the last line checks.
        QVERIFY(OpenScreens::find(QStringLiteral("dive"), QStringLiteral("d1")));
        QVERIFY(h.click(QStringLiteral("dive-share-adopt")));
        QVERIFY(h.waitFor([&] { return f.navigator.snackBars()->shown(); }));
        // The stored dive has empty buddy lists, so there is nobody to invite and the button
        // answers with this note.
        QCOMPARE(f.navigator.snackBars()->text(), UiCopy::t(QStringLiteral("shareToAdoptNoBuddy")));
        f.navigator.top()->close();
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
        QVERIFY(!OpenScreens::find(QStringLiteral("dive"), QStringLiteral("d1")));
    }

    // An untouched new dive closes at once.
    void anUntouchedNewDiveClosesAtOnce() {
        JointsFixture f;
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.show(NewDivePageOptions{});
        // Loading has brought in the level and the dive number by now. Those came from the service
        // and not from the diver, so closing afterwards must not ask.
        QVERIFY(f.settled(h));
        QVERIFY(h.click(QStringLiteral("new-dive-close")));
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
    }

    // Keyboard alone: choosing a site from the hits keeps the focus on the site field, so
    // the next Tab goes on in the form; a field further down, reached by Tab, scrolls into
    // view.
    void theKeyboardStaysInTheForm() {
        JointsFixture f;
        f.fake.route("GET", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"advanced\"}"));
        f.fake.route("GET", "/sites", FakeReply::json(200, "{\"items\":[{\"id\":\"s1\",\"name\":\"Reef North\"}]}"));
        // The window is low on purpose: the notes lie further down than it shows, so reaching them
        // needs the form to scroll.
        QmlHarness h(QSize(900, 700));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.show(NewDivePageOptions{});
        QVERIFY(f.settled(h));
        QVERIFY(h.type(QStringLiteral("dive-site"), QStringLiteral("Reef")));
        f.platform.clock.advanceMs(300);
        QVERIFY(h.waitForShown(QStringLiteral("dive-site-hit-s1")));
        for (int i = 0; i < 5 && h.focusedKey() != QLatin1String("dive-site-hit-s1"); ++i)
            h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-site-hit-s1"));
        // Space chooses the hit that has the keyboard. The hit then disappears, and the keyboard
        // must return to the site field instead of being lost together with the item.
        h.press(Qt::Key_Space);
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-site-hit-s1")); }));
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-site"));
        h.press(Qt::Key_Tab);
        QVERIFY2(focusInside(h, QStringLiteral("dive-form")), qPrintable(h.focusedKey()));

        // Goes through the whole form by Tab. The bound of 80 keeps a focus that runs in circles
        // from looping forever; the comparison after it then fails with the key reached.
        for (int i = 0; i < 80 && h.focusedKey() != QLatin1String("dive-notes"); ++i)
            h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-notes"));
        QQuickItem *notes = h.find(QStringLiteral("dive-notes"));
        // Scrolling may take a few frames, so the position is polled. Both edges count: the top
        // must not lie above the window and the bottom must not lie below it.
        QVERIFY(h.waitFor([&] {
            const QPointF top = notes->mapToScene(QPointF(0, 0));
            return top.y() >= 0 && top.y() + notes->height() <= h.window()->height();
        }));
    }

    // The life offered as sightings follows the chosen site: a site chosen while the one
    // before still loads its life shows only its own, and typing the choice away drops it.
    void theOfferedLifeIsTheChosenSites() {
        JointsFixture f;
        f.fake.route("GET", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"advanced\"}"));
        f.fake.route("GET", "/sites",
                     FakeReply::json(200, "{\"items\":[{\"id\":\"s1\",\"name\":\"Reef North\"},"
                                          "{\"id\":\"s2\",\"name\":\"Reef South\"}]}"));
        // A life answer with one animal and no plants. The id becomes part of the suggestion's
        // key: b1 shows as dive-life-suggest-b1.
        const auto lifeOf = [](const char *id, const char *name) {
            return QByteArray("{\"animals\":[{\"id\":\"") + id + "\",\"scientific_name\":\"" + name +
                   "\",\"score\":1}],\"plants\":[]}";
        };
        // The first site's life comes 400 ms late and the second one's at once, so the answers
        // arrive in the opposite order of the choices.
        f.fake.route("GET", "/sites/s1/life", FakeReply::json(200, lifeOf("a1", "Manta birostris")).after(400));
        f.fake.route("GET", "/sites/s2/life", FakeReply::json(200, lifeOf("b1", "Muraena helena")));
        QmlHarness h(QSize(900, 700));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.show(NewDivePageOptions{});
        QVERIFY(f.settled(h));
        // Chooses a site as the diver does: type, let the search delay pass on the platform's
        // clock, click the hit. The service gives both sites for any text, so the hit's key
        // decides which one is taken.
        const auto choose = [&](const QString &hit) {
            if (!h.type(QStringLiteral("dive-site"), QStringLiteral("Reef"))) return false;
            f.platform.clock.advanceMs(300);
            return h.waitForShown(hit) && h.click(hit);
        };
        QVERIFY(choose(QStringLiteral("dive-site-hit-s1")));
        // The first request must be on its way before the other site is chosen; otherwise there
        // would be no late answer to drop.
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/sites/s1/life") == 1; }));
        QVERIFY(choose(QStringLiteral("dive-site-hit-s2")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-life-suggest-b1")));
        QVERIFY(h.isShown(QStringLiteral("dive-sighting-prefill-hint")));
        // 600 ms of real time is longer than the 400 ms the first answer is held back, so that
        // answer has arrived by now and must have been ignored.
        QTest::qWait(600);
        QVERIFY(!h.isShown(QStringLiteral("dive-life-suggest-a1")));
        QVERIFY(h.isShown(QStringLiteral("dive-life-suggest-b1")));

        // The text no longer is the name of the chosen site, so no site is chosen and its
        // suggestions and the hint have to go.
        QVERIFY(h.type(QStringLiteral("dive-site"), QStringLiteral("Reef Sou")));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-life-suggest-b1")); }));
        QVERIFY(!h.isShown(QStringLiteral("dive-sighting-prefill-hint")));
    }

    // An overlap found before stops the save until the start moves, also when the service
    // cannot be asked again: the dive is then kept for sending.
    void aMovedStartClearsTheOverlapOffline() {
        JointsFixture f;
        // The preview names another dive, d4 with the number 6, that overlaps the start it was
        // asked about. The save looks at this finding.
        f.fake.route("GET", "/dives/preview",
                     FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1,\"overlap_dive_id\":\"d4\","
                                          "\"overlap_number\":6}"));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.siteId = QStringLiteral("s7");
        options.siteLabel = QStringLiteral("Blue Hole");
        f.show(options);
        QVERIFY(f.settled(h));
        QVERIFY(h.type(QStringLiteral("dive-depth"), QStringLiteral("18")));
        QVERIFY(h.type(QStringLiteral("dive-duration"), QStringLiteral("40")));
        QVERIFY(h.click(QStringLiteral("dive-save")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-who-solo")));
        QVERIFY(h.click(QStringLiteral("dive-who-solo")));
        // The checks come one after the other: who dived is answered first, then the overlap stops
        // the save. Its button closes the note and saves nothing.
        QVERIFY(h.waitForShown(QStringLiteral("dive-overlap-ok")));
        QVERIFY(h.click(QStringLiteral("dive-overlap-ok")));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-overlap")); }));

        // From here on no new preview can arrive. The old finding has to be dropped because the
        // start it was made for has changed, not because the service took it back.
        f.fake.setReachable(false);
        QVERIFY(h.click(QStringLiteral("dive-when")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-when-days")));
        // Return keeps the day shown and goes on to the time.
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("dive-when-hour")));
        // Selects the old digits, so that the typed ones replace them and are not added to them.
        // The minute below needs the same.
        h.press(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(h.type(QStringLiteral("dive-when-hour"), QStringLiteral("06")));
        h.press(Qt::Key_Tab);
        h.press(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(h.type(QStringLiteral("dive-when-minute"), QStringLiteral("30")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("dive-when-value")).endsWith(QStringLiteral("06:30")); }));
        QVERIFY(h.click(QStringLiteral("dive-save")));
        // The page closes although nothing could be sent: the dive now waits in the outbox.
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }, 10'000));
        QVERIFY(!f.outbox.storedDives().isEmpty());
        // Counts over the whole test, so this also shows that the attempt stopped by the overlap
        // sent nothing.
        QCOMPARE(f.fake.count("POST", "/dives"), 0);
    }

    // The start is picked, day then time: from 1 January 1990 to tomorrow, the day shown
    // first the dive's own. Leaving the day changes nothing; leaving the time keeps the old
    // hour and minute on the new day, without seconds. The preview is asked for the new
    // start, and only then the air temperature.
    void theStartIsPickedDayThenTime() {
        JointsFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        f.fake.route("GET", "/sites/s1",
                     FakeReply::json(200, "{\"id\":\"s1\",\"name\":\"Reef\",\"latitude\":27.5,\"longitude\":34.1}"));
        f.fake.route("GET", "/meteo/air-temp", FakeReply::json(200, "{\"air_temp_c\":24.0}"));
        // Fixes "today" as 1 January 2026, so tomorrow, the last day that can be picked, is 2
        // January. The 27 seconds are there to show up if the current time slipped into the picked
        // start.
        f.platform.clock.set(QDateTime(QDate(2026, 1, 1), QTime(9, 41, 27), Qt::UTC));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        f.show(options);
        QVERIFY(h.waitFor([&] { return f.state() && !f.state()->isClosed(); }));
        // The preview is asked for after a short delay on the platform's clock. The page must
        // exist before the clock is moved, or the delay would begin after the move and never run
        // out.
        f.platform.clock.advanceMs(250);
        QVERIFY(f.settled(h));
        // The site's position is known once it loaded: the temperature was asked for once.
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/meteo/air-temp") == 1; }));
        // The service stores UTC while the page works in local time. Converting here keeps the
        // test independent of the time zone it runs in.
        const QDateTime stored = QDateTime(QDate(2025, 12, 31), QTime(9, 0), Qt::UTC).toLocalTime();
        QCOMPARE(f.state()->startedAt(), stored);
        QCOMPARE(h.text(QStringLiteral("dive-when-value")), f.state()->dateLine());

        // Nothing after tomorrow, and Escape at the day changes nothing.
        QVERIFY(h.click(QStringLiteral("dive-when")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-when-days")));
        QVERIFY(h.property(QStringLiteral("dive-when-day-") + stored.date().toString(Qt::ISODate), "cursor").toBool());
        // Page Down goes on to the next month but stops at the last day allowed: from 31 December
        // the cursor lands on 2 January. The 3rd cannot be selected and there is no further month
        // to go to.
        h.press(Qt::Key_PageDown);
        QVERIFY(h.property(QStringLiteral("dive-when-day-2026-01-02"), "cursor").toBool());
        QVERIFY(!h.property(QStringLiteral("dive-when-day-2026-01-03"), "selectable").toBool());
        QVERIFY(!h.find(QStringLiteral("dive-when-next"))->isEnabled());
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-when-days")); }));
        QCOMPARE(f.state()->startedAt(), stored);

        // A day back; Escape at the time keeps the old hour and minute.
        f.fake.clearLog();
        // The log was emptied just before, so the requests found below belong to the new start and
        // not to the opening of the page.
        QVERIFY(h.click(QStringLiteral("dive-when")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-when-days")));
        h.press(Qt::Key_Left);
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("dive-when-hour")));
        QCOMPARE(h.text(QStringLiteral("dive-when-hour")), stored.toString(QStringLiteral("HH")));
        QCOMPARE(h.text(QStringLiteral("dive-when-minute")), QStringLiteral("00"));
        // Touches the hour before Escape, so the check below shows that leaving the time drops
        // such a change and keeps the stored hour.
        h.press(Qt::Key_Up);
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-when-hour")); }));
        // The day before, at the same local time. The day was confirmed with Return, so it holds
        // even though the time was left with Escape.
        const QDateTime moved(stored.date().addDays(-1), stored.time());
        QCOMPARE(f.state()->startedAt(), moved);
        QCOMPARE(h.text(QStringLiteral("dive-when-value")), f.state()->dateLine());
        QVERIFY(h.isShown(QStringLiteral("edit-dive-page")));
        // The preview for the new start comes first, then the temperature for it.
        const QString movedUtc = Instant::fromDateTime(moved).toIsoUtc();
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/meteo/air-temp") > 0; }));
        qsizetype preview = -1;
        qsizetype air = -1;
        const QList<testing::FakeRequest> &sent = f.fake.requests();
        // Keeps the last preview asked for the new start and the first temperature request.
        // Demanding air > preview for that pair means no temperature was asked before the preview.
        // The query is fully decoded, because the time may be percent-encoded in it.
        for (qsizetype i = 0; i < sent.size(); ++i) {
            if (sent[i].path == u"/dives/preview" && sent[i].query.queryItemValue(QStringLiteral("started_at"), QUrl::FullyDecoded) == movedUtc)
                preview = i;
            if (sent[i].path == u"/meteo/air-temp" && air < 0) air = i;
        }
        QVERIFY2(preview >= 0, qPrintable(movedUtc));
        QVERIFY2(air > preview, "the air temperature was asked before the preview");
        // The order alone is not enough: the temperature must also be asked for the moved start
        // and not for the old one.
        QCOMPARE(sent[air].query.queryItemValue(QStringLiteral("at"), QUrl::FullyDecoded), movedUtc);
    }

    // In a narrow window the dive's photo heads the form with the place's name and, once
    // the site's position is known, a map pin that shows the site on a map.
    void theHeaderPhotoCarriesThePlaceAndItsPin_data() {
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<bool>("pin");
        QTest::newRow("a site with a position")
            << QByteArray(R"({"id":"s1","name":"Reef","region":"Sinai","country_code":"EG","latitude":27.5,"longitude":34.1})")
            << true;
        QTest::newRow("a site without one") << QByteArray(R"({"id":"s1","name":"Reef"})") << false;
    }
    void theHeaderPhotoCarriesThePlaceAndItsPin() {
        QFETCH(QByteArray, site);
        QFETCH(bool, pin);
        JointsFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        f.fake.route("GET", "/sites/s1", FakeReply::json(200, site));
        // A small picture made here and served by the fake service, so the header has a real image
        // to load for the seed's photo address.
        QByteArray png = testing::pngBytes(8, 8, Qt::blue);
        f.fake.route("GET", "/photos/p1.png", FakeReply::text(200, png, "image/png"));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        DiveListItem seed;
        seed.id = QStringLiteral("d1");
        // The photo reaches the page through the seed; the stored dive's answer names none.
        seed.photoUrl = QStringLiteral("/photos/p1.png");
        options.seed = seed;
        f.show(options);
        QVERIFY(h.waitFor([&] { return f.state() && !f.state()->isClosed(); }));
        f.platform.clock.advanceMs(250);
        QVERIFY(f.settled(h));
        QVERIFY(h.waitForShown(QStringLiteral("dive-hero")));
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("dive-hero-place")) == QStringLiteral("Reef"); }));
        if (!pin) {
            // The place's name is already there at this point. The short wait gives a pin time to
            // appear before its absence is checked.
            QTest::qWait(100);
            QVERIFY(!h.isShown(QStringLiteral("dive-hero-map")));
            return;
        }
        QVERIFY(h.waitForShown(QStringLiteral("dive-hero-map")));
        QVERIFY(h.click(QStringLiteral("dive-hero-map")));
        QVERIFY(h.waitForShown(QStringLiteral("record-site-map-page")));
        QCOMPARE(h.text(QStringLiteral("record-site-map-title")), QStringLiteral("Reef"));
        QVERIFY(!h.text(QStringLiteral("record-site-map-place")).isEmpty());
        QVERIFY(h.click(QStringLiteral("record-site-map-back")));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("record-site-map-page")); }));
        // The map lay above the editor; going back must show the same editor page again and not
        // close it as well.
        QVERIFY(h.isShown(QStringLiteral("edit-dive-page")));
    }

    // A step that saves first stays on the dive when a follow-up write failed, and shows
    // what failed; the sighting that failed is still there to save again.
    void aStepWhoseFollowUpsFailedStays() {
        JointsFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        // The neighbour is the stored dive with its id exchanged. It answers, so a step that went
        // ahead in spite of the failure would really open it.
        f.fake.route("GET", "/dives/d2", FakeReply::json(200, storedDive().replace("\"d1\"", "\"d2\"")));
        f.fake.route("POST", "/dives/d1/sightings", FakeReply::json(500, "{\"detail\":\"down\"}"));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.showStepping(true);
        QVERIFY(h.waitFor([&] { return f.state() && !f.state()->isClosed(); }));
        f.platform.clock.advanceMs(250);
        QVERIFY(f.settled(h));
        QTRY_COMPARE(h.text(QStringLiteral("dive-site")), QStringLiteral("Reef"));
        auto *sightings = qobject_cast<DiveSightingsSection *>(f.state()->section(QStringLiteral("sightings")));
        QVERIFY(sightings);
        TaxonHit octopus;
        octopus.id = QStringLiteral("t1");
        octopus.scientificName = QStringLiteral("Octopus vulgaris");
        sightings->addSighting(octopus);
        // Kept to compare later: another dive on the page would mean another state, or none.
        NewDivePageState *first = f.state();
        QVERIFY(h.click(QStringLiteral("dive-step-down")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-step-unsaved")));
        QVERIFY(h.click(QStringLiteral("dive-step-save")));
        // A counted POST alone is too early, because its failure is handled afterwards. Both
        // conditions together mean that the save has ended.
        QVERIFY(h.waitFor([&] { return f.fake.count("POST", "/dives/d1/sightings") > 0 && !first->saving(); }));
        QVERIFY(h.waitForShown(QStringLiteral("dive-save-error")));
        // The message is built with an empty item list and used as a beginning, so the test does
        // not depend on how the failed sighting is named after it.
        QVERIFY(h.text(QStringLiteral("dive-save-error"))
                    .startsWith(UiCopy::t(QStringLiteral("sightingsPartialSaved"), {{QStringLiteral("items"), QString()}})));
        QCOMPARE(f.state(), first);
        QCOMPARE(f.fake.count("GET", "/dives/d2"), 0);
        // The sighting is still part of the form under its species id t1, so saving again would
        // send it again.
        QVERIFY(f.state()->editSnapshot().value(QStringLiteral("sightings")).startsWith(QStringLiteral("t1:")));
    }

    // A save whose follow-ups failed keeps the editor open with what failed; the dive itself
    // was written, so closing the editor afterwards still tells the opener it was saved.
    void aWrittenDiveCountsAsSavedWhenTheEditorStays() {
        JointsFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        f.fake.route("POST", "/dives/d1/sightings", FakeReply::json(500, "{\"detail\":\"down\"}"));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        f.show(options);
        QVERIFY(f.settled(h));
        TaxonHit octopus;
        octopus.id = QStringLiteral("t1");
        octopus.scientificName = QStringLiteral("Octopus vulgaris");
        // The PATCH of the dive succeeds and the sighting, which is sent after it, fails: a save
        // that is done in part.
        f.state()->sightings()->addSighting(octopus);
        QVERIFY(saveFromFooter(h, f));
        QVERIFY(h.waitForShown(QStringLiteral("dive-save-error")));
        QCOMPARE(f.fake.count("PATCH", "/dives/d1"), 1);
        QCOMPARE(f.navigator.depth(), 1);
        QVERIFY(h.click(QStringLiteral("new-dive-close")));
        // The sighting that failed is still unsaved, so closing may ask first. Either way is
        // accepted here, since the test is about the result after closing.
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0 || h.isShown(QStringLiteral("dive-step-unsaved")); }));
        if (f.navigator.depth() > 0) QVERIFY(h.click(QStringLiteral("dive-step-discard")));
        QVERIFY(h.waitFor([&] { return f.navigator.depth() == 0; }));
        // Awaits what the opener gets. It must be true, even after a discard, because the PATCH
        // had already written the dive. The task is moved out of the fixture, so it can be awaited
        // once.
        QVERIFY(testing::await(std::move(*f.task)));
    }

    // The step buttons' tips name the newer and the older dive by the list's direction.
    void stepTipsFollowTheListsDirection_data() {
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("newest first") << true;
        QTest::newRow("oldest first") << false;
    }
    void stepTipsFollowTheListsDirection() {
        QFETCH(bool, newestFirst);
        JointsFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, storedDive()));
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        f.showStepping(newestFirst);
        QVERIFY(h.waitForShown(QStringLiteral("dive-step-down")));
        // Down goes one further in the list: the older dive when the newest comes first.
        const QString expected = UiCopy::t(newestFirst ? QStringLiteral("diveStepOlderTip") : QStringLiteral("diveStepNewerTip"));
        QQuickItem *button = h.find(QStringLiteral("dive-step-down"));
        // The tip is an attached property. The button's own QML context is needed to resolve the
        // name ToolTip; without it the property would not be found and the text would be empty.
        const QQmlProperty tip(button, QStringLiteral("ToolTip.text"), qmlContext(button));
        QCOMPARE(tip.read().toString(), expected);
    }

    // An import at the level "basic" sends its tanks, computer, mean depth and tissue model.
    void aBasicImportSendsWhatItBrought() {
        JointsFixture f;
        QmlHarness h(QSize(900, 800));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
        NewDivePageOptions options;
        options.siteId = QStringLiteral("s7");
        options.siteLabel = QStringLiteral("Blue Hole");
        f.show(options);
        QVERIFY(f.settled(h));
        auto *profile = qobject_cast<DiveProfileSection *>(f.state()->section(QStringLiteral("profile")));
        QVERIFY(profile);
        // What a dive computer's file would bring: 24.5 m at the deepest, 14.2 m on average, 2820
        // s or 47 minutes, and one tank going from 200 to 60 bar. The site's name differs from the
        // chosen one on purpose.
        ImportCandidate candidate;
        candidate.index = 0;
        candidate.startedAt = Instant::fromDateTime(QDateTime(QDate(2025, 12, 30), QTime(10, 0), Qt::UTC));
        candidate.maxDepthM = 24.5;
        candidate.meanDepthM = 14.2;
        candidate.durationS = 2820;
        candidate.sampleCount = 3;
        candidate.computerVendor = QStringLiteral("Shearwater");
        candidate.computerModel = QStringLiteral("Perdix");
        candidate.computerSerial = QStringLiteral("A1");
        candidate.siteName = QStringLiteral("Another name");
        ImportCylinder cylinder;
        cylinder.sizeL = 12;
        cylinder.startBar = 200;
        cylinder.endBar = 60;
        candidate.cylinders = {cylinder};
        // The second argument names the parts to take over. The depth is not among them and still
        // arrives, as the next check shows.
        profile->applyImportDraft(candidate, {QStringLiteral("time"), QStringLiteral("site"),
                                              QStringLiteral("computer"), QStringLiteral("tanks")});
        QTRY_COMPARE(h.text(QStringLiteral("dive-depth")), QStringLiteral("24.5"));
        // The chosen site stays chosen under the import's name.
        QCOMPARE(h.text(QStringLiteral("dive-site")), QStringLiteral("Another name"));
        QVERIFY(saveFromFooter(h, f));
        const auto body = f.lastBody("POST", "/dives");
        // The import changed the text in the site field but not the choice behind it: the dive is
        // saved at s7, and no site called "Another name" is created.
        QCOMPARE(QString::fromStdString(body["site_id"].get<std::string>()), QStringLiteral("s7"));
        QCOMPARE(f.fake.count("POST", "/sites"), 0);
        // The mean depth, the tissue model, the tanks and the computer are not typed anywhere in
        // this test. They reach the service because the save sends what the import left, even at
        // the level "basic". The body is printed when one is missing.
        QVERIFY2(body.contains("mean_depth_m") && body["mean_depth_m"].get<double>() > 14, body.dump().c_str());
        QVERIFY2(body.contains("tissue_model") && body["tissue_model"].is_string(), body.dump().c_str());
        QVERIFY2(body.contains("cylinders") && body["cylinders"].size() == 1, body.dump().c_str());
        QVERIFY2(body.contains("computers") && body["computers"].size() == 1, body.dump().c_str());
    }
};

PELARVINDE_TEST(EditorJointsTest)
#include "tst_editorjoints.moc"
