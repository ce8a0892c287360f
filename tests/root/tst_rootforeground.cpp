/*
 * Runs the whole root against a fake service and a fake platform to see what happens on resume, on
 * a changed system locale and on update advice, and how language and theme survive a restart. Most
 * tests prepare routes, preferences or a session in a `RootFixture`, call `start`, trigger an
 * event and then look at the state or at the log of requests. Order matters: what the start should
 * find must be in place before it, and the log is cleared when only later requests count. Answers
 * arrive asynchronously, so expected results are polled for.
 */
#include "data/systemlocale.h"
#include "l10n/uicopy.h"
#include "root/languagecontroller.h"
#include "rootfixture.h"
#include "theme/themecontroller.h"
#include "updates/clientupdate.h"

using testing::FakeReply;
using testing::RootFixture;

namespace {

constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;

// Fills in the kind of advice only, leaving the other fields at their defaults.
ClientUpdateInfo adviceOf(const char *update) {
    ClientUpdateInfo info;
    info.update = QString::fromLatin1(update);
    return info;
}

} // namespace

class RootForegroundTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resumingWhileSignedOutSendsNothing() {
        RootFixture f;
        f.start();
        // The login page asks for its sign-in methods once it is shown; that is not the resume.
        QTRY_VERIFY(f.state->loginState());
        // Gives the login page time to send its own requests, so that clearing the log below
        // removes them.
        QTest::qWait(50);
        // Records an update check as done just now. Otherwise one could fall due on resume and
        // show up among the requests.
        markChecked(f.platform.preferences, f.platform.clock.nowMs());
        f.fake.clearLog();
        f.platform.lifecycle.resume();
        // That nothing is sent cannot be polled for, so the test waits a fixed time before it
        // counts.
        QTest::qWait(100);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void resumingWhileSignedInRefreshesTheLinkAndTheQuota() {
        RootFixture f;
        f.start();
        f.signIn();
        markChecked(f.platform.preferences, f.platform.clock.nowMs());
        // Routed after the sign-in, so the quota of 7 out of 70 bytes can only come from a later
        // request.
        f.fake.route(
            "GET", "/me",
            FakeReply::json(200, "{\"id\":\"u1\",\"storage\":{\"used_bytes\":7,\"limit_bytes\":70}}"));
        f.platform.lifecycle.resume();
        QTRY_COMPARE(f.fake.count("GET", "/dives"), 1);
        // The link is tested with a request for a single dive.
        QCOMPARE(f.fake.requests("GET", "/dives").first().query.queryItemValue("limit"), QStringLiteral("1"));
        QTRY_VERIFY(f.state->session().storage.has_value());
        QCOMPARE(f.state->session().storage->usedBytes, 7);
        QCOMPARE(f.fake.count("GET", "/client/update"), 0);
    }

    void resumingASessionFromTheCacheAsksTheServiceToo() {
        RootFixture f;
        Session cached;
        // The cached session carries a refresh token but no access token, which is the state
        // checked again after the start. Resuming must still reach the service.
        cached.refreshToken = QStringLiteral("snap-refresh");
        cached.userId = QStringLiteral("u1");
        cached.email = QStringLiteral("ana@example.org");
        f.storeSession(std::nullopt, cached);
        f.start();
        QVERIFY(f.state->signedIn());
        QVERIFY(!f.state->session().accessToken);
        markChecked(f.platform.preferences, f.platform.clock.nowMs());
        f.fake.clearLog();
        f.platform.lifecycle.resume();
        QTRY_COMPARE(f.fake.count("GET", "/dives"), 1);
    }

