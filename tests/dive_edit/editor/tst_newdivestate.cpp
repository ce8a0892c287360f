/*
 * Drives NewDivePageState through opening, editing, saving and closing, against a fake service
 * whose answers and clock each test sets itself. EditorFixture supplies the logged-in client, the
 * outbox and the common routes; a test adds its own routes, builds the state, waits for the load
 * and then compares the state with the requests the fake has logged. Two kinds of time run side by
 * side: replies arrive in real time through the event loop, while cache ages, step delays and the
 * photo hold follow the fake clock and need an explicit advance. A save is a coroutine that can
 * stop at a question, so such tests keep the task, answer the open check and then await the
 * result. Routes that shape the load have to be in place before the state is opened.
 */
#include "api/records/divedraft.h"
#include "savecheck.h"
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/editing/editorstephost.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>

using testing::FakeReply;
using testing::SheetFixture;

namespace {

// 2026-01-01T00:00:00Z is where the fake clock starts.
QByteArray diveJson(const QString &id, const QString &extra = QString()) {
    // The extra text lands after the last member, so it has to begin with a comma. It may repeat a
    // key: with ",\"max_depth_m\":18" the object names the depth twice, 30 and then 18, and the
    // tests that do this count on the later value.
    return QStringLiteral("{\"id\":\"%1\",\"started_at\":\"2025-12-31T09:00:00Z\",\"number\":12,"
                          "\"duration_s\":2670,\"max_depth_m\":30,\"notes\":\"Calm\",\"log_level\":\"basic\","
                          "\"visibility\":\"private\",\"site_id\":\"s1\",\"site_name\":\"Reef\","
                          "\"extras\":{\"dive_type\":\"shore\"}%2}")
        .arg(id, extra)
        .toUtf8();
}

// A new dive needs a place before it can be saved.
static void newDiveTypeSite(NewDivePageState &state) {
    // A failed QVERIFY returns from this helper and not from the test that called it. The typed
    // text names no stored site, so a save has to create one, which the fixture's POST /sites
    // route answers with s1.
    auto *place = qobject_cast<DivePlaceSection *>(state.section(QStringLiteral("place")));
    QVERIFY(place);
    place->setSiteQueryText(QStringLiteral("Reef"));
}

// Offline only a site the diver already has can be named: a new one is created on the service.
static void newDiveChooseSite(NewDivePageState &state) {
    auto *place = qobject_cast<DivePlaceSection *>(state.section(QStringLiteral("place")));
    QVERIFY(place);
    // Picking a whole entity gives the section an id at once, so the save needs no POST /sites.
    // The id and name match those in diveJson.
    NamedEntity site;
    site.id = QStringLiteral("s1");
    site.name = QStringLiteral("Reef");
    site.source = QStringLiteral("own");
    place->chooseSite(site);
}

// A stand-in for the place section: the site is missing until one is typed.
class TestPlaceSection : public DiveEditorSection {
public:
    using DiveEditorSection::DiveEditorSection;
    // Stays empty unless a test sets it, which makes the site count as missing from the start.
    QString site;
    void applyStored(const nlohmann::ordered_json &, const DiveEditorContext &) override {}
    void addSnapshot(QMap<QString, QString> &snapshot) const override {
        // The typed text is put in the snapshot under a key of its own, so that a change of it can
        // be told from the state before.
        snapshot.insert(QStringLiteral("text.siteQuery"), site);
    }
    void writeDraft(DiveDraft &draft, const DiveEditorContext &) const override {
        // The id is the same whatever was typed; the text decides just whether a site is written
        // at all.
        if (!site.isEmpty()) draft.siteId = QStringLiteral("s1");
    }
    void addMissingFields(QStringList &missing, const DiveEditorContext &) const override {
        // Blanks alone count as missing, since the text is trimmed before the check.
        if (site.trimmed().isEmpty()) missing << QStringLiteral("reqSite");
    }
};

// A section that notes each call the editor makes of it, and whether the dive was written
// by then; it refuses the save when told to.
class RecordingSection : public DiveEditorSection {
public:
    // Both pointers are borrowed, so the section must not be called once the log or the fake is
    // gone. The name becomes the prefix of each log entry and the end of the refusal text.
    RecordingSection(QString name, QStringList *log, const testing::FakeService *fake, bool refuses)
        : m_name(std::move(name)), m_log(log), m_fake(fake), m_refuses(refuses) {}
    // This method and addSnapshot leave no entry, so loading and edit tracking do not show up in
    // the lists the test compares.
    void applyStored(const nlohmann::ordered_json &, const DiveEditorContext &) override {}
    void addSnapshot(QMap<QString, QString> &) const override {}
    void writeDraft(DiveDraft &, const DiveEditorContext &) const override { note("writeDraft"); }
    void addMissingFields(QStringList &, const DiveEditorContext &) const override { note("missing"); }
    std::optional<QString> refusal(const DiveEditorContext &) const override {
        note("refusal");
        // The name in the text lets the test tell from the editor's message which section stopped
        // the save.
        return m_refuses ? std::optional<QString>(QStringLiteral("Refused by ") + m_name) : std::nullopt;
    }
    QCoro::Task<> prepareWrite(DiveEditorContext) override {
        // Neither row of saveCallsTheSectionsInOrder lists this call, and the lists are compared
        // whole, so a save of that stored dive which ran it would fail the test.
        note("prepareWrite");
        co_return;
    }
    QCoro::Task<std::optional<QString>> afterWrite(DiveEditorContext) override {
        note("afterWrite");
        co_return std::nullopt;
    }

private:
    void note(const char *call) const {
        // Whether the dive was written is read from the fake's request log, at the moment of the
        // call: a PATCH for d1 has arrived or it has not. An entry reads "first.refusal" before
        // the write and "first.afterWrite (written)" after it. The path is fixed, so the section
        // tells the truth just for a stored dive d1.
        const bool written = !m_fake->requests("PATCH", QStringLiteral("/dives/d1")).isEmpty();
        *m_log << m_name + QLatin1Char('.') + QLatin1String(call) + (written ? QStringLiteral(" (written)") : QString());
    }
    QString m_name;
    QStringList *m_log;
    const testing::FakeService *m_fake;
    bool m_refuses;
};

// The common ground of the tests: routes for what the editor asks besides the dive itself, and a
// client that is already logged in. A test that routes one of these paths again replaces the
// answer given here, as the imperial and overlap tests do.
struct EditorFixture : SheetFixture {
    EditorFixture() {
        fake.route("GET", "/me/logbook",
                   FakeReply::json(200, "{\"first_dive_number\":1,\"units\":\"metric\"}"));
        fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
        fake.route("POST", "/sites", FakeReply::json(201, "{\"id\":\"s1\",\"name\":\"Reef\"}"));
        fake.route("GET", "/dives/preview",
                   FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1}"));
        fake.route("GET", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"basic\"}"));
        fake.route("PATCH", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"basic\"}"));
        // Set before any call of services(), which copies the session as it stands then.
        session.emailVerified = true;
        // The client holds the token, so that the outbox sends what the editor queues.
        fake.route("POST", "/auth/login",
                   FakeReply::json(200, "{\"user\":{\"id\":\"u1\",\"email\":\"ana@example.org\"},"
                                        "\"access_token\":\"tok\",\"refresh_token\":\"r1\"}"));
        (void)testing::await(api->login(QStringLiteral("ana@example.org"), QStringLiteral("pw")));
        // Drops the login from the log, so that the request counts in the tests start from what
        // the editor sends.
        fake.clearLog();
    }
    // Hands out plain pointers to the fixture's client, outbox and clock, so the fixture has to
    // outlive each editor built from them. The tests declare it first, which destroys it last.
    DiveEditorServices services() {
        DiveEditorServices s;
        s.api = api.get();
        s.engine = &outbox;
        s.clock = &platform.clock;
        // The lambda keeps its own copy: a later change to the fixture's session does not reach
        // services that were already handed out.
        const Session copy = session;
        s.session = [copy] { return copy; };
        return s;
    }
    // Builds the state and starts its load. Tests of a new dive mostly construct the state
    // directly and skip the load, since there is nothing stored to bring in.
    std::unique_ptr<NewDivePageState> open(NewDivePageOptions options) {
        auto state = std::make_unique<NewDivePageState>(services(), std::move(options));
        state->scheduleHydration();
        return state;
    }
    // A client without the outbox: the service's refusal of a write reaches the editor.
    void writeDirectly() {
        // Call this before services() or open(): it destroys the client that earlier services
        // point to.
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        // The token of the fixture's first login went to the client replaced here, so the new one
        // logs in again, and that request is cleared from the log as well.
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        (void)testing::await(api->login(QStringLiteral("ana@example.org"), QStringLiteral("pw")));
        fake.clearLog();
    }
    // Sets nothing but the id; a test that needs a seed row, day peers or a step host adds them to
    // the result.
    static NewDivePageOptions stored(const QString &id) {
        NewDivePageOptions o;
        o.existingDiveId = id;
        return o;
    }
};

