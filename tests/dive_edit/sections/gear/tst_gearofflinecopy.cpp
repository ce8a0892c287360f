/*
 * Runs the whole dive editor against a fake service to check what happens when a stored dive is
 * shown from its offline copy first and fresher answers arrive later. Each test opens the dive
 * once to fill that copy, moves the clock on and opens it again with one reply held behind a gate.
 * An edit is made while the gate is closed; then the gate opens and the edit must still be there.
 * Fields are reached by name through Qt properties, so one test body serves all sections.
 */
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using testing::FakeReply;

namespace {

// One stored dive at level "advanced", with the gear fields both copies hold.
QByteArray gearDiveJson(const QString &gear) {
    // The gear text is put in as it stands, so it must be one or more complete JSON members
    // without a comma at the end.
    return QStringLiteral("{\"id\":\"d1\",\"started_at\":\"2025-12-31T09:00:00Z\",\"number\":12,"
                          "\"duration_s\":2670,\"max_depth_m\":30,\"log_level\":\"advanced\","
                          "\"visibility\":\"private\",\"site_id\":\"s1\",\"site_name\":\"Reef\","
                          "\"extras\":{\"dive_type\":\"shore\"},%1}")
        .arg(gear)
        .toUtf8();
}

// Answers the requests the editor makes besides the dive itself, and signs in, so that a test only
// has to add the routes for its dive.
struct OfflineCopyFixture : testing::SheetFixture {
    OfflineCopyFixture() {
        fake.route("GET", "/me/logbook",
                   FakeReply::json(200, "{\"first_dive_number\":1,\"units\":\"metric\"}"));
        fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
        fake.route("GET", "/dives/preview",
                   FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1}"));
        fake.route("GET", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"advanced\"}"));
        // The route must exist before the login below, which runs inside the constructor.
        fake.route("POST", "/auth/login",
                   FakeReply::json(200, "{\"user\":{\"id\":\"u1\",\"email\":\"ana@example.org\"},"
                                        "\"access_token\":\"tok\",\"refresh_token\":\"r1\"}"));
        (void)testing::await(api->login(QStringLiteral("ana@example.org"), QStringLiteral("pw")));
        session.emailVerified = true;
    }
    // Returns as soon as loading has been started, not when it is done. Callers wait on loading()
    // or look at the offline copy in between.
    std::unique_ptr<NewDivePageState> open() {
        NewDivePageOptions options;
        options.existingDiveId = QStringLiteral("d1");
        auto state = std::make_unique<NewDivePageState>(editorServices(), std::move(options));
        state->scheduleHydration();
        return state;
    }
};

// The object holding a field: a section, or "tanks/N" for one tank of the tank section.
QObject *fieldOwner(NewDivePageState &state, const QString &path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    QObject *section = state.section(parts.first());
    // An unknown section name gives null, which the tests catch before they use the object.
    if (parts.size() == 1 || !section) return section;
    auto *tanks = qobject_cast<DiveTanksSection *>(section);
    return tanks ? tanks->tank(parts.at(1).toInt()) : nullptr;
}

} // namespace

