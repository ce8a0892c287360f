// The catalogue's editor sheets against a fake service, seen on the screen: what a trip,
// a category and an operator send (keys, order, nulls), what they refuse before sending,
// the trip's days kept in order, a failure that keeps the input, and the operator's
// address look-up that waits for the typing to pause and ignores the contact fields.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/session.h"
#include "data/dateformat.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/catalog/editors/catalogeditors.h"
#include "features/catalog/editors/operatoreditorpagestate.h"
#include "features/catalog/editors/tripeditorpagestate.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/suggest/suggestfieldstate.h"

#include <QQuickItem>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>

using testing::FakeReply;
using testing::QmlHarness;
using OrderedJson = nlohmann::ordered_json;

namespace {

// The body is read into ordered_json, which keeps the keys in the order they were sent. The plain
// nlohmann::json sorts them by name, so a comparison with a fixed key list would then say nothing
// about the order on the wire.
QStringList editorSheetKeysOf(const QByteArray &body) {
    const OrderedJson json = OrderedJson::parse(body.toStdString());
    QStringList keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

OrderedJson editorSheetJson(const QByteArray &body) { return OrderedJson::parse(body.toStdString()); }

// The three text fields stand for three kinds of stored value: a code ("3"), a text outside the
// choices ("Weekends only") and an old label ("CMAS ** / AOW"). anExistingOperator follows each
// from opening to saving. There is no website here, so what that test types into the field becomes
// its whole value.
const QByteArray editorSheetSchool = R"({"id":"s1","name":"Blue Hole Divers","address":"Harbour Road 4",
  "city":"Dahab","country":"EG","phone":"+20 69 364","tank_filling":"3","parties":"Weekends only",
  "education":"CMAS ** / AOW","rating":3,"dive_count":2})";

} // namespace