    void aChangedSystemLocaleMovesASystemChoiceAndKeepsAStoredOne_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("language");
        QTest::newRow("system follows") << QStringLiteral("system") << QStringLiteral("de");
        QTest::newRow("a choice stays") << QStringLiteral("fr") << QStringLiteral("fr");
    }
    void aChangedSystemLocaleMovesASystemChoiceAndKeepsAStoredOne() {
        QFETCH(QString, choice);
        QFETCH(QString, language);
        RootFixture f;
        f.platform.preferences.setValue(QStringLiteral("app_ui_language"), choice);
        f.start();
        // Before the change, "system" resolves to English through the fake locale.
        QCOMPARE(f.state->language()->resolvedCode(), choice == QLatin1String("system") ? QStringLiteral("en") : choice);
        QSignalSpy changed(f.state->language(), &LanguageController::changed);
        f.platform.locale = platform::FixedLocale(QStringLiteral("de_DE"), true);
        // Replacing the locale alone tells nobody. The notification is what makes the root read it
        // again.
        f.platform.lifecycle.localesChanged.notify();
        QCOMPARE(UiCopy::boundLanguage(), language);
        QCOMPARE(f.state->language()->resolvedCode(), language);
        // Formatting goes back to the interface language, as on every rebuild.
        QCOMPARE(formattingLocaleName(), language);
        // With a stored "fr" the language stays the same, so no signal is expected.
        QCOMPARE(changed.count(), choice == QLatin1String("system") ? 1 : 0);
    }

    void aForcedUpdateBarsTheRestOfTheRun() {
        RootFixture f;
        f.fake.route("GET", "/client/update",
                     FakeReply::json(200, "{\"update\":\"force\",\"latest_version\":\"9.0\",\"download_url\":"
                                          "\"https://pelarvinde.app/d\"}"));
        f.start();
        auto &state = *f.state;
        // The update check follows the first frame, so without this call the advice would not
        // arrive.
        state.firstFrameShown();
        QTRY_VERIFY(state.forcedUpdate());
        QCOMPARE(state.forcedUpdateVersion(), QStringLiteral("9.0"));
        QVERIFY(state.forcedUpdateCanDownload());
        state.downloadForcedUpdate();
        QTRY_COMPARE(f.platform.urlOpener.opened.size(), 1);
        // No further check in this run, even a day later; a soft advice changes nothing.
        f.platform.clock.advanceMs(2 * dayMs);
        // The clock stands two days on, so the resume below would normally bring another check.
        // Clearing the log leaves only what the resume sends.
        f.fake.clearLog();
        f.platform.lifecycle.resume();
        QTest::qWait(100);
        QCOMPARE(f.fake.count("GET", "/client/update"), 0);
        // Handed over directly, without a request, to show that the barrier also holds against
        // advice from elsewhere.
        state.takeUpdateAdvice(adviceOf("soft"));
        QVERIFY(!state.softUpdateOpen());
        QVERIFY(state.forcedUpdate());
    }

    void theSoftOfferComesOncePerRun() {
        RootFixture f;
        // The blanks around "soft" must not matter. The answer names neither a version nor a
        // download, so the version shows as "?" and downloading is not offered.
        f.fake.route("GET", "/client/update", FakeReply::json(200, "{\"update\":\" soft \"}"));
        f.start();
        auto &state = *f.state;
        state.firstFrameShown();
        QTRY_VERIFY(state.softUpdateOpen());
        QCOMPARE(state.softUpdateVersion(), QStringLiteral("?"));
        QVERIFY(!state.softUpdateCanDownload());
        state.closeSoftUpdate();
        f.platform.clock.advanceMs(dayMs);
        f.platform.lifecycle.resume();
        // The second check does take place, one day after the first. What must not return is the
        // offer that was closed.
        QTRY_COMPARE(f.fake.count("GET", "/client/update"), 2);
        // The request is counted before its answer has necessarily been handled, so this leaves
        // time for a second offer to appear if there were one.
        QTest::qWait(50);
        QVERIFY(!state.softUpdateOpen());
        // A forced advice lays the barrier over an open soft offer.
        RootFixture g;
        // A second fixture starts with a fresh run, in which no soft offer has been shown yet.
        g.start();
        g.state->takeUpdateAdvice(adviceOf("soft"));
        QVERIFY(g.state->softUpdateOpen());
        g.state->takeUpdateAdvice(adviceOf("force"));
        QVERIFY(!g.state->softUpdateOpen());
        QVERIFY(g.state->forcedUpdate());
        QCOMPARE(g.state->forcedUpdateNotes(), QString());
    }

    void theProfileMeetsTheDeviceLanguage_data() {
        QTest::addColumn<QString>("stored");   // empty: no stored choice
        QTest::addColumn<QString>("profile");  // the profile's "locale"
        QTest::addColumn<QString>("language"); // resolved afterwards
        QTest::addColumn<QString>("seeded");   // written to the profile; empty: nothing
        QTest::newRow("the account decides without a stored choice")
            << QStringLiteral("") << QStringLiteral("fr") << QStringLiteral("fr") << QStringLiteral("");
        // The profile already has a language, so it is not overwritten although the device uses
        // another.
        QTest::newRow("a stored choice wins")
            << QStringLiteral("nl") << QStringLiteral("fr") << QStringLiteral("nl") << QStringLiteral("");
        // With neither side decided, the resolved device language is written to the account.
        QTest::newRow("an account without a language gets the device's")
            << QStringLiteral("") << QStringLiteral("") << QStringLiteral("en") << QStringLiteral("en");
        QTest::newRow("an account on system gets the stored choice")
            << QStringLiteral("de") << QStringLiteral("system") << QStringLiteral("de")
            << QStringLiteral("de");
    }
    void theProfileMeetsTheDeviceLanguage() {
        QFETCH(QString, stored);
        QFETCH(QString, profile);
        QFETCH(QString, language);
        QFETCH(QString, seeded);
        RootFixture f;
        if (!stored.isEmpty()) f.platform.preferences.setValue(QStringLiteral("app_ui_language"), stored);
        const QByteArray profileBody = "{\"locale\":\"" + profile.toUtf8() + "\"}";
        f.fake.route("GET", "/me/profile", FakeReply::json(200, profileBody));
        // The answer repeats the old profile, still without the new language. Even so, only one
        // PATCH may follow.
        f.fake.route("PATCH", "/me/profile", FakeReply::json(200, profileBody));
        // The stored refresh token is exchanged for a session during the start, so the user is
        // signed in without a login page.
        f.storeSession(QStringLiteral("stored-refresh"), std::nullopt);
        f.fake.route("POST", "/auth/refresh", FakeReply::json(200, RootFixture::signInAnswer("acc2", "r2")));
        f.start();
        QVERIFY(f.state->signedIn());
        QTRY_COMPARE(f.state->language()->resolve(), language);
        QTRY_COMPARE(UiCopy::boundLanguage(), language);
        // The language may already be the one it resolves to before the profile came.
        QTRY_VERIFY(f.fake.count("GET", "/me/profile") >= 1);
        // An expected PATCH is polled for, while its absence needs a fixed wait.
        if (seeded.isEmpty())
            QTest::qWait(100);
        else
            QTRY_VERIFY(!f.fake.requests("PATCH", "/me/profile").isEmpty());
        const auto patches = f.fake.requests("PATCH", "/me/profile");
        // Exactly one write is allowed, so a seed that was sent twice would fail here.
        QCOMPARE(patches.size(), seeded.isEmpty() ? 0 : 1);
        if (!seeded.isEmpty())
            QCOMPARE(json::parse(patches.first().body).at("locale").get<std::string>(), seeded.toStdString());
    }

    void theChosenLanguageAndThemeAreKept() {
        RootFixture f;
        f.start();
        auto &state = *f.state;
        state.language()->choose(QStringLiteral("es"));
        QCOMPARE(UiCopy::boundLanguage(), QStringLiteral("es"));
        QCOMPARE(f.platform.preferences.value(QStringLiteral("app_ui_language")).toString(),
                 QStringLiteral("es"));
        state.theme()->setMode(ThemeController::Mode::Dark);
        QCOMPARE(f.platform.preferences.value(QStringLiteral("theme_mode")).toString(),
                 QStringLiteral("dark"));
        // Toggling from dark gives light, and the new mode is stored at once.
        state.theme()->toggle();
        QCOMPARE(f.platform.preferences.value(QStringLiteral("theme_mode")).toString(),
                 QStringLiteral("light"));
        // The next run starts with both.
        f.state.reset();
        // The old state has been destroyed, but the fixture keeps its platform and with it the
        // preferences, which are all that carries over to this second start.
        f.start();
        QCOMPARE(f.state->language()->preferenceCode(), QStringLiteral("es"));
        QCOMPARE(f.state->theme()->mode(), ThemeController::Mode::Light);
    }
};

PELARVINDE_TEST(RootForegroundTest)
#include "tst_rootforeground.moc"
