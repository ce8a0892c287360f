/*
 * Runs CelebrationHost against a fake service and checks which sheets it shows, what it queues and
 * what it remembers. Unlocks reach the host in two ways: emitMilestoneUnlocks goes through the
 * slot that a live host fills, while offer hands them over directly. The host shows one sheet and
 * keeps the other codes queued until that sheet is closed or its shelf button is pressed. The host
 * works on pointers into the fixture, so each test declares the fixture first and lets it outlive
 * the host.
 */
#include "api/json/jsonfull.h"
#include "api/milestoneunlocks.h"
#include "features/dashboard/milestones/celebrationhost.h"
#include "features/dashboard/milestones/milestonespagestate.h"
#include "figuresfixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QPointer>

using namespace testing;
using l10n::t;

namespace {

QList<MilestoneUnlock> unlocks(const QStringList &codes) {
    QList<MilestoneUnlock> out;
    for (const QString &code : codes)
        out.append(MilestoneUnlock{code});
    return out;
}

// newly_unlocked is empty here, so the sheets a test sees come from the codes it hands over
// itself.
const QByteArray shelfAnswer = R"({"items":[{"code":"dives_1","unlocked":true,"unlocked_at":"2024-06-01T08:00:00Z"},
    {"code":"dives_5","unlocked":false},{"code":"photo_1","unlocked":true}],"newly_unlocked":[]})";

} // namespace

// The celebration sheets as the diver meets them: one after another, each code once, the
// shelf on request, nothing while celebrations are off.
class CelebrationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoUnlocksShowOneAfterTheOther() {
        FiguresFixture f;
        f.fake.route("GET", "/me/milestones", FakeReply::json(200, shelfAnswer));
        CelebrationHost host(depsOf(f));
        // The start-up request is awaited first, so the unlocks below arrive at a host that has
        // already asked for its list.
        QVERIFY(f.fake.waitForRequests(1));
        // What an answer hands over reaches the host through the slot.
        emitMilestoneUnlocks(Json::parse(R"({"newly_unlocked":[{"code":"dives_1"},{"code":""},{"code":"photo_1"},
            {"code":"dives_1"}]})"));
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestone-celebration")));
        QCOMPARE(f.harness.text(QStringLiteral("celebration-title")), t("msDives1"));
        QCOMPARE(f.harness.text(QStringLiteral("celebration-body")), t("msDives1Body"));
        QVERIFY(f.harness.isShown(QStringLiteral("celebration-stamp")));
        // Of the four codes handed over, dives_1 is on screen, the empty one is dropped and the
        // second dives_1 is a repeat, which leaves photo_1 alone in the queue.
        QCOMPARE(host.queuedCodes(), QStringList{QStringLiteral("photo_1")});
        QVERIFY(f.harness.click(QStringLiteral("milestone-celebration-ok")));
        // Both sheets use the same object names, so only the title tells that the second has
        // replaced the first.
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("celebration-title")) == t("msPhoto1"); }));
        // Escape closes it like the close button; nothing follows.
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("milestone-celebration")); }));
        QVERIFY(!host.draining());
        // A code celebrated in this run is not celebrated again.
        emitMilestoneUnlocks(Json::parse(R"({"newly_unlocked":[{"code":"photo_1"}]})"));
        // Absence cannot be waited for, so the event loop gets 50 ms in which a wrongly opened
        // sheet would appear.
        QTest::qWait(50);
        QVERIFY(!f.harness.find(QStringLiteral("milestone-celebration")));
    }

    void theShelfButtonEmptiesTheQueueAndOpensTheMilestones() {
        FiguresFixture f;
        f.fake.route("GET", "/me/milestones", FakeReply::json(200, shelfAnswer));
        CelebrationHost host(depsOf(f));
        host.offer(unlocks({QStringLiteral("dives_1"), QStringLiteral("dives_5"), QStringLiteral("share_1")}));
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestone-celebration-shelf")));
        QVERIFY(f.harness.click(QStringLiteral("milestone-celebration-shelf")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestones-page")));
        QVERIFY(!f.harness.find(QStringLiteral("milestone-celebration")));
        QVERIFY(host.queuedCodes().isEmpty());
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestone-dives_5")));
        QVERIFY(f.harness.click(QStringLiteral("milestones-back")));
        QVERIFY(f.harness.waitFor([&] { return !host.draining(); }));
        // These two were queued behind dives_1 and never had a sheet, yet emptying the queue
        // counts them as celebrated, so offering them again shows nothing.
        host.offer(unlocks({QStringLiteral("dives_5"), QStringLiteral("share_1")}));
        QTest::qWait(50);
        QVERIFY(!f.harness.find(QStringLiteral("milestone-celebration")));
    }

    void offNothingShowsAndNothingIsRemembered_data() {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("the service's flag off") << false << QVariant();
        QTest::newRow("celebrations_ui false") << true << QVariant(false);
    }
    void offNothingShowsAndNothingIsRemembered() {
        QFETCH(bool, flag);
        QFETCH(QVariant, stored);
        FiguresFixture f;
        f.session.celebrations = flag;
        // An invalid QVariant leaves the preference unset, while QVariant(false) is valid and gets
        // written. The first row thus tests the flag alone, the second the preference alone.
        if (stored.isValid()) f.platform.preferences.setValue(QStringLiteral("celebrations_ui"), stored);
        f.fake.route("GET", "/me/milestones", FakeReply::json(200, shelfAnswer));
        CelebrationHost host(depsOf(f));
        host.offer(unlocks({QStringLiteral("dives_1")}));
        QTest::qWait(50);
        QVERIFY(!f.harness.find(QStringLiteral("milestone-celebration")));
        QVERIFY(host.queuedCodes().isEmpty());
        // Without the flag the start-up list is not even asked for.
        QCOMPARE(f.fake.count("GET", "/me/milestones"), flag ? 1 : 0);
        // Switched on again the same code is still news.
        f.session.celebrations = true;
        f.platform.preferences.setValue(QStringLiteral("celebrations_ui"), true);
        CelebrationHost again(depsOf(f));
        again.offer(unlocks({QStringLiteral("dives_1")}));
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestone-celebration")));
    }

    void theSlotFollowsTheLiveHost() {
        FiguresFixture f;
        // With celebrations off neither host asks for the milestones, so this test needs no route.
        f.session.celebrations = false;
        // Held by unique_ptr so the older host can go first; plain locals would be destroyed the
        // other way round.
        auto first = std::make_unique<CelebrationHost>(depsOf(f));
        QVERIFY(CelebrationSlot::isFilled());
        auto second = std::make_unique<CelebrationHost>(depsOf(f));
        // The old host going does not empty the new one's slot.
        first.reset();
        QVERIFY(CelebrationSlot::isFilled());
        second.reset();
        QVERIFY(!CelebrationSlot::isFilled());
    }

private:
    // The session is captured as a pointer and read at each call, so a test can change f.session
    // after the host is built and the host sees it. The host and the milestones page share the
    // fixture's api, which the fixture keeps owning.
    CelebrationHost::Deps depsOf(FiguresFixture &f) {
        CelebrationHost::Deps deps;
        deps.api = f.api.get();
        Session *session = &f.session;
        deps.session = [session] { return *session; };
        HttpPelarvindeApi *api = f.api.get();
        deps.openMilestones = [api, session] { return showMilestonesPage(api, *session); };
        return deps;
    }
};

PELARVINDE_TEST(CelebrationsTest)
#include "tst_celebrations.moc"