// Spins the event loop for up to five real seconds and returns false when the load has not ended
// by then, so callers wrap it in QVERIFY. It does not move the fake clock: a load that waits for a
// delay on that clock needs the advance first. Loading also ends when the load fails, so this
// alone does not prove that a dive was read.
bool loaded(const NewDivePageState &state) {
    return QTest::qWaitFor([&] { return !state.loading(); }, 5000);
}

// Throws on a body that is no JSON. The ordered type keeps the keys as they were sent, which
// patchCarriesOnlyChanges needs to compare them as a list.
nlohmann::ordered_json bodyOf(const testing::FakeRequest &request) {
    return nlohmann::ordered_json::parse(request.body.toStdString());
}

} // namespace

// The dive editor's state against the fake service: loading, edit tracking, units, saving.
class TestNewDiveState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A second opening reads the detail cache: fresh within 60 s, an offline copy until
    // the service answers up to 900 s, a new request after that.
    void reopeningUsesTheDetailCache_data() {
        // The seconds pass on the fake clock between the two openings. The request count covers
        // both, so 1 means that the second opening asked nothing.
        QTest::addColumn<int>("afterSeconds");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("offlineCopyAtOnce");
        QTest::newRow("within a minute") << 30 << 1 << false;
        QTest::newRow("within fifteen minutes") << 120 << 2 << true;
        // At 1000 s the copy is past the 900 s limit, so the second opening starts empty and waits
        // for its own request, the second in all.
        QTest::newRow("later") << 1000 << 2 << false;
    }
    void reopeningUsesTheDetailCache() {
        QFETCH(int, afterSeconds);
        QFETCH(int, requests);
        QFETCH(bool, offlineCopyAtOnce);
        EditorFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        {
            // The inner block destroys the first editor before the second opens, so what the
            // second shows at once can come from the cache alone.
            auto first = f.open(EditorFixture::stored("d1"));
            QVERIFY(loaded(*first));
            QCOMPARE(first->depth(), QStringLiteral("30.0"));
        }
        f.platform.clock.advanceSecs(afterSeconds);
        auto second = f.open(EditorFixture::stored("d1"));
        // Read before the event loop turns again, so no reply can have arrived yet: a copy applied
        // here was taken from the cache within open(). At 30 and 120 s that holds, at 1000 s it
        // does not.
        QCOMPARE(second->storedCopyApplied(), afterSeconds <= 900);
        QCOMPARE(second->offlineCopy(), offlineCopyAtOnce);
        QVERIFY(loaded(*second));
        QCOMPARE(f.fake.count("GET", "/dives/d1"), requests);
        // Once the load has ended the rows no longer differ: the dive is applied, it does not
        // count as an offline copy, and neither the cached values nor the fresh ones count as
        // edits.
        QVERIFY(!second->offlineCopy());
        QVERIFY(second->storedCopyApplied());
        QVERIFY(!second->hasUnsavedEdits());
    }

    // Unreachable: a cached copy shows as an offline copy, no copy as the load-failed
    // panel (with its own text for a refused session), a pending row as neither.
    void unreachableDiveShowsItsPanel_data() {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("pendingSeed");
        QTest::addColumn<int>("status"); // 0: not reachable
        QTest::addColumn<bool>("offlinePanel");
        QTest::addColumn<bool>("failedPanel");
        // Compared in each row, also where no failure panel shows; there the key is the general
        // one. Only the 401 row expects the text for a session.
        QTest::addColumn<QString>("failedBody");
        QTest::newRow("cached") << true << false << 0 << true << false << "diveLoadFailedBody";
        QTest::newRow("not cached") << false << false << 0 << false << true << "diveLoadFailedBody";
        QTest::newRow("session refused") << false << false << 401 << false << true << "diveLoadFailedSession";
        QTest::newRow("pending row") << false << true << 0 << false << false << "diveLoadFailedBody";
    }
    void unreachableDiveShowsItsPanel() {
        QFETCH(bool, cached);
        QFETCH(bool, pendingSeed);
        QFETCH(int, status);
        QFETCH(bool, offlinePanel);
        QFETCH(bool, failedPanel);
        QFETCH(QString, failedBody);
        EditorFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        if (cached) {
            auto first = f.open(EditorFixture::stored("d1"));
            QVERIFY(loaded(*first));
            // At 120 s the cached copy is old enough to be asked for again yet still usable.
            // Within the first minute the editor would be content with the cache, and the failing
            // service would not be noticed.
            f.platform.clock.advanceSecs(120);
        }
        // A status means the service answers and refuses, which replaces the good route above.
        // Zero cuts the connection, so no route answers at all.
        if (status)
            f.fake.route("GET", "/dives/d1", FakeReply::json(status, "{\"detail\":\"no\"}"));
        else
            f.fake.setReachable(false);
        NewDivePageOptions options = EditorFixture::stored("d1");
        // The seed stands for a list row that has not been sent yet. The service cannot know such
        // a dive, so a failed load of it must raise neither panel.
        if (pendingSeed) {
            DiveListItem row;
            row.id = QStringLiteral("d1");
            row.pending = true;
            options.seed = row;
        }
        auto state = f.open(options);
        QVERIFY(loaded(*state));
        QCOMPARE(state->offlineCopyShown(), offlinePanel);
        QCOMPARE(state->loadFailed(), failedPanel);
        QCOMPARE(state->loadFailedBodyKey(), failedBody);
    }

    // Quick steps through five dives load only the one the diver stops at.
    // A stored dive brings its photos and sightings onto the form, and neither is an edit.
    void storedDiveBringsItsMediaAndSightings() {
        EditorFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        f.fake.route("GET", "/media",
                     FakeReply::json(200, "[{\"id\":\"m1\",\"content_type\":\"image/jpeg\","
                                          "\"scan_status\":\"clean\"}]"));
        f.fake.route("GET", "/dives/d1/sightings",
                     FakeReply::json(200, "[{\"id\":\"g1\",\"taxon\":{\"id\":\"t1\","
                                          "\"scientific_name\":\"Octopus vulgaris\"}}]"));
        auto state = f.open(EditorFixture::stored("d1"));
        QVERIFY(loaded(*state));
        auto *media = qobject_cast<DiveMediaSection *>(state->section(QStringLiteral("media")));
        auto *sightings = qobject_cast<DiveSightingsSection *>(state->section(QStringLiteral("sightings")));
        QVERIFY(media && sightings);
        // The two lists come by requests of their own and may arrive after the dive itself, hence
        // the repeated comparison here and for the sightings.
        QTRY_COMPARE(media->attachedMedia().size(), 1);
        QCOMPARE(media->attachedMedia().first().id, QStringLiteral("m1"));
        QTRY_COMPARE(sightings->drafts().size(), 1);
        // Checked last on purpose: before both lists are in, the form would be without edits in
        // any case.
        QVERIFY(!state->hasUnsavedEdits());
    }

    // Photos and sightings that answer only after the editor closed stay off it.
    void storedMediaAnsweringAfterCloseIsDropped() {
        EditorFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        // One gate holds both replies, so neither list can reach the editor before the test opens
        // it.
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply media = FakeReply::json(200, "[{\"id\":\"m1\",\"content_type\":\"image/jpeg\","
                                               "\"scan_status\":\"clean\"}]");
        media.gate = gate;
        f.fake.route("GET", "/media", media);
        FakeReply life = FakeReply::json(200, "[{\"id\":\"g1\",\"taxon\":{\"id\":\"t1\","
                                              "\"scientific_name\":\"Octopus vulgaris\"}}]");
        life.gate = gate;
        f.fake.route("GET", "/dives/d1/sightings", life);
        auto state = f.open(EditorFixture::stored("d1"));
        QVERIFY(loaded(*state));
        auto *mediaSection = qobject_cast<DiveMediaSection *>(state->section(QStringLiteral("media")));
        auto *sightings = qobject_cast<DiveSightingsSection *>(state->section(QStringLiteral("sightings")));
        QVERIFY(mediaSection && sightings);
        // Waits until the request is really under way. Closing earlier could keep it from being
        // sent, and then no late answer would be tested.
        QTRY_COMPARE(f.fake.count("GET", "/media"), 1);
        state->close();
        gate->open();
        // An answer that must have no effect gives nothing to wait for, so the test lets the loop
        // run for a fixed time and then looks. The sections can still be read because the state is
        // closed but not destroyed.
        QTest::qWait(300);
        QVERIFY(mediaSection->attachedMedia().isEmpty());
        QVERIFY(sightings->drafts().isEmpty());
    }

    // Opens five editors on one step host, 50 ms apart on the fake clock, as a diver does who
    // steps on quickly, and then lets the clock run on. Only d5 may be requested.
    void fastSteppingLoadsOnlyTheLast() {
        EditorFixture f;
        QVariantList ids;
        for (int i = 1; i <= 5; ++i) {
            const QString id = QStringLiteral("d%1").arg(i);
            ids << id;
            f.fake.route("GET", QStringLiteral("/dives/") + id, FakeReply::json(200, diveJson(id)));
        }
        // Declared before the editors, which hold a pointer to it, so that it is destroyed after
        // them.
        EditorStepHost host(ids, 0, true);
        std::vector<std::unique_ptr<NewDivePageState>> editors;
        for (int i = 1; i <= 5; ++i) {
            NewDivePageOptions options = EditorFixture::stored(QStringLiteral("d%1").arg(i));
            options.stepHost = &host;
            editors.push_back(f.open(options));
            f.platform.clock.advanceMs(50);
        }
        // By now 350 ms have passed since d5 was opened and 550 ms since d1. The older editors
        // have waited longer than the last one and must still send nothing, so the delay alone
        // does not decide who loads.
        f.platform.clock.advanceMs(300);
        QVERIFY(loaded(*editors.back()));
        QVERIFY(QTest::qWaitFor([&] { return f.fake.count("GET", "/dives/d5") == 1; }, 3000));
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(f.fake.count("GET", QStringLiteral("/dives/d%1").arg(i)), 0);
        // An editor that was stepped past stays in its loading state; it has neither failed nor
        // shown anything.
        QVERIFY(editors.front()->loading());
    }

    // A stepped dive whose first load fails is asked again half a second later; the
    // second answer shows it.
    void aSteppedDiveRetriesItsLoadOnce() {
        EditorFixture f;
        // The answers are used in order: the first request gets the 503, the second the dive.
        f.fake.routeSequence(
            "GET", "/dives/d1",
            {FakeReply::json(503, "{\"detail\":\"busy\"}"), FakeReply::json(200, diveJson("d1"))});
        EditorStepHost host(QVariantList{QStringLiteral("d1")}, 0, true);
        NewDivePageOptions options = EditorFixture::stored(QStringLiteral("d1"));
        options.stepHost = &host;
        auto state = f.open(options);
        // With a step host the first request waits on the fake clock, so it goes out after this
        // advance.
        f.platform.clock.advanceMs(300);
        QVERIFY(QTest::qWaitFor([&] { return f.fake.count("GET", "/dives/d1") == 1; }, 3000));
        // Gives the 503 real time to reach the editor. The half second starts when the failure is
        // seen; if the clock moved before that, the wait would begin after the advance and the
        // second request would not come.
        QTest::qWait(50);
        f.platform.clock.advanceMs(500);
        QVERIFY(QTest::qWaitFor([&] { return f.fake.count("GET", "/dives/d1") == 2; }, 3000));
        QVERIFY(loaded(*state));
        QVERIFY(!state->loadFailed());
        QCOMPARE(state->depth(), QStringLiteral("30.0"));
    }

    // Loads never count as edits; a number retyped in another notation is none either.
    void editTrackingIgnoresLoadsAndNotation() {
        EditorFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1", ",\"max_depth_m\":18")));
        auto state = f.open(EditorFixture::stored("d1"));
        QVERIFY(loaded(*state));
        QVERIFY(!state->hasUnsavedEdits());
        // The comma is read as a decimal sign, so 18,0 is the stored 18. The comparison goes by
        // value and not by text.
        state->setDepth(QStringLiteral("18,0"));
        QVERIFY(!state->hasUnsavedEdits());
        state->setDepth(QStringLiteral(" 18 "));
        QVERIFY(!state->hasUnsavedEdits());
        state->setDepth(QStringLiteral("18.5"));
        QVERIFY(state->hasUnsavedEdits());
        // A retried load runs inside the hydration scope too.
        state->setDepth(QStringLiteral("18"));
        // One second past the minute for which the cached copy counts as fresh. Without this the
        // retry would find the dive in the cache and the second request would not come.
        f.platform.clock.advanceSecs(61);
        state->retryLoad();
        QVERIFY(QTest::qWaitFor([&] { return f.fake.count("GET", "/dives/d1") == 2; }, 3000));
        QVERIFY(loaded(*state));
        QVERIFY(!state->hasUnsavedEdits());
    }

    // Entry units: stored metric values show in feet and whole minutes, and switching
    // converts the texts there and back.
    void imperialEntryConvertsTexts() {
        // The units have to be routed before the editor opens, because it reads them from the
        // logbook answer as it loads.
        EditorFixture f;
        f.fake.route(
            "GET", "/me/logbook",
            FakeReply::json(200, "{\"first_dive_number\":1,\"units\":\"imperial\",\"temp_scale\":\"f\"}"));
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        auto state = f.open(EditorFixture::stored("d1"));
        QVERIFY(loaded(*state));
        QVERIFY(state->imperial());
        QVERIFY(state->fahrenheit());
        // 30 m times 3.28084 is 98.425 ft, shown with one decimal as 98.4.
        QCOMPARE(state->depth(), QStringLiteral("98.4"));
        // 2670 s are 44.5 minutes, shown as the next whole minute.
        QCOMPARE(state->minutes(), QStringLiteral("45"));
        QCOMPARE(state->unitsSummary(), QStringLiteral("ft · °F"));
        // Switching must not drift: 98.4 ft alone would be 29.992 m, which still shows as 30.0,
        // and going round again gives the same two texts.
        state->setEntryImperial(false);
        QCOMPARE(state->depth(), QStringLiteral("30.0"));
        state->setEntryImperial(true);
        QCOMPARE(state->depth(), QStringLiteral("98.4"));
        state->setEntryImperial(false);
        QCOMPARE(state->depth(), QStringLiteral("30.0"));
    }

    // A patch carries only what the diver changed: nothing when nothing changed (the
    // 2,670 s and 30 m stay exact), only the notes after a notes edit.
    void patchCarriesOnlyChanges_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("no change") << QString() << QStringList();
        QTest::newRow("notes") << QStringLiteral("Strong current") << QStringList{QStringLiteral("notes")};
    }
    void patchCarriesOnlyChanges() {
        QFETCH(QString, notes);
        QFETCH(QStringList, keys);
        EditorFixture f;
        // Both stored values lose something on the form: 29.992 m shows as 30.0 and 2670 s as 45
        // minutes, which is 2700 s. A patch built from the texts would send 30 and 2700, and the
        // row without a change would catch it.
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1", ",\"max_depth_m\":29.992")));
        f.fake.route("PATCH", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        auto state = f.open(EditorFixture::stored("d1"));
        QVERIFY(loaded(*state));
        if (!notes.isEmpty()) state->setNotes(notes);
        // The spy has to exist before the save, since the close request comes while the save runs.
        QSignalSpy closed(state.get(), &NewDivePageState::closeRequested);
        const auto id = testing::await(state->save());
        QCOMPARE(id, std::optional<QString>(QStringLiteral("d1")));
        const auto patches = f.fake.requests("PATCH", "/dives/d1");
        // One PATCH goes out in both rows; without an edit its body simply has no keys.
        QCOMPARE(patches.size(), 1);
        const auto body = bodyOf(patches.first());
        QStringList sent;
        for (auto it = body.begin(); it != body.end(); ++it)
            sent << QString::fromStdString(it.key());
        QVERIFY2(sent == keys, qPrintable(QString::fromStdString(body.dump())));
        if (!notes.isEmpty()) QCOMPARE(QString::fromStdString(body["notes"].get<std::string>()), notes);
        QCOMPARE(closed.size(), 1);
        // The signal's argument tells a close after a save from other closes.
        QCOMPARE(closed.first().first().toBool(), true);
    }

    // The save calls every section in a fixed order: the required fields of all, then their
    // refusals, then the drafts, the write, and the follow-ups in installation order. A
    // refusal stops the save before any later section is asked and before anything is written.
    void saveCallsTheSectionsInOrder_data() {
        QTest::addColumn<bool>("firstRefuses");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("message");
        // Just the follow-ups carry the mark, which proves that the PATCH reached the service
        // after the last draft and before the first follow-up.
        QTest::newRow("saved") << false
                               << QStringList{"first.missing", "second.missing", "first.refusal",
                                              "second.refusal", "first.writeDraft", "second.writeDraft",
                                              "first.afterWrite (written)", "second.afterWrite (written)"}
                               << QString();
        // The second section's refusal is not in the list: the first one ends the round, and no
        // draft is written.
        QTest::newRow("refused") << true << QStringList{"first.missing", "second.missing", "first.refusal"}
                                 << QStringLiteral("Refused by first");
    }
    void saveCallsTheSectionsInOrder() {
        QFETCH(bool, firstRefuses);
        QFETCH(QStringList, calls);
        QFETCH(QString, message);
        EditorFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        f.fake.route("PATCH", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        auto state = f.open(EditorFixture::stored("d1"));
        QVERIFY(loaded(*state));
        QStringList log;
        // The sections are added after the load, so the editor's own sections come before them and
        // the two follow each other in the order of these calls.
        state->addSection(QStringLiteral("first"), new RecordingSection(QStringLiteral("first"), &log, &f.fake,
                                                                         firstRefuses));
        state->addSection(QStringLiteral("second"),
                          new RecordingSection(QStringLiteral("second"), &log, &f.fake, false));
        // Leaves out whatever installing the sections may have noted, so the list begins with the
        // save.
        log.clear();
        const auto id = testing::await(state->save());
        QCOMPARE(log, calls);
        QCOMPARE(id.has_value(), !firstRefuses);
        QCOMPARE(f.fake.requests("PATCH", "/dives/d1").size(), firstRefuses ? 0 : 1);
        QCOMPARE(state->message(), message);
    }

    // The save checks, each stopping before anything is written.
    void emptyFieldsListTheMissingOnes() {
        EditorFixture f;
        auto state = std::make_unique<NewDivePageState>(f.services(), NewDivePageOptions{});
        state->addSection(QStringLiteral("place"), new TestPlaceSection(state.get()));
        // The save runs up to its question and waits there. Awaiting the task at this point would
        // block, because the answer comes from this same function further down.
        auto task = state->save();
        QTRY_COMPARE(openCheck(*state), QStringLiteral("dive-missing-fields"));
        // Builds the list as the message should read, with a comma after the first name and the
        // word for "and" before the last. Taking each part from UiCopy keeps the test independent
        // of the wording and the language.
        const QString items = UiCopy::t(QStringLiteral("reqSite")) + QStringLiteral(", ") +
                              UiCopy::t(QStringLiteral("reqMaxDepth")) + QLatin1Char(' ') +
                              UiCopy::t(QStringLiteral("listAnd")) + QLatin1Char(' ') +
                              UiCopy::t(QStringLiteral("reqDuration"));
        QVERIFY2(state->saveCheck()->text().contains(items), qPrintable(state->saveCheck()->text()));
        // While a question is open the editor does not count as saving, though the task has not
        // ended yet.
        QVERIFY(!state->saving());
        state->saveCheck()->answer(true);
        QCOMPARE(testing::await(std::move(task)), std::nullopt);
        QCOMPARE(f.fake.count("POST", "/dives"), 0);
    }

    // A new dive whose start collides with another one: the save asks who dived along, then
    // reports the overlap and ends without writing. Moving the start lets the next save through.
    void overlapStopsTheSaveUntilTheStartMoves() {
        EditorFixture f;
        f.fake.route("GET", "/dives/preview",
                     FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1,\"overlap_dive_id\":"
                                          "\"d9\",\"overlap_number\":6}"));
        f.fake.route("POST", "/dives", FakeReply::json(201, diveJson("n1")));
        auto state = std::make_unique<NewDivePageState>(f.services(), NewDivePageOptions{});
        newDiveTypeSite(*state);
        state->setDepth(QStringLiteral("12"));
        state->setMinutes(QStringLiteral("40"));
        state->chooseLogLevel(QStringLiteral("advanced"));
        auto task = state->save();
        // The question about companions comes first; answering it lets the save go on to the
        // overlap that the preview reports.
        QTRY_COMPARE(openCheck(*state), QStringLiteral("dive-who-check"));
        state->saveCheck()->answer(true);
        // On failure the text shows the editor's message and every request so far, which tells how
        // far the save got.
        QTRY_VERIFY2(openCheck(*state) == QStringLiteral("dive-overlap"), qPrintable(state->message() + [&] {
                         QString all;
                         for (const auto &r : f.fake.requests())
                             all +=
                                 QString::fromUtf8(r.method) + QLatin1Char(' ') + r.path + QLatin1Char(';');
                         return all;
                     }()));
        // The 6 is the overlap_number of the preview, by which the diver recognises the other
        // dive.
        QVERIFY(state->saveCheck()->text().contains(QLatin1String("6")));
        // Agreeing here closes the question but does not force the save: the task ends without an
        // id, and the title stays as the editor's message.
        state->saveCheck()->answer(true);
        QCOMPARE(testing::await(std::move(task)), std::nullopt);
        QCOMPARE(f.fake.count("POST", "/dives"), 0);
        QCOMPARE(state->message(), UiCopy::t(QStringLiteral("diveOverlapTitle")));
        // Once the start moves and the service sees no overlap, the save goes through.
        f.fake.route("GET", "/dives/preview",
                     FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1}"));
        state->setStartedAt(QDateTime(state->startedAt().date(), QTime(6, 30)));
        // Awaited straight away with no answer prepared, so the companion question, already
        // answered in the first save, must not come back.
        const auto id = testing::await(state->save());
        QVERIFY(id.has_value());
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
    }

    // The editor shows it is saving from the preview through the write; a refused write
    // ends it with the service's reason, a conflict with the overlap question.
    void aRefusedWriteEndsTheSavingAndSaysWhy_data() {
        QTest::addColumn<int>("status");
        // Empty means that the refusal ends the save without asking anything.
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("messageKey");
        QTest::newRow("conflict") << 409 << "dive-overlap" << "diveOverlapTitle";
        QTest::newRow("refused") << 422 << QString() << "errDiveUpdate";
    }
    void aRefusedWriteEndsTheSavingAndSaysWhy() {
        QFETCH(int, status);
        QFETCH(QString, question);
        QFETCH(QString, messageKey);
        EditorFixture f;
        f.writeDirectly();
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        auto state = f.open(EditorFixture::stored("d1"));
        QVERIFY(loaded(*state));
        // Two gates stop the save at two points, before the preview's answer and before the
        // write's, so the saving state can be checked in between.
        auto previewGate = std::make_shared<testing::ReplyGate>();
        FakeReply preview = FakeReply::json(200, "{\"number\":12,\"day_index\":1,\"day_total\":1}");
        preview.gate = previewGate;
        f.fake.route("GET", "/dives/preview", preview);
        auto writeGate = std::make_shared<testing::ReplyGate>();
        FakeReply refusal = FakeReply::json(status, "{\"detail\":\"Depth out of range\"}");
        refusal.gate = writeGate;
        f.fake.route("PATCH", "/dives/d1", refusal);
        state->setNotes(QStringLiteral("Second look"));
        QVERIFY(!state->saving());
        auto task = state->save();
        // True right after the call, before the event loop has run: the save sets it before it
        // first waits, which keeps a second save from being started in the meantime.
        QVERIFY(state->saving());
        QCOMPARE(state->loadChromeKey(), QStringLiteral("dive-saving"));
        QVERIFY(!state->canSave());
        QTRY_COMPARE(f.fake.count("GET", "/dives/preview"), 1);
        previewGate->open();
        QTRY_COMPARE(f.fake.count("PATCH", "/dives/d1"), 1);
        QVERIFY(state->saving());
        writeGate->open();
        if (!question.isEmpty()) {
            QTRY_COMPARE(openCheck(*state), question);
            // The saving state ends as soon as the question opens, not when it is answered.
            QVERIFY(!state->saving());
            state->saveCheck()->answer(true);
        }
        QCOMPARE(testing::await(std::move(task)), std::nullopt);
        QVERIFY(!state->saving());
        QVERIFY(state->canSave());
        // The expected text is the copy's entry for the key, not the detail in the reply.
        QCOMPARE(state->message(), UiCopy::t(messageKey));
        // Nothing was stored, so the notes still count as an edit and the diver can try again.
        QVERIFY(state->hasUnsavedEdits());
    }

    // A write the service answers after the editor closed still completes with the dive's
    // id; the closed editor takes nothing from it, and a reopened one shows what was saved.
    void aWriteAnsweredAfterCloseKeepsItsId_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored dive") << true;
        QTest::newRow("new dive") << false;
    }
    void aWriteAnsweredAfterCloseKeepsItsId() {
        QFETCH(bool, stored);
        EditorFixture f;
        f.writeDirectly();
        // What the service has after the write: the same dive with the new notes, so Calm and
        // Second look tell the old state from the saved one.
        const QByteArray saved = diveJson(stored ? "d1" : "n1").replace("Calm", "Second look");
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply write = FakeReply::json(stored ? 200 : 201, saved);
        write.gate = gate;
        f.fake.route(stored ? "PATCH" : "POST", stored ? "/dives/d1" : "/dives", write);
        auto state = stored ? f.open(EditorFixture::stored("d1")) : f.open(NewDivePageOptions{});
        QVERIFY(loaded(*state));
        // A new dive lacks what the save requires, so place, depth and minutes are filled in; the
        // stored one brings them along.
        if (!stored) {
            newDiveTypeSite(*state);
            state->setDepth(QStringLiteral("12"));
            state->setMinutes(QStringLiteral("40"));
        }
        state->setNotes(QStringLiteral("Second look"));
        QSignalSpy savedSpy(state.get(), &NewDivePageState::saved);
        QSignalSpy closed(state.get(), &NewDivePageState::closeRequested);
        QSignalSpy chrome(state.get(), &NewDivePageState::chromeChanged);
        // The new dive is saved with true, which keeps the editor open and skips the question
        // about companions that would otherwise stop the save here.
        auto task = state->save(!stored);
        // The write has to be under way before the close, else there would be no late answer to
        // test.
        QTRY_COMPARE(f.fake.count(stored ? "PATCH" : "POST", stored ? "/dives/d1" : "/dives"), 1);
        state->close();
        // Closing may itself change the chrome. Clearing the spy afterwards leaves just what the
        // late answer would cause.
        chrome.clear();
        gate->open();
        QCOMPARE(testing::await(std::move(task)), std::optional<QString>(stored ? "d1" : "n1"));
        QCOMPARE(savedSpy.size(), 0);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(chrome.size(), 0);
        // The closed editor of a new dive must not take on the id, although the task returns it.
        QVERIFY(!state->hasDiveId() || stored);
        QVERIFY(state->message().isEmpty());
        if (!stored) return;
        // The fake clock has not moved since the first opening, so the copy read then, with the
        // notes Calm, is less than a minute old. The reopened editor must show the saved notes all
        // the same.
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, saved));
        auto reopened = f.open(EditorFixture::stored("d1"));
        QVERIFY(loaded(*reopened));
        QTRY_COMPARE(reopened->notes(), QStringLiteral("Second look"));
    }

    // A new basic dive without anyone asks who dived along; "solo" saves it and stores
    // the level as the account's default; a second save asks nothing and creates nothing.
    void soloAnswerSavesAndRemembersTheLevel() {
        EditorFixture f;
        // The service keeps the id the client chose for the new dive.
        f.fake.route("POST", "/dives", [](const testing::FakeRequest &r) {
            // Echoes the id in the request and falls back to n1 when there is none.
            const auto body = nlohmann::ordered_json::parse(r.body.toStdString());
            return FakeReply::json(201,
                                   diveJson(QString::fromStdString(body.value("id", std::string("n1")))));
        });
        f.fake.route("PATCH", "/dives/*", FakeReply::json(200, diveJson("n1")));
        // The pattern also matches the preview's path, so the preview is picked out first. For
        // other paths the third part is the id: "/dives/abc" splits at the slashes into an empty
        // part, "dives" and "abc".
        f.fake.route("GET", "/dives/*", [](const testing::FakeRequest &r) {
            if (r.path == QLatin1String("/dives/preview"))
                return FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1}");
            return FakeReply::json(200, diveJson(r.path.section(QLatin1Char('/'), 2, 2)));
        });
        auto state = std::make_unique<NewDivePageState>(f.services(), NewDivePageOptions{});
        newDiveTypeSite(*state);
        state->setDepth(QStringLiteral("12"));
        state->setMinutes(QStringLiteral("40"));
        auto task = state->save(true);
        QCOMPARE(testing::await(std::move(task)).has_value(), true); // kept open: no question
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
        // The editor already wrote the dive: a second save patches it and creates nothing.
        state->setNotes(QStringLiteral("Second look"));
        const auto second = testing::await(state->save(true));
        QVERIFY2(second.has_value(), qPrintable(state->message() + QLatin1Char(' ') +
                                                state->createdDiveId().value_or(QString())));
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
        // The patch goes to the id the save returned, which shows that both saves speak of the
        // same dive.
        QCOMPARE(f.fake.requests("PATCH", QStringLiteral("/dives/") + *second).size(), 1);

        // A second fixture with its own log and session, so the counts of the first half do not
        // mix with this one.
        EditorFixture g;
        g.fake.route("POST", "/dives", FakeReply::json(201, diveJson("n2")));
        auto fresh = std::make_unique<NewDivePageState>(g.services(), NewDivePageOptions{});
        newDiveTypeSite(*fresh);
        fresh->setDepth(QStringLiteral("12"));
        fresh->setMinutes(QStringLiteral("40"));
        // Without true the editor means to close after saving, and then it asks.
        auto asked = fresh->save();
        QTRY_COMPARE(openCheck(*fresh), QStringLiteral("dive-who-check"));
        fresh->saveCheck()->answer(true);
        QVERIFY(testing::await(std::move(asked)).has_value());
        QCOMPARE(g.fake.count("POST", "/dives"), 1);
        // Storing the level is not part of what the task waits for, so the request may come after
        // the save has returned.
        QVERIFY(QTest::qWaitFor([&] { return g.fake.count("PATCH", "/me/profile") == 1; }, 3000));
        const auto profile = bodyOf(g.fake.requests("PATCH", "/me/profile").first());
        QCOMPARE(QString::fromStdString(profile["default_log_level"].get<std::string>()),
                 QStringLiteral("basic"));
    }

    // A dive saved at a catalogue site is filed by the service under the diver's own copy:
    // the editor goes on with that copy, so a later save names it and not the catalogue's.
    void aDiveSavedAtACatalogueSiteGoesOnWithTheOwnCopy() {
        EditorFixture f;
        f.writeDirectly();
        // The answer names another site id than the one sent, cat-004 in and own-copy out, which
        // is what the editor has to notice.
        f.fake.route("POST", "/dives", [](const testing::FakeRequest &) {
            return FakeReply::json(201, "{\"id\":\"n1\",\"started_at\":\"2025-12-31T09:00:00Z\",\"number\":7,"
                                        "\"log_level\":\"basic\",\"visibility\":\"private\","
                                        "\"site_id\":\"own-copy\",\"site_name\":\"Richelieu Rock\"}");
        });
        f.fake.route("PATCH", "/dives/n1", FakeReply::json(200, diveJson(QStringLiteral("n1"))));
        auto state = std::make_unique<NewDivePageState>(f.services(), NewDivePageOptions{});
        auto *place = qobject_cast<DivePlaceSection *>(state->section(QStringLiteral("place")));
        QVERIFY(place);
        place->chooseSite(testing::namedEntity(QStringLiteral("cat-004"), QStringLiteral("Richelieu Rock"),
                                               QStringLiteral("catalog")));
        state->setDepth(QStringLiteral("22"));
        state->setMinutes(QStringLiteral("48"));
        auto first = state->save(true);
        QCOMPARE(testing::await(std::move(first)), std::optional<QString>(QStringLiteral("n1")));
        // The first write still carries the catalogue's id, as the copy does not exist before the
        // service answers.
        const auto sent = nlohmann::ordered_json::parse(f.fake.requests("POST", "/dives").first().body.toStdString());
        QCOMPARE(QString::fromStdString(sent.value("site_id", std::string())), QStringLiteral("cat-004"));
        QCOMPARE(place->siteId().value_or(QString()), QStringLiteral("own-copy"));
        // The source has to change along with the id, or the section would describe the diver's
        // own site as one from the catalogue.
        QCOMPARE(place->siteSource().value_or(QString()), QStringLiteral("own"));

        state->setNotes(QStringLiteral("Whale shark"));
        auto second = state->save(true);
        QVERIFY(testing::await(std::move(second)).has_value());
        const auto patched = nlohmann::ordered_json::parse(f.fake.requests("PATCH", "/dives/n1").first().body.toStdString());
        // A patch that left the site out would give the empty default here and fail too, so the
        // later save has to name it.
        QCOMPARE(QString::fromStdString(patched.value("site_id", std::string())), QStringLiteral("own-copy"));
    }

    // Offline a new dive waits in the outbox: the editor closes with it, the logbook's
    // list shows it pending, and it is sent once when the service is back.
    void offlineNewDiveIsQueuedAndSentOnce() {
        EditorFixture f;
        f.fake.route("POST", "/dives", [](const testing::FakeRequest &r) {
            const auto body = nlohmann::ordered_json::parse(r.body.toStdString());
            return FakeReply::json(201,
                                   diveJson(QString::fromStdString(body.value("id", std::string("n1")))));
        });
        // Cut off before the editor is built, so the whole of its life is offline; the route above
        // is there for the flush later on.
        f.fake.setReachable(false);
        auto state = std::make_unique<NewDivePageState>(f.services(), NewDivePageOptions{});
        newDiveChooseSite(*state);
        state->setDepth(QStringLiteral("12"));
        state->setMinutes(QStringLiteral("40"));
        QSignalSpy closed(state.get(), &NewDivePageState::closeRequested);
        auto task = state->save();
        QTRY_COMPARE(openCheck(*state), QStringLiteral("dive-who-check"));
        state->saveCheck()->answer(true);
        const auto id = testing::await(std::move(task));
        QVERIFY(id.has_value());
        QCOMPARE(closed.size(), 1);
        QVERIFY(closed.first().first().toBool());
        // The returned id is that of the waiting entry, given without any answer from the service.
        QVERIFY(f.outbox.isPending(*id));
        bool listed = false;
        for (const auto &row : f.outbox.storedDives())
            listed = listed || (row.id == *id && row.pending);
        QVERIFY(listed);
        // Zero while offline, so the single POST counted after the flush is the first the service
        // sees.
        QCOMPARE(f.fake.count("POST", "/dives"), 0);
        f.fake.setReachable(true);
        testing::await(f.api->flushOffline());
        // The second flush must find nothing left to send; an entry that stayed in the outbox
        // would show up as a second POST.
        testing::await(f.api->flushOffline());
        QCOMPARE(f.fake.count("POST", "/dives"), 1);
        QVERIFY(!f.outbox.isPending(*id));
    }

    // "Add a buddy" saves nothing and hands the focus to the buddy field.
    void addBuddyAnswerSavesNothing() {
        EditorFixture f;
        auto state = std::make_unique<NewDivePageState>(f.services(), NewDivePageOptions{});
        newDiveTypeSite(*state);
        state->setDepth(QStringLiteral("12"));
        state->setMinutes(QStringLiteral("40"));
        QSignalSpy focus(state.get(), &NewDivePageState::focusBuddyRequested);
        auto task = state->save();
        QTRY_COMPARE(openCheck(*state), QStringLiteral("dive-who-check"));
        // The other answer to the question: it ends the save without an id, while true would have
        // gone on to the write.
        state->saveCheck()->answer(false);
        QCOMPARE(testing::await(std::move(task)), std::nullopt);
        QCOMPARE(focus.size(), 1);
        QCOMPARE(f.fake.count("POST", "/dives"), 0);
    }
    // A stored dive's place in its day: counted over the opener's day peers (same local
    // day, same owner, earlier or the same instant with a smaller id), else loaded from
    // three previews for the diver's own dive, else unknown.
    void storedDiveKnowsItsPlaceInTheDay_data() {
        QTest::addColumn<bool>("withPeers");
        QTest::addColumn<QString>("seedOwner");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("dayPreviews");
        // Of the six peers o1 drops out by owner and y1 by day, which leaves a total of 4. The
        // dives e1, earlier, and a0, same instant with the smaller id, come before d1, so d1 is
        // third.
        QTest::newRow("peers") << true << "u1" << qint64(3) << qint64(4) << 0;
        // The position follows from dive numbers: 10 at the start of the day, 12 at the dive's own
        // start and 14 at the end give 12 - 10 + 1 = 3 and 14 - 10 + 1 = 5.
        QTest::newRow("own, no peers") << false << "u1" << qint64(3) << qint64(5) << 3;
        // Zero stands for no position at all; for another diver's dive none of the extra previews
        // may be sent.
        QTest::newRow("another's, no peers") << false << "u2" << qint64(0) << qint64(0) << 0;
    }
    void storedDiveKnowsItsPlaceInTheDay() {
        QFETCH(bool, withPeers);
        QFETCH(QString, seedOwner);
        QFETCH(qint64, index);
        QFETCH(qint64, total);
        QFETCH(int, dayPreviews);
        EditorFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        const Instant start = *Instant::parseIso(QStringLiteral("2025-12-31T09:00:00Z"));
        // The start is captured by value because the handler is kept by the fake and runs later.
        f.fake.route("GET", "/dives/preview", [start](const testing::FakeRequest &request) {
            // Decoded fully, since colons and other signs in the time may be percent-encoded in
            // the query.
            const auto at = Instant::parseIso(
                request.query.queryItemValue(QStringLiteral("started_at"), QUrl::FullyDecoded));
            // The number depends just on which side of the dive's start the asked time lies; a
            // time that cannot be read gives 0.
            const int number = !at ? 0 : *at == start ? 12 : *at < start ? 10 : 14;
            return FakeReply::json(
                200, QStringLiteral("{\"number\":%1,\"day_index\":1,\"day_total\":1}").arg(number).toUtf8());
        });
        const auto row = [](const char *id, const char *at, const char *owner) {
            DiveListItem item;
            item.id = QString::fromLatin1(id);
            item.startedAt = *Instant::parseIso(QString::fromLatin1(at));
            item.ownerId = QString::fromLatin1(owner);
            return item;
        };
        NewDivePageOptions options = EditorFixture::stored("d1");
        options.seed = row("d1", "2025-12-31T09:00:00Z", seedOwner.toLatin1().constData());
        if (withPeers)
            options.dayPeers = QList<DiveListItem>{
                row("d1", "2025-12-31T09:00:00Z", "u1"), // the dive itself
                row("e1", "2025-12-31T08:30:00Z", "u1"), // earlier
                row("a0", "2025-12-31T09:00:00Z", "u1"), // same instant, smaller id
                row("z9", "2025-12-31T09:40:00Z", "u1"), // later
                row("o1", "2025-12-31T08:00:00Z", "u2"), // another diver's
                row("y1", "2025-12-29T09:00:00Z", "u1"), // another day
            };
        auto state = f.open(options);
        QVERIFY(loaded(*state));
        // One preview goes out in each row whatever the peers are; the day's own come on top, so
        // the second row expects 4 in all.
        QTRY_COMPARE(f.fake.count("GET", "/dives/preview"), 1 + dayPreviews);
        if (dayPreviews) QTRY_VERIFY(state->dayPosition().has_value());
        // The count was reached above; this wait shows that it does not grow further.
        QTest::qWait(50);
        QCOMPARE(f.fake.count("GET", "/dives/preview"), 1 + dayPreviews);
        const auto position = state->dayPosition();
        QCOMPARE(position.has_value(), index > 0);
        if (position) {
            QCOMPARE(position->first, index);
            QCOMPARE(position->second, total);
            QVERIFY(state->numberLine().contains(QString::number(total)));
        }
        // A start moved to another minute drops the loaded position until it is loaded again.
        if (dayPreviews) {
            // Ten minutes later lies after the original start, so the fake now answers 14 for the
            // dive itself, and the position becomes 14 - 10 + 1 = 5.
            state->setStartedAt(state->startedAt().addSecs(600));
            // Checked before the event loop runs: the old position goes at once and is not shown
            // for the new start.
            QVERIFY(!state->dayPosition());
            QTRY_VERIFY(state->dayPosition().has_value());
            QCOMPARE(state->dayPosition()->first, qint64(5));
        }
    }

    // The row's photo comes first: the form waits for it, at most 700 ms, and not at all
    // when the photo cannot load or there is none.
    void earlyPhotoHoldsTheFormBriefly_data() {
        QTest::addColumn<QString>("photoUrl");
        QTest::addColumn<int>("status"); // of the photo's answer
        QTest::addColumn<int>("delayMs");
        // Compared right after open(), before any reply can have arrived, so a photo that turns
        // out to be missing holds the form as well.
        QTest::addColumn<bool>("heldAtOnce");
        QTest::addColumn<bool>("photoShown");
        QTest::newRow("no photo") << "" << 200 << 0 << false << false;
        QTest::newRow("photo") << "/photos/p1.png" << 200 << 0 << true << true;
        QTest::newRow("missing photo") << "/photos/p1.png" << 404 << 0 << true << false;
        QTest::newRow("slow photo") << "/photos/p1.png" << 200 << 1500 << true << true;
    }
    void earlyPhotoHoldsTheFormBriefly() {
        QFETCH(QString, photoUrl);
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(bool, heldAtOnce);
        QFETCH(bool, photoShown);
        EditorFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, diveJson("d1")));
        QByteArray png = testing::pngBytes(8, 8, Qt::blue);
        FakeReply photo = status == 200 ? FakeReply::text(200, png, "image/png") : FakeReply::empty(status);
        f.fake.route("GET", "/photos/p1.png", photo.after(delayMs));
        NewDivePageOptions options = EditorFixture::stored("d1");
        DiveListItem seed;
        seed.id = QStringLiteral("d1");
        // The blanks around the address are deliberate: the editor has to trim it to reach the
        // route.
        if (!photoUrl.isEmpty()) seed.photoUrl = QStringLiteral(" ") + photoUrl + QStringLiteral(" ");
        options.seed = seed;
        auto state = f.open(options);
        QCOMPARE(state->hero()->formHeld(), heldAtOnce);
        if (delayMs) {
            // Real time passes but the fake clock stands still, so the form is still held.
            QTest::qWait(100);
            QVERIFY(state->hero()->formHeld());
            // Reaches the limit on the fake clock while the photo, delayed by 1500 real ms, is
            // still on its way. The form is released without a picture.
            f.platform.clock.advanceMs(700);
            QVERIFY(!state->hero()->formHeld());
            QVERIFY(state->hero()->reference().isEmpty());
        }
        QTRY_VERIFY(!state->hero()->formHeld());
        // The slow photo still appears when it arrives, after the form was released. In the rows
        // without one the reference must not become a data URL.
        QTRY_COMPARE(state->hero()->reference().startsWith(QLatin1String("data:")), photoShown);
        QVERIFY(loaded(*state));
        QVERIFY(!state->hasUnsavedEdits());
    }
};

// Q_OBJECT stands in a source file here and not in a header, so the generated moc code has to be
// included after the class.
PELARVINDE_TEST(TestNewDiveState)
#include "tst_newdivestate.moc"