// Each sheet is opened through openSheet, which runs the sheet's task under watch; m_done then
// tells that the sheet has closed and m_saved what it answered. Tests act through the harness by
// object name and check the request bodies the fake service logged. Two kinds of time are in play:
// the look-up delay runs on the platform's fake clock and moves by advanceMs, while replies and
// screen updates take real time and need waitFor or qWait.
class EditorSheetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Some expected texts below are literal English, such as "Advanced Open Water Diver", so the
    // copy has to be bound to "en" before the first sheet opens.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // Qt Test runs this before every test function and every data row, so request counts start
    // from zero each time. The order matters: the fake must be listening before its base URL is
    // read, and the outbox must exist before the API takes its raw pointer.
    void init() {
        m_platform = std::make_unique<testing::FakePlatform>();
        m_fake = std::make_unique<testing::FakeService>();
        QVERIFY(m_fake->start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_fake->baseUrl().toString();
        m_outbox = std::make_unique<OfflineEngine>();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), m_outbox.get(), options);
        m_harness = std::make_unique<QmlHarness>(QSize(1280, 900));
        m_navigator = std::make_unique<AppNavigator>();
        QVERIFY(m_harness->hostNavigator(m_navigator.get()));
        m_session.accessToken = QStringLiteral("tok");
        // These default answers are fixed and do not echo the request: a POST to /operators is
        // answered with "Reef" whatever name was typed. The tests therefore check the logged
        // bodies, not the replies. A test that needs a failure or a held reply routes the same
        // method and path again.
        m_fake->route("POST", "/categories", FakeReply::json(201, R"({"id":"c1","name":"Night"})"));
        m_fake->route("PATCH", "/categories/{id}", FakeReply::json(200, R"({"id":"c1","name":"Night"})"));
        m_fake->route("POST", "/trips", FakeReply::json(201, R"({"id":"t1","name":"Dahab"})"));
        m_fake->route("PATCH", "/trips/{id}", FakeReply::json(200, R"({"id":"t1","name":"Dahab"})"));
        m_fake->route("POST", "/operators", FakeReply::json(201, R"({"id":"s9","name":"Reef"})"));
        m_fake->route("PATCH", "/operators/{id}", FakeReply::json(200, R"({"id":"s1","name":"Reef"})"));
        m_fake->route("GET", "/meteo/geocode",
                      FakeReply::json(200, R"({"items":[{"label":"Dahab, South Sinai","latitude":28.5,"longitude":34.5}]})"));
    }

    // Sheets are closed while the API they were given still stands. The harness goes before the
    // navigator it hosts, and the API before the outbox it points to and the fake it talks to. The
    // null check covers an init that stopped at a failed QVERIFY before the navigator was built.
    void cleanup() {
        if (m_navigator) m_navigator->closeAll();
        m_shown.reset();
        m_harness.reset();
        m_navigator.reset();
        m_api.reset();
        m_outbox.reset();
        m_fake.reset();
        m_platform.reset();
    }

    // A new category starts unlocked, printed, shown and counted; a blank name is refused
    // before anything is sent; the create sends exactly the five keys.
    void aNewCategory() {
        openSheet(showCategoryEditorPage(m_api.get(), m_session), QStringLiteral("new-category-page"));
        QCOMPARE(m_harness->text(QStringLiteral("category-editor-title")), l10n::t("moreNewCategory"));
        QCOMPARE(m_harness->property(QStringLiteral("category-editor-locked"), "checked").toBool(), false);
        for (const char *key : {"category-editor-printable", "category-editor-displayed", "category-editor-stats"})
            QCOMPARE(m_harness->property(QString::fromLatin1(key), "checked").toBool(), true);
        // Three spaces make the field non-empty but give no name, so this covers the trimming as
        // well as the check for an empty text.
        QVERIFY(m_harness->type(QStringLiteral("category-editor-name"), QStringLiteral("   ")));
        QVERIFY(m_harness->click(QStringLiteral("category-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_harness->text(QStringLiteral("inline-error-text")) == l10n::t("enterName"); }));
        // The message is already on screen here, so a count of zero shows that the refusal came
        // from the sheet and not from the service.
        QCOMPARE(m_fake->count("POST", "/categories"), 0);
        // Typing adds to what the field holds. The three spaces from before are still there, so
        // the field now reads "   Night " and the "Night" expected in the body proves trimming at
        // both ends.
        QVERIFY(m_harness->type(QStringLiteral("category-editor-name"), QStringLiteral("Night ")));
        QVERIFY(m_harness->click(QStringLiteral("category-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_done; }));
        QVERIFY(m_saved);
        const QByteArray body = m_fake->requests("POST", "/categories").first().body;
        // QStringList equality compares length, items and order, so an extra key, a missing key or
        // two swapped keys each fail this line.
        QCOMPARE(editorSheetKeysOf(body), (QStringList{"name", "locked", "printable", "displayed", "calc_stats"}));
        const OrderedJson json = editorSheetJson(body);
        QCOMPARE(json["name"].get<std::string>(), std::string("Night"));
        QCOMPARE(json["locked"].get<bool>(), false);
        QVERIFY(json["printable"].get<bool>() && json["displayed"].get<bool>() && json["calc_stats"].get<bool>());
    }

    // A refused rename shows the client's text and keeps the sheet and the name; the second
    // try, with a box ticked off, patches the five keys and closes with a save.
    void aCategoryRenameFailsThenLands() {
        // The replies are used up in order: the first PATCH gets the 423, the second the 200. This
        // takes the place of the plain 200 that init set for the same path.
        m_fake->routeSequence("PATCH", "/categories/{id}",
                              {FakeReply::json(423, R"({"detail":"locked"})"),
                               FakeReply::json(200, R"({"id":"c1","name":"Wrecks"})")});
        CatalogGroup existing;
        existing.id = QStringLiteral("c1");
        existing.kind = QStringLiteral("category");
        existing.name = QStringLiteral("Wreck");
        existing.diveCount = 4;
        openSheet(showCategoryEditorPage(m_api.get(), m_session, existing), QStringLiteral("edit-category-page"));
        QCOMPARE(m_harness->text(QStringLiteral("category-editor-title")), l10n::t("editCategory"));
        // The field opens with "Wreck" from the record, so one typed "s" makes "Wrecks". The check
        // after the failure looks for that edited name, not the stored one.
        QVERIFY(m_harness->type(QStringLiteral("category-editor-name"), QStringLiteral("s")));
        QVERIFY(m_harness->click(QStringLiteral("category-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_harness->text(QStringLiteral("inline-error-text")) == l10n::t("errCatEdit"); }));
        // The sheet's task has not returned, so the refused save has not closed the sheet and the
        // opener has heard nothing yet.
        QVERIFY(!m_done);
        QCOMPARE(m_harness->text(QStringLiteral("category-editor-name")), QStringLiteral("Wrecks"));
        // A click flips the box. The false expected for calc_stats below therefore also shows that
        // the box was on when the sheet opened.
        QVERIFY(m_harness->click(QStringLiteral("category-editor-stats")));
        QVERIFY(m_harness->click(QStringLiteral("category-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_done; }));
        QVERIFY(m_saved);
        // Two PATCH requests are in the log by now. The refused one comes first, and the last one
        // carries the box that was ticked off.
        const QByteArray body = m_fake->requests("PATCH", "/categories/c1").last().body;
        QCOMPARE(editorSheetKeysOf(body), (QStringList{"name", "locked", "printable", "displayed", "calc_stats"}));
        QCOMPARE(editorSheetJson(body)["calc_stats"].get<bool>(), false);
    }

    // Closed while its save runs: the opener hears no save, and the late answer changes
    // nothing on screen.
    void closingDuringASave() {
        // The reply waits until the gate opens, which holds the save in flight for as long as the
        // test needs. The gate is shared because both the routed reply and this test hold on to
        // it.
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply late = FakeReply::json(201, R"({"id":"c2","name":"Late"})");
        late.gate = gate;
        m_fake->route("POST", "/categories", late);
        openSheet(showCategoryEditorPage(m_api.get(), m_session), QStringLiteral("new-category-page"));
        QVERIFY(m_harness->type(QStringLiteral("category-editor-name"), QStringLiteral("Late")));
        QVERIFY(m_harness->click(QStringLiteral("category-editor-save")));
        // Closing may start only after the service has the request; otherwise the test could close
        // a sheet whose save had not yet begun.
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("POST", "/categories") == 1; }));
        QVERIFY(m_harness->waitFor([&] { return m_harness->text(QStringLiteral("category-editor-save")) == l10n::t("busy"); }));
        QVERIFY(!m_harness->property(QStringLiteral("category-editor-save"), "enabled").toBool());
        QVERIFY(m_harness->click(QStringLiteral("category-editor-close")));
        QVERIFY(m_harness->waitFor([&] { return m_done; }));
        // openSheet also sets m_saved to false, so this line has meaning only after the wait for
        // m_done: by then false is what the task returned.
        QVERIFY(!m_saved);
        gate->open();
        // Something that must not happen gives no signal to wait for. The fixed real time lets the
        // released reply arrive before the test checks that the page has stayed away.
        QTest::qWait(200);
        QVERIFY(!m_harness->find(QStringLiteral("new-category-page")));
    }

    // A new trip without days leaves both keys out; an existing one without days sends both
    // as null; both days show "—" until picked.
    void tripDaysOnTheWire() {
        openSheet(showTripEditorPage(m_api.get(), m_session), QStringLiteral("new-trip-page"));
        QCOMPARE(m_harness->text(QStringLiteral("trip-editor-start-value")), QStringLiteral("\u2014"));
        QCOMPARE(m_harness->text(QStringLiteral("trip-editor-end-value")), QStringLiteral("\u2014"));
        QVERIFY(m_harness->type(QStringLiteral("trip-editor-name"), QStringLiteral("Dahab")));
        // Return is pressed with the focus still in the name field, so this save goes by the
        // keyboard; the second half of the test uses the button.
        m_harness->press(Qt::Key_Return);
        QVERIFY(m_harness->waitFor([&] { return m_done; }));
        QVERIFY(m_saved);
        QCOMPARE(editorSheetKeysOf(m_fake->requests("POST", "/trips").first().body),
                 (QStringList{"name", "locked", "printable", "displayed", "calc_stats"}));

        CatalogGroup existing;
        existing.id = QStringLiteral("t1");
        existing.kind = QStringLiteral("trip");
        existing.name = QStringLiteral("Dahab");
        // openSheet clears both flags again, so the m_done of the new-trip sheet cannot pass for
        // the closing of this one.
        openSheet(showTripEditorPage(m_api.get(), m_session, existing), QStringLiteral("edit-trip-page"));
        QCOMPARE(m_harness->text(QStringLiteral("trip-editor-title")), l10n::t("editTrip"));
        QVERIFY(m_harness->click(QStringLiteral("trip-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_done; }));
        const OrderedJson patch = editorSheetJson(m_fake->requests("PATCH", "/trips/t1").first().body);
        // The contains check has to come first. The object is const, and operator[] on a const
        // nlohmann object must not be given a key that is absent; && stops before that. It also
        // tells a key sent as null from a key left out.
        QVERIFY(patch.contains("started_on") && patch["started_on"].is_null());
        QVERIFY(patch.contains("ended_on") && patch["ended_on"].is_null());
    }

    // Picking keeps the first day on or before the last; the picked days go out as
    // calendar days.
    void tripDaysStayInOrder() {
        CatalogGroup existing;
        existing.id = QStringLiteral("t1");
        existing.kind = QStringLiteral("trip");
        existing.name = QStringLiteral("Dahab");
        existing.startedOn = Instant::parseIso(QStringLiteral("2024-03-10"));
        existing.endedOn = Instant::parseIso(QStringLiteral("2024-03-12"));
        Session session = m_session;
        // The first half drives the state object alone, without a sheet, so the day rules are
        // checked directly and no request is sent.
        TripEditorPageState state(m_api.get(), session, existing);
        // The trip ran from 10 to 12 March. A start on the 15th falls after the end, so the end is
        // pulled along to the 15th instead of the pick being refused.
        state.pickStart(QStringLiteral("2024-03-15"));
        QCOMPARE(state.startDay(), std::optional<QDate>(QDate(2024, 3, 15)));
        QCOMPARE(state.endDay(), std::optional<QDate>(QDate(2024, 3, 15)));
        // The same rule the other way round: an end on the 1st lies before the start on the 15th,
        // so the start moves back to the 1st.
        state.pickEnd(QStringLiteral("2024-03-01"));
        QCOMPARE(state.startDay(), std::optional<QDate>(QDate(2024, 3, 1)));
        QCOMPARE(state.endDay(), std::optional<QDate>(QDate(2024, 3, 1)));
        // Neither a text that is no date nor a day in 2100 is taken. Both picks leave the end on 1
        // March, without an error and without clearing it.
        state.pickEnd(QStringLiteral("not a day"));
        state.pickEnd(QStringLiteral("2100-01-02"));
        QCOMPARE(state.endDay(), std::optional<QDate>(QDate(2024, 3, 1)));
        // From a width of 720 the sheet takes 70 percent: 1000 gives 700 and 720 gives 504. Just
        // below, at 719, it takes the full width, so the sheet gets narrower as the window crosses
        // that point.
        QCOMPARE(TripEditorPageState::sheetMaxWidth(1000), 700.0);
        QCOMPARE(TripEditorPageState::sheetMaxWidth(719), 719.0);
        QCOMPARE(TripEditorPageState::sheetMaxWidth(720), 504.0);

        // Through the picker on screen: Enter takes the day the keyboard is on.
        openSheet(showTripEditorPage(m_api.get(), m_session, existing), QStringLiteral("edit-trip-page"));
        QVERIFY(m_harness->click(QStringLiteral("trip-editor-end")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-editor-end-picker-days")));
        // Key presses go to the item with the focus, so the day grid must have it first. The wait
        // before this line makes sure find has an item to return.
        m_harness->find(QStringLiteral("trip-editor-end-picker-days"))->forceActiveFocus();
        // The record still ends on 12 March, since the picks above were made on the separate state
        // object. One step to the right is the 13th.
        m_harness->press(Qt::Key_Right);
        m_harness->press(Qt::Key_Return);
        QVERIFY(m_harness->waitFor([&] {
            return m_harness->text(QStringLiteral("trip-editor-end-value")) ==
                   formatDateForTest(QDate(2024, 3, 13));
        }));
        QVERIFY(m_harness->click(QStringLiteral("trip-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_done; }));
        const OrderedJson patch = editorSheetJson(m_fake->requests("PATCH", "/trips/t1").last().body);
        // The days travel as bare dates without a time or zone, and the start that was not touched
        // goes out along with the changed end.
        QCOMPARE(patch["started_on"].get<std::string>(), std::string("2024-03-10"));
        QCOMPARE(patch["ended_on"].get<std::string>(), std::string("2024-03-13"));
    }

    // A new operator never asks the geocoder and shows no map; the contact checks stop the
    // save (the e-mail first); then exactly the 22 keys go out in order, nulls included.
    void aNewOperator() {
        openSheet(showOperatorEditorPage(m_api.get(), m_session), QStringLiteral("new-operator-page"));
        QCOMPARE(m_harness->text(QStringLiteral("operator-editor-title")), l10n::t("moreNewSchool"));
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-name"), QStringLiteral(" Reef Divers ")));
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-city"), QStringLiteral("Dahab")));
        // Both contact fields are made wrong at once, a phone without a digit and an e-mail
        // without an @, so the order in which the sheet reports them can be seen.
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-phone"), QStringLiteral("call us")));
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-email"), QStringLiteral("not-an-address")));
        // A second on the fake clock is well past the look-up delay. Had typing the city started a
        // look-up, it would be in the log by the time the geocode count is checked below.
        m_platform->clock.advanceMs(1000);
        QVERIFY(!m_harness->isShown(QStringLiteral("operator-editor-map-card")));
        QVERIFY(m_harness->click(QStringLiteral("operator-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_harness->text(QStringLiteral("inline-error-text")) == l10n::t("contactEmailInvalid"); }));
        QVERIFY(!m_harness->isShown(QStringLiteral("operator-editor-email-send")));
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-email"), QStringLiteral("@example.org")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("operator-editor-email-send")));
        QVERIFY(m_harness->click(QStringLiteral("operator-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_harness->text(QStringLiteral("inline-error-text")) == l10n::t("contactPhoneInvalid"); }));
        QCOMPARE(m_fake->count("POST", "/operators"), 0);
        // The field becomes "call us 0612". Words are accepted once there are digits beside them,
        // and the body must carry the text as typed rather than the digits alone.
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-phone"), QStringLiteral(" 0612")));
        QVERIFY(m_harness->click(QStringLiteral("operator-editor-rating-4")));
        QVERIFY(m_harness->click(QStringLiteral("operator-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_done; }));
        QVERIFY(m_saved);
        QCOMPARE(m_fake->count("GET", "/meteo/geocode"), 0);
        const QByteArray body = m_fake->requests("POST", "/operators").first().body;
        // This comparison also guards the lookups below: the object is const, so each key read
        // from it must be known to exist.
        QCOMPARE(editorSheetKeysOf(body),
                 (QStringList{"name", "address", "city", "country", "phone", "email", "website", "notes", "rating",
                              "agency_number", "parties", "video", "main_language", "shop_type", "tank_filling",
                              "camera_rental", "second_language", "group_size", "gear_rental", "education",
                              "third_language", "shop_url"}));
        const OrderedJson json = editorSheetJson(body);
        QCOMPARE(json["name"].get<std::string>(), std::string("Reef Divers"));
        QCOMPARE(json["phone"].get<std::string>(), std::string("call us 0612"));
        QCOMPARE(json["rating"].get<int>(), 4);
        // Fields left blank go out as null, not as empty strings. QVERIFY2 prints the key, so a
        // failure in the loop tells which field it was.
        for (const char *key : {"address", "country", "website", "notes", "parties", "education", "shop_url"})
            QVERIFY2(json[key].is_null(), key);
    }

    // An existing operator: one look-up as it opens; a burst of city typing asks once,
    // 280 ms after the last key, with the country's code; a phone edit asks nothing. Stored
    // codes and old labels open as their texts, an unknown text is kept, a cleared star and
    // the empty choice go out as null.
    void anExistingOperator() {
        m_fake->route("GET", "/operators", FakeReply::json(200, "[]"));
        const DiveSchool school = DiveSchool::fromJson(Json::parse(editorSheetSchool.toStdString()));
        openSheet(showOperatorEditorPage(m_api.get(), m_session, school), QStringLiteral("edit-operator-page"));
        // The sheet announces the look-up as soon as it opens. The fake clock has not moved yet,
        // so this is the state during the delay, before any request.
        QVERIFY(m_harness->isShown(QStringLiteral("operator-editor-geocoding")));
        m_platform->clock.advanceMs(OperatorEditorPageState::geocodeDelayMs);
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("GET", "/meteo/geocode") == 1; }));
        QVERIFY(m_harness->waitForShown(QStringLiteral("operator-editor-map")));
        QCOMPARE(m_harness->text(QStringLiteral("operator-editor-map-label")), QStringLiteral("Dahab, South Sinai"));
        const QUrlQuery first = m_fake->requests("GET", "/meteo/geocode").first().query;
        // Address and city are joined with a comma and a space into one query, while the country
        // travels apart as its code. FullyDecoded undoes the percent-encoding so that plain text
        // can be compared.
        QCOMPARE(first.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("Harbour Road 4, Dahab"));
        QCOMPARE(first.queryItemValue(QStringLiteral("country_code")), QStringLiteral("EG"));

        // The two pieces come 100 ms apart, and the second starts the delay afresh. With 280 ms,
        // the clock then stands at 279 ms after "ty" but 379 ms after " Ci": a delay counted from
        // the first piece would already have asked.
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-city"), QStringLiteral(" Ci")));
        m_platform->clock.advanceMs(100);
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-city"), QStringLiteral("ty")));
        m_platform->clock.advanceMs(OperatorEditorPageState::geocodeDelayMs - 1);
        // The fake clock does not carry network traffic. This real pause lets a request sent too
        // early reach the fake before the count is read.
        QTest::qWait(50);
        QCOMPARE(m_fake->count("GET", "/meteo/geocode"), 1);
        m_platform->clock.advanceMs(1);
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("GET", "/meteo/geocode") == 2; }));
        QCOMPARE(m_fake->requests("GET", "/meteo/geocode").last().query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                 QStringLiteral("Harbour Road 4, Dahab City"));
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-phone"), QStringLiteral(" 1")));
        QVERIFY(m_harness->type(QStringLiteral("operator-editor-website"), QStringLiteral("reef.example")));
        m_platform->clock.advanceMs(2000);
        QTest::qWait(100);
        QCOMPARE(m_fake->count("GET", "/meteo/geocode"), 2);
        QVERIFY(m_harness->isShown(QStringLiteral("operator-editor-website-open")));

        // The stored code "3" is shown as its texts, and "Weekends only", which matches no choice,
        // is shown as it stands. Showing it matters because saving would otherwise lose a value
        // the user never touched.
        QCOMPARE(m_harness->property(QStringLiteral("operator-editor-tank"), "displayText").toString(),
                 QStringLiteral("Air, Nitrox, Trimix"));
        QCOMPARE(m_harness->property(QStringLiteral("operator-editor-parties"), "displayText").toString(),
                 QStringLiteral("Weekends only"));
        QCOMPARE(m_harness->text(QStringLiteral("operator-editor-education")), QStringLiteral("Advanced Open Water Diver"));
        auto *tank = m_harness->find(QStringLiteral("operator-editor-tank"));
        QVERIFY(tank);
        // The signal is raised directly, without opening the list. Index 0 is the empty choice, as
        // the null for tank_filling below confirms.
        QMetaObject::invokeMethod(tank, "activated", Q_ARG(int, 0));
        // The record already has three stars, so a click on the third clears the rating instead of
        // setting it again.
        QVERIFY(m_harness->click(QStringLiteral("operator-editor-rating-3")));
        QVERIFY(m_harness->click(QStringLiteral("operator-editor-save")));
        QVERIFY(m_harness->waitFor([&] { return m_done; }));
        QVERIFY(m_saved);
        const OrderedJson json = editorSheetJson(m_fake->requests("PATCH", "/operators/s1").first().body);
        QCOMPARE(editorSheetKeysOf(m_fake->requests("PATCH", "/operators/s1").first().body).size(), 22);
        QVERIFY(json["rating"].is_null());
        QVERIFY(json["tank_filling"].is_null());
        QCOMPARE(json["parties"].get<std::string>(), std::string("Weekends only"));
        QCOMPARE(json["country"].get<std::string>(), std::string("EG"));
        // The old label is replaced on the way through: "CMAS ** / AOW" came in, and the text
        // shown for it goes back out.
        QCOMPARE(json["education"].get<std::string>(), std::string("Advanced Open Water Diver"));
        QCOMPARE(json["city"].get<std::string>(), std::string("Dahab City"));
        QCOMPARE(json["website"].get<std::string>(), std::string("reef.example"));
    }

    // A typed country name in another language, without a pick, saves its code; a text that
    // names no country is saved as typed.
    void countriesAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // The lower-case "egypte" shows that the match does not depend on capitals; the German row
        // adds a letter outside ASCII.
        QTest::newRow("Dutch") << QStringLiteral("egypte") << QStringLiteral("EG");
        QTest::newRow("German") << QStringLiteral("Ägypten") << QStringLiteral("EG");
        QTest::newRow("no country") << QStringLiteral("Atlantis") << QStringLiteral("Atlantis");
    }
    void countriesAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        OperatorEditorPageState state(m_api.get(), m_session, std::nullopt);
        state.setName(QStringLiteral("Reef"));
        // The text goes in as typed, with no suggestion picked. The code must already be in the
        // draft at that point, since no sheet is opened and nothing is saved here.
        state.countryField()->edited(typed);
        QCOMPARE(state.draft().country, std::optional<QString>(saved));
    }

private:
    static QString formatDateForTest(const QDate &day);

    // The flags are cleared before the task starts, because a QCoro task runs at once up to its
    // first suspension. m_shown keeps the task while the sheet is open, and the next call replaces
    // it.
    void openSheet(QCoro::Task<bool> task, const QString &key) {
        m_done = false;
        m_saved = false;
        m_shown = std::make_unique<QCoro::Task<>>(watch(std::move(task)));
        QVERIFY(m_harness->waitForShown(key));
    }

    // m_saved is written before m_done, so a test that has waited for m_done reads the final
    // answer. The task is taken by value and so lives in the coroutine's own frame until the sheet
    // closes.
    QCoro::Task<> watch(QCoro::Task<bool> task) {
        m_saved = co_await std::move(task);
        m_done = true;
    }

    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<testing::FakeService> m_fake;
    std::unique_ptr<OfflineEngine> m_outbox;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<QmlHarness> m_harness;
    std::unique_ptr<AppNavigator> m_navigator;
    std::unique_ptr<QCoro::Task<>> m_shown;
    Session m_session;
    bool m_done = false;
    bool m_saved = false;
};

// Noon keeps the moment on the wanted day. Midnight can be missing on a day when the clocks
// change, and the helper must give the same text the sheet shows for that day.
QString EditorSheetsTest::formatDateForTest(const QDate &day) {
    return formatDate(QDateTime(day, QTime(12, 0), Qt::LocalTime));
}

PELARVINDE_TEST(EditorSheetsTest)
#include "tst_editorsheets.moc"