// The service's copy of a stored dive arrives after the diver edited the offline copy:
// each gear section keeps the diver's field, takes the service's value everywhere else,
// and the save sends only the edit.
class GearOfflineCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serviceCopyGoesUnderTheDiversEdit_data() {
        QTest::addColumn<QString>("cached");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("otherOwner");
        QTest::addColumn<QString>("otherField");
        QTest::addColumn<QString>("otherValue");
        QTest::addColumn<QStringList>("patchKeys");
        // Four values take part in each row: the offline one, the service's newer one, the diver's
        // own for the same field, and a second field the diver leaves alone. Here 20, 21 and 19
        // compete for the water temperature, and the air temperature must move from 25 to 27.
        QTest::newRow("conditions") << "\"water_temp_c\":20,\"air_temp_c\":25"
                                    << "\"water_temp_c\":21,\"air_temp_c\":27"
                                    << "conditions"
                                    << "waterText"
                                    << "19"
                                    << "conditions"
                                    << "airText"
                                    << "27.0" << QStringList{QStringLiteral("water_temp_c")};
        // Only tank 0 is edited. Tank 1 must still take the service's 190, so the merge works
        // field by field inside the list, although the save sends the list under the single key
        // "cylinders".
        QTest::newRow("tanks") << "\"cylinders\":[{\"position\":0,\"size_l\":12,\"start_bar\":200},"
                                  "{\"position\":1,\"size_l\":10,\"start_bar\":180}]"
                               << "\"cylinders\":[{\"position\":0,\"size_l\":12,\"start_bar\":210},"
                                  "{\"position\":1,\"size_l\":10,\"start_bar\":190}]"
                               << "tanks/0"
                               << "startText"
                               << "205"
                               << "tanks/1"
                               << "startText"
                               << "190" << QStringList{QStringLiteral("cylinders")};
        // The diver's "boots" must win over both "hood" and "gloves", while the computer, another
        // field of the same section, changes to the service's model.
        QTest::newRow("kit") << "\"gear_items\":[{\"key\":\"other\",\"value\":\"hood\"}],\"computers\":[{"
                                "\"model\":\"Perdix\"}]"
                             << "\"gear_items\":[{\"key\":\"other\",\"value\":\"gloves\"}],\"computers\":[{"
                                "\"model\":\"Teric\"}]"
                             << "kit"
                             << "otherGearText"
                             << "boots"
                             << "kit"
                             << "compModelText"
                             << "Teric" << QStringList{QStringLiteral("gear_items")};
        // The amount and its currency are separate fields: the typed 50 stays and the currency
        // still becomes USD, and only the amount is sent.
        QTest::newRow("catalog") << "\"price_amount\":40,\"price_currency\":\"EUR\""
                                 << "\"price_amount\":45,\"price_currency\":\"USD\""
                                 << "catalog"
                                 << "priceText"
                                 << "50"
                                 << "catalog"
                                 << "currency"
                                 << "USD" << QStringList{QStringLiteral("price_amount")};
    }
    void serviceCopyGoesUnderTheDiversEdit() {
        QFETCH(QString, cached);
        QFETCH(QString, server);
        QFETCH(QString, owner);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, otherOwner);
        QFETCH(QString, otherField);
        QFETCH(QString, otherValue);
        QFETCH(QStringList, patchKeys);
        OfflineCopyFixture f;
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, gearDiveJson(cached)));
        {
            // The first page exists only to leave an offline copy behind. It is gone at the end of
            // the block, before the second one opens.
            auto first = f.open();
            QVERIFY(QTest::qWaitFor([&] { return !first->loading(); }, 5000));
        }
        f.platform.clock.advanceSecs(120);
        // The service's copy waits until the diver has edited the offline copy.
        auto gate = std::make_shared<testing::ReplyGate>();
        // From here on the same address answers with the newer dive, and not before the gate
        // opens.
        FakeReply serverCopy = FakeReply::json(200, gearDiveJson(server));
        serverCopy.gate = gate;
        f.fake.route("GET", "/dives/d1", serverCopy);
        f.fake.route("PATCH", "/dives/d1", FakeReply::json(200, gearDiveJson(server)));
        // The requests of the first opening are forgotten, so the counts below belong to the
        // second one alone.
        f.fake.clearLog();
        auto state = f.open();
        QVERIFY(state->offlineCopy());
        // The request must be on its way before the edit, otherwise the test would not show a
        // reply arriving after it.
        QVERIFY(QTest::qWaitFor([&] { return f.fake.count("GET", "/dives/d1") == 1; }, 5000));
        QTest::qWait(200); // the editor's settings and buddy links are in
        // The dive's reply is still held back, so the page must still be showing the offline copy
        // when the edit is made.
        QVERIFY(state->offlineCopy());
        QObject *edited = fieldOwner(*state, owner);
        QVERIFY(edited);
        // setProperty answers false for a name the class does not declare, so a misspelled field
        // in a row fails here instead of passing unnoticed.
        QVERIFY(edited->setProperty(qPrintable(field), typed));
        gate->open();
        // Both flags must fall: loading has ended, and the service's copy has taken the place of
        // the offline one.
        QVERIFY(QTest::qWaitFor([&] { return !state->loading() && !state->offlineCopy(); }, 5000));

        QCOMPARE(edited->property(qPrintable(field)).toString(), typed);
        QObject *other = fieldOwner(*state, otherOwner);
        QVERIFY(other);
        QCOMPARE(other->property(qPrintable(otherField)).toString(), otherValue);
        // Laying the service's copy under the edit must not mark the page as saved, or the diver's
        // value would never be sent.
        QVERIFY(state->hasUnsavedEdits());

        const auto id = testing::await(state->save());
        QCOMPARE(id, std::optional<QString>(QStringLiteral("d1")));
        const auto patches = f.fake.requests("PATCH", "/dives/d1");
        QCOMPARE(patches.size(), 1);
        const auto body = nlohmann::ordered_json::parse(patches.first().body.toStdString());
        // The names of the top-level members are collected in the order they were sent. The list
        // must match exactly, so a field the diver did not touch fails the test if it is sent
        // along.
        QStringList sent;
        for (auto it = body.begin(); it != body.end(); ++it)
            sent << QString::fromStdString(it.key());
        QVERIFY2(sent == patchKeys, qPrintable(QString::fromStdString(body.dump())));
    }
    // The offline copy shows at once and is laid down again once the settings and buddy
    // links are in; what the diver typed before that stays.
    void editBeforeTheSettingsAnswerIsKept() {
        OfflineCopyFixture f;
        // The dive's own reply is not gated in this test; the logbook settings are the answer that
        // comes late.
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, gearDiveJson("\"water_temp_c\":20")));
        {
            auto first = f.open();
            QVERIFY(QTest::qWaitFor([&] { return !first->loading(); }, 5000));
        }
        f.platform.clock.advanceSecs(120);
        auto settingsGate = std::make_shared<testing::ReplyGate>();
        FakeReply settings = FakeReply::json(200, "{\"first_dive_number\":1,\"units\":\"metric\"}");
        settings.gate = settingsGate;
        // The route is replaced only after the first opening, which needed the settings to finish
        // loading.
        f.fake.route("GET", "/me/logbook", settings);
        auto state = f.open();
        QVERIFY(state->offlineCopy());
        // One edit goes to the page itself and one to a section, as both have to survive the
        // second laying down.
        state->setNotes(QStringLiteral("typed while loading"));
        QObject *conditions = fieldOwner(*state, QStringLiteral("conditions"));
        QVERIFY(conditions);
        QVERIFY(conditions->setProperty("waterText", QStringLiteral("23")));
        // Releasing the settings lets the loading finish, and with it the step that could
        // overwrite the two edits.
        settingsGate->open();
        QVERIFY(QTest::qWaitFor([&] { return !state->loading() && !state->offlineCopy(); }, 5000));
        QCOMPARE(state->notes(), QStringLiteral("typed while loading"));
        QCOMPARE(conditions->property("waterText").toString(), QStringLiteral("23"));
    }
};

PELARVINDE_TEST(GearOfflineCopyTest)
#include "tst_gearofflinecopy.moc"
