// The first-run screens as a diver meets them: the deck, the tour's card, the terms and
// the intent wizard, driven by key and keyboard.
#include <nlohmann/json.hpp>
#include "features/onboarding/intent/intentwizardstate.h"
#include "features/onboarding/spotlight/spotlightpagestate.h"
#include "features/onboarding/terms/termspagestate.h"
#include "features/onboarding/tour/coachtour.h"
#include "l10n/uicopy.h"
#include "onboardingfixture.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QColor>
#include <QQuickItem>
#include <QTest>

using l10n::t;
using testing::OnboardingFixture;

namespace {

// Serves as the body of both the accepted POST and the GET that asks for the new version. Its
// terms_current_version of 4 is the number the second acceptance has to send back.
const QByteArray onboardingUser =
    R"({"id":"u1","email":"a@example.org","terms_ok":true,"terms_current_version":4})";

} // namespace

// Most slots build their own fixture, open one screen and keep its pending result in a variable,
// drive the screen by object name, and await that result last, since the screen only answers once
// it closes. A slot ending in _data fills the table for the slot it is named after. QTRY_ checks
// poll for what changes after a press or click; plain checks are for what must already hold.
class OnboardingScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks the deck forward by arrow key, by dot and by Enter, checking at each stop which
    // controls are offered. The deck must stay open until the final Enter, because its answer is
    // awaited only then.
    void theFirstRunDeckStepsToTheTour() {
        OnboardingFixture f;
        QVERIFY(f.hosted);
        auto shown = showSpotlightPage(*resolveSpotlight(std::nullopt));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("spotlight-page")));
        QVERIFY(f.harness.isShown(QStringLiteral("spotlight-card-globe")));
        // With nothing before the first card, the previous button is still there but disabled. The
        // same button is used further down to tell that the deck has moved.
        QVERIFY(!f.harness.find(QStringLiteral("spotlight-prev"))->isEnabled());
        QVERIFY(f.harness.isShown(QStringLiteral("spotlight-skip")));
        // Left on the first card does nothing; Right moves on.
        f.harness.press(Qt::Key_Left);
        // The next button must still be offered after Left, so a key that closed the deck or
        // jumped to its end would show here.
        QVERIFY(f.harness.isShown(QStringLiteral("spotlight-next")));
        f.harness.press(Qt::Key_Right);
        // Dots count from 0, so Right from the first card leads to dot 1. The size is polled, as
        // it may still be changing when the key press returns.
        QTRY_COMPARE(f.harness.find(QStringLiteral("spotlight-dot-1"))->width(),
                     f.harness.find(QStringLiteral("spotlight-dot-1"))->height());
        QTRY_VERIFY(f.harness.find(QStringLiteral("spotlight-prev"))->isEnabled());
        // A dot goes to its card; the video card shows its thumbnail and watch button.
        QVERIFY(f.harness.click(QStringLiteral("spotlight-dot-2")));
        // Only the last card offers the tour, so this button appearing tells that dot 2 has
        // brought the deck to its end.
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("spotlight-start-tour")));
        // Labels are compared through their copy keys, so a change of wording needs no change
        // here, while a button given another key fails.
        QCOMPARE(f.harness.text(QStringLiteral("spotlight-start-tour")), t("spotlightStartTour"));
        QCOMPARE(f.harness.text(QStringLiteral("spotlight-later")), t("spotlightLater"));
        QVERIFY(f.harness.isShown(QStringLiteral("spotlight-watch-basicDive")));
        QVERIFY(f.harness.isShown(QStringLiteral("spotlight-video-thumb-basicDive")));
        // The globe card has no video, so a watch button there would mean that the video controls
        // are drawn for each card alike.
        QVERIFY(!f.harness.isShown(QStringLiteral("spotlight-watch-globe")));
        QVERIFY(testing::checkAccessibleNames(f.harness.root()));
        // Enter on the last card finishes the deck.
        f.harness.press(Qt::Key_Return);
        // True stands for starting the tour; Later, Skip and Escape give false in the slots below.
        // Comparing with a filled optional also fails a deck that closes without any answer.
        QCOMPARE(testing::await(std::move(shown)), std::optional<bool>(true));
    }

    // The first-dive card shows its watch button whole where the window has the room; in
    // a window too short for it the card says it scrolls, and Tab brings the button in.
    void theFirstDiveCardShowsItsWatchButton_data() {
        // Column names and types must match the QFETCH calls in the slot below. The fits column
        // drives three things there: whether the button is whole, whether the scroll hint is
        // absent, and whether the Tab part is skipped.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("fits");
        QTest::newRow("1600 x 1000") << QSize(1600, 1000) << true;
        QTest::newRow("1280 x 800") << QSize(1280, 800) << true;
        QTest::newRow("900 x 700") << QSize(900, 700) << true;
        QTest::newRow("800 x 470") << QSize(800, 470) << false;
    }
    // Runs once for each window size, with a new fixture each time, so no scroll position or focus
    // is carried from one row to the next.
    void theFirstDiveCardShowsItsWatchButton() {
        QFETCH(QSize, window);
        QFETCH(bool, fits);
        OnboardingFixture f(window);
        QVERIFY(f.hosted);
        auto shown = showSpotlightPage(*resolveSpotlight(std::nullopt));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("spotlight-page")));
        QVERIFY(f.harness.click(QStringLiteral("spotlight-dot-2")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("spotlight-start-tour")));
        const QString cardKey = QStringLiteral("spotlight-card-basicDive");
        const QString watchKey = QStringLiteral("spotlight-watch-basicDive");
        QQuickItem *card = f.harness.find(cardKey);
        QQuickItem *watch = f.harness.find(watchKey);
        QVERIFY(card && watch);
        // Both boxes are mapped to scene coordinates, since the button moves inside the card as it
        // scrolls. The boxes are worked out anew at each call, which lets the polled check below
        // see the scroll happen. Half a pixel of slack absorbs rounding: a button reaching 0.4
        // below the card still counts as whole, one reaching 0.6 does not.
        const auto whollyInView = [&] {
            const QRectF seen = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            const QRectF button = watch->mapRectToScene(QRectF(0, 0, watch->width(), watch->height()));
            return seen.adjusted(-0.5, -0.5, 0.5, 0.5).contains(button);
        };
        // Once the pager has come to rest on the card.
        QTest::qWait(500);
        f.harness.settle();
        // Compared once and not polled: in the short window a polled check could pass on a moment
        // of the slide when the button is still on its way in.
        QCOMPARE(whollyInView(), fits);
        // The hint and the whole button exclude each other, so a hint shown in a roomy window
        // fails just as a missing one does in a short window.
        QCOMPARE(f.harness.isShown(QStringLiteral("spotlight-scroll-basicDive")), !fits);
        if (!fits) {
            // Twelve presses are the limit, so a button that Tab can't reach ends in the failed
            // comparison below and not in an endless loop.
            for (int i = 0; i < 12 && f.harness.focusedKey() != watchKey; ++i) f.harness.press(Qt::Key_Tab);
            QCOMPARE(f.harness.focusedKey(), watchKey);
            // Focus alone is not enough: the card must also scroll until the button is whole, and
            // that may take a few frames.
            QTRY_VERIFY(whollyInView());
        }
        f.harness.press(Qt::Key_Escape);
        QCOMPARE(testing::await(std::move(shown)), std::optional<bool>(false));
    }

    // Covers the ways out that do not lead to the tour: the Later button on the first-run deck and
    // Escape on the welcome deck. Both decks run in one fixture, so the first must be closed and
    // awaited before the second opens.
    void laterAndSkipCloseWithFalse() {
        OnboardingFixture f;
        auto later = showSpotlightPage(*resolveSpotlight(std::nullopt));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("spotlight-page")));
        QVERIFY(f.harness.click(QStringLiteral("spotlight-next-chevron")));
        // Two steps from card 0 reach card 2, the last of the first-run deck, where Later stands.
        QVERIFY(f.harness.click(QStringLiteral("spotlight-next-chevron")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("spotlight-later")));
        QVERIFY(f.harness.click(QStringLiteral("spotlight-later")));
        QCOMPARE(testing::await(std::move(later)), std::optional<bool>(false));

        // The welcome deck ends with "done" and keeps "skip"; Escape skips.
        auto welcome = showSpotlightPage(*resolveSpotlight(1, true));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("spotlight-card-globe")));
        // Counted from 0, dot 5 is the sixth card, the one where the welcome deck offers its done
        // button.
        QVERIFY(f.harness.click(QStringLiteral("spotlight-dot-5")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("spotlight-done")));
        QVERIFY(f.harness.isShown(QStringLiteral("spotlight-skip")));
        f.harness.press(Qt::Key_Escape);
        // Escape gives false even on the last card, where Enter in the first-run deck gives true.
        QCOMPARE(testing::await(std::move(welcome)), std::optional<bool>(false));
    }

    // Each row gives a window, the target's hole and the place expected for the card. Where there
    // is a hole, the expected left edge comes from centring the card on it and then keeping the
    // card 16 from the window's side.
    void theTourCardStandsByItsTarget_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QRectF>("hole");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("cardWidth");
        // An empty rectangle stands for no target. The left edge is (1000 - 320) / 2 = 340, and
        // 310 lies above the window's middle at 400.
        QTest::newRow("no hole: centred, above the middle") << 1000.0 << 800.0 << QRectF() << 340.0 << 310.0 << 320.0;
        // The hole's centre is at 130, and 130 - 160 = -30 would leave the window, so the left
        // edge is held at 16. The top is 12 under the hole's foot: 20 + 40 + 12 = 72.
        QTest::newRow("near the top: below it") << 1000.0 << 800.0 << QRectF(100, 20, 60, 40) << 16.0 << 72.0 << 320.0;
        // Centred on 440 the card starts at 440 - 160 = 280. Its top is 212 above the hole's top,
        // 320 - 212 = 108, as too little height is left below the hole's foot at 360.
        QTest::newRow("short window: above it") << 1000.0 << 500.0 << QRectF(400, 320, 80, 40) << 280.0 << 108.0
                                                << 320.0;
        // A hole from 50 to 650 leaves no room for the card on either side, so the card lies over
        // the target: 430 is 220 above its foot. The left edge is 700 - 160 = 540.
        QTest::newRow("tall target: over its foot") << 1000.0 << 800.0 << QRectF(500, 50, 400, 600) << 540.0 << 430.0
                                                    << 320.0;
        // The card gives up its usual 320 to keep 16 free on both sides: 340 - 32 = 308. The top
        // is again 212 above the hole, 700 - 212 = 488.
        QTest::newRow("narrow window") << 340.0 << 800.0 << QRectF(10, 700, 40, 40) << 16.0 << 488.0 << 308.0;
    }
    // Checks the placement as plain arithmetic, without a window or fixture, so a failing row
    // points at the sums and not at the drawing.
    void theTourCardStandsByItsTarget() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QRectF, hole);
        // The table can't hold a missing hole, so a null rectangle, one with neither width nor
        // height, is turned into an empty optional here.
        const CoachCardPlace place =
            coachCardPlace(width, height, hole.isNull() ? std::nullopt : std::optional<QRectF>(hole));
        // QTEST compares with the table column of that name, so renaming a column in the data slot
        // means changing these strings too.
        QTEST(place.left, "left");
        QTEST(place.top, "top");
        QTEST(place.width, "cardWidth");
    }

    // Walks the four steps forward, with one step back, over a small shell that holds just the
    // items the tour looks for. The object names in it are what ties the steps to their targets.
    void theTourFallsBackToTheGlobeItemAndEndsOnDone() {
        OnboardingFixture f(QSize(1000, 800), R"(
    Item { objectName: "globe-yield-slot"; x: 100; y: 100; width: 400; height: 0 }
    Rectangle { objectName: "nav-globe"; x: 10; y: 60; width: 48; height: 48 }
    Rectangle { objectName: "nav-new-dive"; x: 10; y: 120; width: 48; height: 48 }
    Rectangle { objectName: "nav-log"; x: 10; y: 180; width: 48; height: 48 })");
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        QQuickItem *shell = f.harness.root();
        // Names are tried in order. The slot comes first but has a height of 0, so it can't be
        // pointed at, and the navigation item gives the rectangle.
        QCOMPARE(coachTargetRect(shell, {QStringLiteral("globe-yield-slot"), QStringLiteral("nav-globe")}),
                 std::optional<QRectF>(QRectF(10, 60, 48, 48)));
        // A name that no item in the shell carries gives no rectangle at all; the tour's last step
        // depends on this.
        QVERIFY(!coachTargetRect(shell, {QStringLiteral("nav-new-buddy")}));

        auto tour = showCoachTour(shell);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("coach-tour-step-dive")));
        // The card is opaque: what lies under it, in the hole too, does not show through.
        QCOMPARE(f.harness.property(QStringLiteral("coach-tour-step-dive"), "color").value<QColor>().alpha(), 255);
        // There is no step before the first, so Back is absent here, unlike the deck's previous
        // button, which stays and is disabled.
        QVERIFY(!f.harness.isShown(QStringLiteral("coach-tour-back")));
        QCOMPARE(f.harness.text(QStringLiteral("coach-tour-next")), t("spotlightNext"));
        QCOMPARE(f.harness.text(QStringLiteral("coach-tour-progress")),
                 t("coachTourProgress", {{QStringLiteral("n"), QStringLiteral("1")},
                                         {QStringLiteral("total"), QStringLiteral("4")}}));
        f.harness.press(Qt::Key_Return);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("coach-tour-target-globe")));
        QQuickItem *ring = f.harness.find(QStringLiteral("coach-tour-target-globe"));
        // The ring stands 6 outside its target on each side: the item at 10, 60 gives 4, 54, and
        // its width of 48 becomes 48 + 12 = 60.
        QCOMPARE(ring->position(), QPointF(4, 54));
        QCOMPARE(ring->width(), 60.0);
        QVERIFY(f.harness.click(QStringLiteral("coach-tour-back")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("coach-tour-target-dive")));
        // Back led to the first step again, so three presses of Enter, through the globe and the
        // log, are needed to reach the fourth.
        f.harness.press(Qt::Key_Return);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("coach-tour-step-globe")));
        f.harness.press(Qt::Key_Return);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("coach-tour-step-log")));
        f.harness.press(Qt::Key_Return);
        // The last step's target is not on screen: the card stands centred, without a ring.
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("coach-tour-done")));
        QVERIFY(!f.harness.isShown(QStringLiteral("coach-tour-target-buddies")));
        QVERIFY(f.harness.click(QStringLiteral("coach-tour-done")));
        QVERIFY(testing::await(std::move(tour)));
    }

    // Plays a change of terms in the middle of accepting: the first POST is refused with 409, the
    // page fetches the user again, and a second press succeeds. The held reply makes the time in
    // between long enough to check.
    void theTermsAreAcceptedOnceBothBoxesAreTicked() {
        OnboardingFixture f;
        // The replies are given in this order, one for each POST. The 409 has an empty body, so
        // the page can't learn the new version from it and has to ask.
        f.fake.routeSequence("POST", QStringLiteral("/me/terms"),
                             {testing::FakeReply::json(409, "{}"), testing::FakeReply::json(200, onboardingUser)});
        // The new version's answer is held, so a press while it is asked for would show.
        auto versionGate = std::make_shared<testing::ReplyGate>();
        testing::FakeReply version = testing::FakeReply::json(200, onboardingUser);
        version.gate = versionGate;
        f.fake.route("GET", QStringLiteral("/me"), version);
        auto shown = showTermsPage(f.api.get(), f.session);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("terms-page")));
        QVERIFY(!f.harness.find(QStringLiteral("terms-accept"))->isEnabled());
        QVERIFY(f.harness.click(QStringLiteral("terms-accept-terms")));
        // One ticked box must not be enough to accept.
        QVERIFY(!f.harness.find(QStringLiteral("terms-accept"))->isEnabled());
        // The second box by keyboard: Tab reaches it, Space ticks it.
        f.harness.press(Qt::Key_Tab);
        // Space acts on whatever has focus, so this works only if Tab went from the clicked terms
        // box straight to the privacy box.
        f.harness.press(Qt::Key_Space);
        QTRY_VERIFY(f.harness.find(QStringLiteral("terms-accept"))->isEnabled());
        QVERIFY(testing::checkAccessibleNames(f.harness.root()));

        // The terms changed meanwhile: the page says so and takes the new version.
        QVERIFY(f.harness.click(QStringLiteral("terms-accept")));
        QTRY_COMPARE(f.harness.text(QStringLiteral("terms-error")), t("errTermsUpdated"));
        // A single GET shows that the page asks for the version once and does not repeat the
        // request while the answer is held.
        QTRY_COMPARE(f.fake.count("GET", QStringLiteral("/me")), 1);
        // The ticks survive the refusal, so the accept button is disabled on the next line because
        // the version is still awaited, not because a box was cleared.
        QVERIFY(f.harness.find(QStringLiteral("terms-accept-terms"))->property("checked").toBool());
        QVERIFY(!f.harness.find(QStringLiteral("terms-accept"))->isEnabled());
        versionGate->open();
        // The button comes back by itself once the answer is in, without either box being ticked
        // again.
        QTRY_VERIFY(f.harness.find(QStringLiteral("terms-accept"))->isEnabled());
        QVERIFY(f.harness.click(QStringLiteral("terms-accept")));
        const std::optional<Session> accepted = testing::await(std::move(shown));
        QVERIFY(accepted);
        QVERIFY(accepted->termsOk);
        const QList<testing::FakeRequest> sent = f.fake.requests("POST", QStringLiteral("/me/terms"));
        QCOMPARE(sent.size(), 2);
        // The first POST names version 3 and the second 4. The second is sent before its own reply
        // arrives, so the 4 can only have come from the GET.
        QCOMPARE(nlohmann::json::parse(sent.at(0).body.toStdString()).at("version").get<int>(), 3);
        QCOMPARE(nlohmann::json::parse(sent.at(1).body.toStdString()).at("version").get<int>(), 4);
    }

    // Without an access token the page opens and its boxes work, but accepting gives a message in
    // place of a request. The page then stays until the user signs out, which closes it with an
    // empty result.
    void termsWithoutATokenSendNothingAndSignOutClosesEmpty() {
        OnboardingFixture f;
        Session offline = f.session;
        // The token is removed from a copy, so the fixture's own session keeps its token.
        offline.accessToken.reset();
        auto shown = showTermsPage(f.api.get(), offline);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("terms-page")));
        QVERIFY(f.harness.click(QStringLiteral("terms-accept-terms")));
        QVERIFY(f.harness.click(QStringLiteral("terms-accept-privacy")));
        QVERIFY(f.harness.click(QStringLiteral("terms-accept")));
        QTRY_COMPARE(f.harness.text(QStringLiteral("terms-error")), t("termsOnline"));
        // Counted after the message has appeared, when the press has been dealt with; an earlier
        // count could be 0 merely because nothing had happened yet.
        QCOMPARE(f.fake.count("POST", QStringLiteral("/me/terms")), 0);
        // The back action does not close the page; the links open the product's pages.
        QVERIFY(!f.navigator.back());
        QVERIFY(f.harness.click(QStringLiteral("terms-link-privacy")));
        QTRY_COMPARE(f.platform.urlOpener.opened.size(), 1);
        // Just the end of the path is checked, so the test does not depend on the host or language
        // part of the address.
        QVERIFY(f.platform.urlOpener.opened.first().path().endsWith(QStringLiteral("/privacy")));
        QVERIFY(f.harness.click(QStringLiteral("terms-logout")));
        QVERIFY(!testing::await(std::move(shown)));
    }

    // At most two uses are kept, and picking a third drops the oldest. Skipping still hands back
    // the answers given so far, together with the level the wizard was opened with.
    void theWizardKeepsTwoUsesAndSkipsWithTheAnswers() {
        OnboardingFixture f;
        IntentPrefs initial;
        initial.level = QStringLiteral("professional");
        auto shown = showIntentWizard(initial);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("intent-wizard")));
        // After log and discover the limit is reached, so life pushes out log and leaves discover
        // and life.
        for (const char *use : {"intent-use-log", "intent-use-discover", "intent-use-life"})
            QVERIFY(f.harness.click(QString::fromLatin1(use)));
        QVERIFY(!f.harness.property(QStringLiteral("intent-use-log"), "selected").toBool());
        QVERIFY(f.harness.property(QStringLiteral("intent-use-life"), "selected").toBool());
        // The rows are reached by Tab and ticked with Space.
        f.harness.find(QStringLiteral("intent-use-import"))->forceActiveFocus();
        f.harness.press(Qt::Key_Space);
        QVERIFY(f.harness.property(QStringLiteral("intent-use-import"), "selected").toBool());
        // Import is the next pick, so discover, now the oldest, goes and life and import remain.
        QVERIFY(!f.harness.property(QStringLiteral("intent-use-discover"), "selected").toBool());
        // Focus is still on the row ticked by Space, so it is given back to the wizard before the
        // arrow key is sent.
        f.harness.find(QStringLiteral("intent-wizard"))->forceActiveFocus();
        f.harness.press(Qt::Key_Right);
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("intent-level-professional")));
        // The level passed in is marked already, so a user who skips from here does not lose it.
        QVERIFY(f.harness.property(QStringLiteral("intent-level-professional"), "selected").toBool());
        QVERIFY(f.harness.click(QStringLiteral("intent-skip")));
        const std::optional<IntentWizardOutcome> outcome = testing::await(std::move(shown));
        QVERIFY(outcome);
        // Skipping leaves finished false but sets done in the preferences, so the two flags can't
        // stand in for each other.
        QVERIFY(!outcome->finished);
        QVERIFY(outcome->prefs.done);
        // The order counts: uses are listed as they were picked, oldest first.
        QCOMPARE(outcome->prefs.uses, (QStringList{QStringLiteral("life"), QStringLiteral("import")}));
        QCOMPARE(outcome->prefs.level, QStringLiteral("professional"));
    }

    // Goes through without picking a use, to show that the first step may be left empty, and ends
    // by key and not by the button.
    void theWizardFinishesOnItsLastStep() {
        OnboardingFixture f;
        auto shown = showIntentWizard(IntentPrefs());
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("intent-wizard")));
        f.harness.press(Qt::Key_Left);
        QVERIFY(f.harness.isShown(QStringLiteral("intent-use-log")));
        QVERIFY(f.harness.click(QStringLiteral("intent-continue")));
        QTRY_VERIFY(f.harness.isShown(QStringLiteral("intent-level-advanced")));
        QVERIFY(f.harness.click(QStringLiteral("intent-level-advanced")));
        // A dot jumps straight to its step, as in the deck, and 2 is the third and last one.
        QVERIFY(f.harness.click(QStringLiteral("intent-dot-2")));
        QTRY_COMPARE(f.harness.text(QStringLiteral("intent-continue")), t("intentDone"));
        QVERIFY(f.harness.click(QStringLiteral("intent-next-import")));
        // On the last step Right finishes the wizard, where on earlier steps it moves on.
        f.harness.press(Qt::Key_Right);
        const std::optional<IntentWizardOutcome> outcome = testing::await(std::move(shown));
        QVERIFY(outcome && outcome->finished);
        QVERIFY(outcome->prefs.uses.isEmpty());
        QCOMPARE(outcome->prefs.level, QStringLiteral("advanced"));
        QCOMPARE(outcome->prefs.next, QStringLiteral("import"));
    }
};

// The class is declared in a source file, so the moc output has to be included below it for
// Q_OBJECT to link.
PELARVINDE_TEST(OnboardingScreensTest)
#include "tst_onboardingscreens.moc"
