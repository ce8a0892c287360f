/*
 * Checks which milestone counts as the latest, then opens the milestones page against a fake
 * service. The page slots set the reply for /me/milestones, start the page detached and wait for a
 * named item before they look further. One slot goes through shelves, details and the celebration
 * switch, and opens the page a second time to see that the switch was stored. The other covers a
 * refused list, where the switch has to work without any milestones.
 */
#include "features/dashboard/milestones/milestonespagestate.h"
#include "figuresfixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;
using l10n::t;

namespace {
// Builds a shelf item; without a time in milliseconds unlockedAt stays unset, which is how an
// unlocked milestone of unknown date looks.
MilestoneShelfItem item(const char *code, bool unlocked, std::optional<qint64> atMs = std::nullopt) {
    MilestoneShelfItem i;
    i.code = QString::fromLatin1(code);
    i.unlocked = unlocked;
    if (atMs) i.unlockedAt = Instant::fromMsecs(*atMs);
    return i;
}
} // namespace

// The milestones page: the latest on top, the shelves, the details and the switch.
class MilestonesPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The latest is the unlocked item with the greatest time. An item without a time loses to any
    // that has one, wherever it stands in the list, and in a tie the earlier index wins. With
    // nothing unlocked there is no latest.
    void theLatestMilestone() {
        using Items = QList<MilestoneShelfItem>;
        QCOMPARE(MilestonesPageState::latestIndex(Items{item("dives_1", false)}), std::nullopt);
        QCOMPARE(MilestonesPageState::latestIndex(Items{item("a", true, 5), item("b", true, 5)}), qsizetype(0));
        QCOMPARE(MilestonesPageState::latestIndex(Items{item("a", true, 5), item("b", true, 9)}), qsizetype(1));
        QCOMPARE(MilestonesPageState::latestIndex(Items{item("a", true), item("b", true)}), qsizetype(0));
        QCOMPARE(MilestonesPageState::latestIndex(Items{item("a", true), item("b", true, 1)}), qsizetype(1));
        QCOMPARE(MilestonesPageState::latestIndex(Items{item("a", true, 1), item("b", true)}), qsizetype(0));
    }

    void shelvesDetailsAndTheSwitch() {
        FiguresFixture f;
        // One milestone unlocked and dated, two locked and without a date.
        f.fake.route("GET", "/me/milestones", FakeReply::json(200, R"({"items":[
            {"code":"dives_1","unlocked":true,"unlocked_at":"2024-06-01T08:00:00Z"},
            {"code":"import_1","unlocked":false},{"code":"dives_5","unlocked":false}]})"));
        runDetached(showMilestonesPage(f.api.get(), f.session), "milestones");
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestone-dives_1")));
        QVERIFY(f.harness.isShown(QStringLiteral("milestones-group-start")));
        QVERIFY(f.harness.isShown(QStringLiteral("milestones-group-dives")));
        // None of the three codes belongs to this group, so its shelf is not even created; find
        // would also return a hidden one.
        QVERIFY(!f.harness.find(QStringLiteral("milestones-group-globe")));
        QCOMPARE(f.harness.text(QStringLiteral("milestones-last-title")), t("msDives1"));
        // Locked milestones are drawn faded.
        QVERIFY(f.harness.property(QStringLiteral("milestone-import_1"), "opacity").toDouble() < 0.6);
        // A locked one tells how to reach it, and no date.
        QVERIFY(f.harness.click(QStringLiteral("milestone-import_1")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestone-detail")));
        QCOMPARE(f.harness.text(QStringLiteral("milestone-detail-text")), t("msLockedHint"));
        QVERIFY(!f.harness.isShown(QStringLiteral("milestone-detail-date")));
        QVERIFY(f.harness.click(QStringLiteral("milestone-detail-close")));
        // Waits until the detail is gone, because the next one uses the same object names and
        // would be mistaken for it.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("milestone-detail")); }));
        // By keyboard: the first unlocked one shows its text and date.
        QVERIFY(f.harness.find(QStringLiteral("milestone-dives_1")));
        // Return goes to the item with focus, so the focus is set first.
        f.harness.find(QStringLiteral("milestone-dives_1"))->forceActiveFocus();
        f.harness.press(Qt::Key_Return);
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestone-detail")));
        // An unlocked milestone shows its own text where the locked one showed a general hint, and
        // it has a date.
        QCOMPARE(f.harness.text(QStringLiteral("milestone-detail-text")), t("msDives1Body"));
        QVERIFY(f.harness.isShown(QStringLiteral("milestone-detail-date")));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("milestone-detail")); }));

        // Nothing has been stored yet, so celebrations are on by default.
        QVERIFY(f.harness.property(QStringLiteral("milestones-ui-toggle"), "checked").toBool());
        QVERIFY(f.harness.click(QStringLiteral("milestones-ui-toggle")));
        // The preference is written by the click itself and not when the page closes.
        QCOMPARE(f.platform.preferences.value(QStringLiteral("celebrations_ui")), QVariant(false));
        QVERIFY(f.harness.click(QStringLiteral("milestones-back")));
        // The old page has to be gone first, or the switch found below could still be its own.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("milestones-page")); }));
        runDetached(showMilestonesPage(f.api.get(), f.session), "milestones");
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestones-ui-toggle")));
        // Waits for the value as well, since the switch may be shown before the stored choice has
        // reached it.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.property(QStringLiteral("milestones-ui-toggle"), "checked").toBool(); }));
    }

    void aRefusedListShowsOnlyTheSwitch() {
        FiguresFixture f;
        f.fake.route("GET", "/me/milestones", FakeReply::json(500, "{}"));
        runDetached(showMilestonesPage(f.api.get(), f.session), "milestones");
        QVERIFY(f.harness.waitForShown(QStringLiteral("milestones-ui-toggle")));
        // The loading sign has to go before the two checks below mean anything: while the list is
        // still on its way there are no milestones either.
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("milestones-loading")); }));
        QVERIFY(!f.harness.isShown(QStringLiteral("milestones-last")));
        QVERIFY(!f.harness.find(QStringLiteral("milestones-group-start")));
    }
};

// Adds the class to the test registry. The moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
PELARVINDE_TEST(MilestonesPageTest)
#include "tst_milestonespage.moc"
