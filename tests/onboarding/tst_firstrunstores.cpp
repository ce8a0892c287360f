// The first run's catalogue and its small stores: which deck shows, what each account
// keeps, and the requests for the coach tour.
#include "features/onboarding/spotlight/spotlightcatalogue.h"
#include "fakeplatform.h"
#include "offline/coachtourstore.h"
#include "offline/intentstore.h"
#include "offline/spotlightstore.h"
#include "testregistry.h"

#include <QTest>

// The store tests work on the preferences of a FakePlatform. Stores are built afresh for each
// call, so a value that comes back must have been kept in the preferences and not in the object.
// Account ids are trimmed and then appended to the key, which is why "a " and "a" share one entry.
class FirstRunStoresTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDeckFollowsTheMarker() {
        testing::FakePlatform platform;
        // No marker means nothing has been seen yet, which gives the deck that leads on to the
        // tour; a marker of 1 further down gives no deck.
        const auto firstRun = resolveSpotlight(std::nullopt);
        QVERIFY(firstRun);
        QVERIFY(firstRun->welcome && firstRun->startsTour);
        QCOMPARE(firstRun->items.size(), 3);
        QCOMPARE(firstRun->kicker, QStringLiteral("Explore. Log. Remember."));
        QVERIFY(!resolveSpotlight(1));
        // With the second argument true the welcome deck shows whatever the marker says, and it
        // never starts the tour.
        for (const std::optional<int> seen : {std::optional<int>(), std::optional<int>(1)}) {
            const auto welcome = resolveSpotlight(seen, true);
            QVERIFY(welcome);
            QVERIFY(welcome->welcome && !welcome->startsTour);
            QCOMPARE(welcome->items.size(), 6);
        }
        // Only the dive card carries the video.
        QStringList withVideo;
        // Both decks are joined, so the single expected id also shows that the video card occurs
        // once across the two.
        for (const SpotlightItem &item : spotlightFirstRunItems() + spotlightWelcomeItems())
            if (item.hasVideo()) withVideo << item.id;
        QCOMPARE(withVideo, QStringList{QStringLiteral("basicDive")});
        QVERIFY(firstDiveVideoUrl().endsWith(QStringLiteral("/site-assets/assets/marketing/first-dive.mp4")));
    }

    void theSeenMarkerIsPerAccount() {
        testing::FakePlatform platform;
        platform.preferences.setValue(QStringLiteral("spotlight_seen_build"), 7);
        // Loading for an account removes the shared marker without adopting it: the 7 does not
        // become the marker of a.
        QVERIFY(!SpotlightStore(QStringLiteral("a")).load());
        QVERIFY(!platform.preferences.contains(QStringLiteral("spotlight_seen_build")));
        SpotlightStore(QStringLiteral("a ")).mark();
        QCOMPARE(platform.preferences.value(QStringLiteral("spotlight_seen_build_a")).toInt(), 1);
        QCOMPARE(SpotlightStore(QStringLiteral("a")).load(), std::optional<qint64>(1));
        QVERIFY(!SpotlightStore(QStringLiteral("b")).load());
        // A blank account keeps nothing, but still drops the old shared marker.
        platform.preferences.setValue(QStringLiteral("spotlight_seen_build"), 1);
        SpotlightStore(QStringLiteral("  ")).mark();
        QVERIFY(!SpotlightStore(QStringLiteral("  ")).load());
        QVERIFY(!platform.preferences.contains(QStringLiteral("spotlight_seen_build")));
        // A blank id must not end up as a key with an empty suffix.
        QVERIFY(!platform.preferences.contains(QStringLiteral("spotlight_seen_build_")));
    }

    void theTourFlagIsPerAccount() {
        testing::FakePlatform platform;
        QVERIFY(!CoachTourStore(QStringLiteral("a")).load());
        CoachTourStore(QStringLiteral(" a")).markDone();
        QVERIFY(CoachTourStore(QStringLiteral("a")).load());
        QVERIFY(platform.preferences.value(QStringLiteral("coach_tour_done_a")).toBool());
        QVERIFY(!CoachTourStore(QStringLiteral("b")).load());
        // Without an account nothing is kept, so no other account's tour is hidden.
        CoachTourStore(QStringLiteral(" ")).markDone();
        QVERIFY(!platform.preferences.contains(QStringLiteral("coach_tour_done")));
        QVERIFY(!CoachTourStore(QString()).load());
    }

    void requestsBeforeATakeRunOneTour() {
        CoachTourRequests &requests = CoachTourRequests::instance();
        // The requests object is shared by the whole process, so anything left pending is drained
        // first; otherwise the takes below could count it.
        while (requests.take()) {
        }
        int notified = 0;
        const auto connection = connect(&requests, &CoachTourRequests::changed, this, [&notified] { ++notified; });
        requests.request();
        requests.request();
        requests.request();
        // The signal fires for each request, but the requests do not add up: the first take clears
        // all three and the second finds none.
        QCOMPARE(notified, 3);
        QVERIFY(requests.take());
        QVERIFY(!requests.take());
        // The lambda refers to a local variable while its context object, the test, lives on.
        // Without this a later request would write to a variable that is gone.
        disconnect(connection);
    }

    void intentAnswersFallBackFieldByField() {
        testing::FakePlatform platform;
        // The keys without an account suffix all hold "x", so any of them leaking into the loaded
        // answers would show.
        for (const char *legacy :
             {"intent_wizard_done", "intent_wizard_uses", "intent_wizard_level", "intent_wizard_next"})
            platform.preferences.setValue(QString::fromLatin1(legacy), QStringLiteral("x"));
        platform.preferences.setValue(QStringLiteral("intent_wizard_level_u"), QStringLiteral("professional"));
        const IntentPrefs loaded = IntentStore(QStringLiteral("u")).load();
        QVERIFY(!loaded.done);
        QVERIFY(loaded.uses.isEmpty());
        // Only the level has a key for this account, so it alone is read back; done, uses and next
        // each take their own default.
        QCOMPARE(loaded.level, QStringLiteral("professional"));
        QCOMPARE(loaded.next, QStringLiteral("globe"));
        // Loading also removes the old shared key, as the spotlight marker's store does.
        QVERIFY(!platform.preferences.contains(QStringLiteral("intent_wizard_level")));

        IntentPrefs answers;
        answers.done = true;
        // Done, uses and next differ from the defaults seen above, so a field lost in saving would
        // break the comparison.
        answers.uses = {QStringLiteral("discover"), QStringLiteral("life")};
        answers.level = QStringLiteral("advanced");
        answers.next = QStringLiteral("import");
        IntentStore(QStringLiteral("u ")).save(answers);
        QCOMPARE(IntentStore(QStringLiteral("u")).load(), answers);
        QCOMPARE(platform.preferences.value(QStringLiteral("intent_wizard_uses_u")).toStringList(), answers.uses);
        // A blank account reads the defaults and writes nothing.
        IntentStore(QStringLiteral(" ")).save(answers);
        // The answers just saved under the blank id must not come back: the result equals a newly
        // made IntentPrefs.
        QCOMPARE(IntentStore(QStringLiteral(" ")).load(), IntentPrefs());
        QVERIFY(!platform.preferences.contains(QStringLiteral("intent_wizard_done_")));
    }
};

PELARVINDE_TEST(FirstRunStoresTest)
#include "tst_firstrunstores.moc"
