/*
 * Checks the per-account logbook settings and the remembered dive computer against fakes. Most
 * cases build a PrefsFixture, which couples a real HTTP client to a fake service and a chosen
 * locale, then run load() or save() and compare three things: the PATCH bodies sent, the settings
 * held, and the seed flag in the preferences. A load fetches the settings and, while the flag is
 * unset, may send one PATCH with the units that suit the region. The last two tests need no
 * service and work on the fake preferences directly.
 */
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "l10n/uicopy.h"
#include "offline/lastcomputerstore.h"
#include "offline/logbookprefs.h"
#include "taskwait.h"
#include "testregistry.h"

#include <memory>

using namespace testing;

namespace {

// The client against a fake service whose logbook settings start as `stored`; a PATCH
// merges its body into them, as the service does.
struct PrefsFixture {
    // The order matters: the locale goes into the services before they are installed, and the fake
    // service starts before its address is read for the client. The route handlers capture this,
    // so the fixture has to stay at one address.
    explicit PrefsFixture(const QString &localeName = QStringLiteral("en_US"),
                          QByteArray stored = QByteArrayLiteral("{}"))
        : locale(localeName)
        , settings(Json::parse(stored.constData())) {
        services = platform.registry();
        services.locale = &locale;
        platform.install(services);
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        // The reply is built from settings at the time of each request, so a test can assign
        // f.settings between two loads to act as a change made elsewhere.
        fake.route("GET", "/me/logbook", [this](const FakeRequest &) {
            return FakeReply::json(200, QByteArray::fromStdString(settings.dump()));
        });
        fake.route("PATCH", "/me/logbook", [this](const FakeRequest &request) {
            // A refused PATCH leaves settings as they were, but it still shows up in patches().
            if (patchStatus != 200) return FakeReply::json(patchStatus, "{}");
            // update() overwrites the keys named in the body and keeps the others:
            // {"first_dive_number":42} on stored imperial units leaves the units imperial.
            settings.update(Json::parse(request.body.constData()));
            return FakeReply::json(200, QByteArray::fromStdString(settings.dump()));
        });
    }

    // Returns the raw bodies in the order they were sent. Tests compare them as text, so key order
    // and spacing count too.
    QStringList patches() const {
        QStringList out;
        for (const FakeRequest &r : fake.requests("PATCH", "/me/logbook"))
            out << QString::fromUtf8(r.body);
        return out;
    }

    FakePlatform platform;
    platform::Services services;
    platform::FixedLocale locale;
    FakeService fake;
    Json settings;
    int patchStatus = 200;
    // Declared last, so it is destroyed first, while the fake service and the platform still
    // exist.
    std::unique_ptr<HttpPelarvindeApi> api;
};

// The default address has capitals on purpose: the tests that spell out the seed key expect it in
// lower case.
Session signedIn(const std::optional<QString> &email = QStringLiteral("Ana@Example.org")) {
    Session s;
    s.accessToken = QStringLiteral("tok");
    s.email = email;
    return s;
}

} // namespace

class LogbookPrefsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the region, what the service holds, the PATCH expected from the first load
    // and the settings after it. Absent values read as metric and "c". A stored value that differs
    // from those counts as the user's choice and stops the seeding, while explicit "metric" and
    // "c", as in the LR row, are seeded like an empty object.
    void seedsUnitsOncePerAccountFromTheRegion_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("patches");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("tempScale");
        QTest::newRow("US, defaults") << "en_US" << QByteArray("{}")
                                      << QStringList{R"({"units":"imperial","temp_scale":"f"})"} << "imperial"
                                      << "f";
        QTest::newRow("LR, imperial only")
            << "en_LR" << QByteArray(R"({"units":"metric","temp_scale":"c"})")
            << QStringList{R"({"units":"imperial","temp_scale":"c"})"} << "imperial"
            << "c";
        // The two values are decided separately, yet the body carries both: units stay metric and
        // only the scale becomes "f".
        QTest::newRow("BS, fahrenheit only")
            << "en_BS" << QByteArray("{}") << QStringList{R"({"units":"metric","temp_scale":"f"})"}
            << "metric"
            << "f";
        QTest::newRow("NL, nothing to change") << "nl_NL" << QByteArray("{}") << QStringList{} << "metric"
                                               << "c";
        QTest::newRow("chosen elsewhere") << "en_US" << QByteArray(R"({"units":"imperial","temp_scale":"c"})")
                                          << QStringList{} << "imperial"
                                          << "c";
        // One value off its default is enough to stop the seed: the scale is "f", so units stay
        // metric even for en_US.
        QTest::newRow("chosen elsewhere, scale")
            << "en_US" << QByteArray(R"({"temp_scale":"f"})") << QStringList{} << "metric"
            << "f";
    }
    void seedsUnitsOncePerAccountFromTheRegion() {
        QFETCH(QString, locale);
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, patches);
        QFETCH(QString, units);
        QFETCH(QString, tempScale);
        PrefsFixture f(locale, stored);
        LogbookPrefs prefs(*f.api, signedIn());
        QSignalSpy changed(&prefs, &LogbookPrefs::changed);
        await(prefs.load());
        QCOMPARE(f.patches(), patches);
        QCOMPARE(prefs.settings().units, units);
        QCOMPARE(prefs.settings().tempScale, tempScale);
        QCOMPARE(prefs.imperial(), units == QLatin1String("imperial"));
        QCOMPARE(prefs.fahrenheit(), tempScale == QLatin1String("f"));
        // One signal comes from the fetched settings and a second from the seeded ones, so a row
        // without a PATCH expects 1 and a row with one expects 2.
        QCOMPARE(changed.count(), patches.isEmpty() ? 1 : 2);
        // The flag is set in every row, also where no PATCH was needed, so the region is
        // considered once per account.
        QCOMPARE(platform::preferences().value(QStringLiteral("logbook_units_seeded_v1_ana@example.org")),
                 QVariant(true));

        // The user went back to metric: later loads leave it so.
        f.settings = Json::object();
        await(prefs.load());
        // The list still holds only the first load's PATCH, if any. With en_US and an empty object
        // the flag is all that prevents a second one.
        QCOMPARE(f.patches(), patches);
        QCOMPARE(prefs.settings(), LogbookSettings{});
    }

    // The address is trimmed and put in lower case, so spellings of one account share a flag. An
    // empty, blank or absent address falls back to the shared name "local".
    void seedKeys_data() {
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("key");
        QTest::newRow("trimmed, lower case")
            << std::optional<QString>(" Ana@Example.ORG ") << "logbook_units_seeded_v1_ana@example.org";
        QTest::newRow("empty") << std::optional<QString>("") << "logbook_units_seeded_v1_local";
        QTest::newRow("blank") << std::optional<QString>("  ") << "logbook_units_seeded_v1_local";
        QTest::newRow("none") << std::optional<QString>() << "logbook_units_seeded_v1_local";
    }
    void seedKeys() {
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, key);
        QCOMPARE(LogbookPrefs::seedKey(signedIn(email)), key);
    }

    // Both objects use the same client and the same preferences, so only the address in the key
    // keeps their flags apart.
    void eachAccountIsSeededOnItsOwn() {
        PrefsFixture f;
        LogbookPrefs ana(*f.api, signedIn(QStringLiteral("ana@example.org")));
        await(ana.load());
        f.settings = Json::object(); // the second account still has the defaults
        LogbookPrefs bo(*f.api, signedIn(QStringLiteral("bo@example.org")));
        await(bo.load());
        QCOMPARE(f.patches().size(), 2);
        QVERIFY(
            platform::preferences().value(QStringLiteral("logbook_units_seeded_v1_bo@example.org")).toBool());
    }

    // The flag may be written only after the service accepted the PATCH. Written earlier, it would
    // make one failed request cancel the seeding for good.
    void aFailedSeedIsTriedAgainOnTheNextLoad() {
        PrefsFixture f;
        f.patchStatus = 500;
        LogbookPrefs prefs(*f.api, signedIn());
        QSignalSpy changed(&prefs, &LogbookPrefs::changed);
        await(prefs.load());
        QCOMPARE(prefs.settings(), LogbookSettings{});
        // The single signal belongs to the fetch, which succeeded; the refused seed adds none.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!f.platform.preferences.contains(LogbookPrefs::seedKey(prefs.session())));

        f.patchStatus = 200;
        await(prefs.load());
        // Both attempts are counted: the one answered with 500 and the accepted one.
        QCOMPARE(f.patches().size(), 2);
        QVERIFY(prefs.imperial());
        QVERIFY(platform::preferences().value(LogbookPrefs::seedKey(prefs.session())).toBool());
    }

    void aFailedLoadKeepsTheSettingsSilently() {
        PrefsFixture f(QStringLiteral("nl_NL"), R"({"first_dive_number":40,"units":"imperial"})");
        LogbookPrefs prefs(*f.api, signedIn());
        await(prefs.load());
        QCOMPARE(prefs.firstDiveNumber(), 40);
        // Attached after the first load, so that load's own signal is not counted.
        QSignalSpy changed(&prefs, &LogbookPrefs::changed);
        // Two kinds of failure follow: an error answer from the service, then no answer at all.
        // Neither may throw, signal or reset the values.
        f.fake.route("GET", "/me/logbook", FakeReply::json(503, "{}"));
        await(prefs.load());
        f.fake.setReachable(false);
        await(prefs.load());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(prefs.firstDiveNumber(), 40);
        QVERIFY(prefs.imperial());
    }

    // Without a token, load() and save() finish normally without a request, and save() returns the
    // default settings. The seed flag stays unset too.
    void withoutAccessTokenNothingIsAsked() {
        PrefsFixture f;
        Session bare = signedIn();
        bare.accessToken = QString();
        LogbookPrefs prefs(*f.api, bare);
        await(prefs.load());
        QCOMPARE(await(prefs.save(7, QStringLiteral("f"), std::nullopt)), LogbookSettings{});
        QCOMPARE(f.fake.requests().size(), 0);
        QVERIFY(!f.platform.preferences.contains(LogbookPrefs::seedKey(bare)));
    }

    void saveSendsOnlyTheGivenValues() {
        PrefsFixture f(QStringLiteral("nl_NL"), R"({"units":"imperial","temp_scale":"f"})");
        LogbookPrefs prefs(*f.api, signedIn());
        QSignalSpy changed(&prefs, &LogbookPrefs::changed);
        // There is no load() before this, so the imperial units in the result can only come from
        // the service's reply to the PATCH.
        const LogbookSettings saved = await(prefs.save(42, std::nullopt, std::nullopt));
        // A std::nullopt argument leaves its key out of the body, which keeps a save from
        // overwriting values it was not given.
        QCOMPARE(f.patches(), QStringList{R"({"first_dive_number":42})"});
        QCOMPARE(saved.firstDiveNumber, 42);
        QCOMPARE(saved.units, QStringLiteral("imperial"));
        QCOMPARE(prefs.settings(), saved);
        QCOMPARE(changed.count(), 1);
    }

    void aRefusedSaveReachesTheCallerAndChangesNothing() {
        PrefsFixture f;
        f.patchStatus = 422;
        LogbookPrefs prefs(*f.api, signedIn());
        QSignalSpy changed(&prefs, &LogbookPrefs::changed);
        try {
            await(prefs.save(std::nullopt, QStringLiteral("f"), std::nullopt));
            // Reached only if save() did not throw. QFAIL returns from the test function, so the
            // checks below are then skipped.
            QFAIL("the save should fail");
        } catch (const ApiException &e) {
            // The message is the app's own localized text, since the service's reply body is an
            // empty object.
            QCOMPARE(e.message, UiCopy::t(QStringLiteral("errLogbookSettingsSave")));
        }
        QCOMPARE(prefs.settings(), LogbookSettings{});
        QCOMPARE(changed.count(), 0);
    }

    void goingAwayWhileLoadingIsHarmless() {
        PrefsFixture f;
        f.fake.route("GET", "/me/logbook", FakeReply::json(200, R"({"units":"imperial"})").after(50));
        auto prefs = std::make_unique<LogbookPrefs>(*f.api, signedIn());
        // A QCoro task runs at once up to its first suspension, so the request is already under
        // way when prefs is destroyed. The reply comes 50 ms later and must not touch the
        // destroyed object.
        auto loading = prefs->load();
        prefs.reset();
        await(std::move(loading));
        QCOMPARE(f.patches(), QStringList{});
    }

    void lastComputerChoiceRoundTrips_data() {
        QTest::addColumn<std::optional<ComputerLinkKind>>("saved");
        QTest::addColumn<std::optional<ComputerLinkKind>>("read");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("usb") << std::optional(ComputerLinkKind::usb) << std::optional(ComputerLinkKind::usb)
                             << QVariant("usb");
        QTest::newRow("bluetooth") << std::optional(ComputerLinkKind::bluetooth)
                                   << std::optional(ComputerLinkKind::bluetooth) << QVariant("bluetooth");
        QTest::newRow("infrared") << std::optional(ComputerLinkKind::infrared)
                                  << std::optional(ComputerLinkKind::infrared) << QVariant("infrared");
        // The dump kind is not stored: the key stays absent, which reads as an invalid QVariant,
        // and the choice comes back without a link kind.
        QTest::newRow("dump") << std::optional(ComputerLinkKind::dump) << std::optional<ComputerLinkKind>()
                              << QVariant();
        QTest::newRow("none") << std::optional<ComputerLinkKind>() << std::optional<ComputerLinkKind>()
                              << QVariant();
    }
    void lastComputerChoiceRoundTrips() {
        QFETCH(std::optional<ComputerLinkKind>, saved);
        QFETCH(std::optional<ComputerLinkKind>, read);
        QFETCH(QVariant, stored);
        FakePlatform platform;
        PrefsLastComputerStore store;
        // A link kind saved before is removed when the new choice has none.
        store.save({QStringLiteral("old"), QStringLiteral("Old"), ComputerLinkKind::usb});
        store.save({QStringLiteral("shearwater"), QStringLiteral("Perdix 2"), saved});
        QCOMPARE(platform::preferences().value(QStringLiteral("last_computer_link_kind")), stored);
        // Vendor and model alone make a valid choice, so this holds for the rows without a link
        // kind as well.
        const auto choice = store.read();
        QVERIFY(choice);
        QCOMPARE(*choice,
                 (LastComputerChoice{QStringLiteral("shearwater"), QStringLiteral("Perdix 2"), read}));
    }

    // Builds the stored keys up one at a time: nothing, vendor only, vendor with an empty model,
    // then both. Only the last gives a choice, so an empty model counts as a missing one.
    void lastComputerChoiceNeedsVendorAndModel() {
        FakePlatform platform;
        PrefsLastComputerStore store;
        QVERIFY(!store.read());
        platform.preferences.setValue(QStringLiteral("last_computer_vendor"), QStringLiteral("suunto"));
        QVERIFY(!store.read());
        platform.preferences.setValue(QStringLiteral("last_computer_model"), QString());
        QVERIFY(!store.read());
        platform.preferences.setValue(QStringLiteral("last_computer_model"), QStringLiteral("D5"));
        // A link kind that is not recognized is dropped and does not spoil the choice; vendor and
        // model are still returned.
        platform.preferences.setValue(QStringLiteral("last_computer_link_kind"), QStringLiteral("serial"));
        QCOMPARE(store.read(), (std::optional<LastComputerChoice>(LastComputerChoice{
                                   QStringLiteral("suunto"), QStringLiteral("D5"), std::nullopt})));
        store.clear();
        QVERIFY(!store.read());
        for (const char *key : {"last_computer_vendor", "last_computer_model", "last_computer_link_kind"})
            QVERIFY(!platform.preferences.contains(QString::fromLatin1(key)));
    }
};

PELARVINDE_TEST(LogbookPrefsTest)
#include "tst_logbookprefs.moc"
