// A new diver's first sign-in: the terms, the first-run deck and the coach tour, in that
// order and once; the intent wizard later from the account sheet, and the welcome deck
// from the more sheet.
#include "api/httppelarvindeapi.h"
#include "journey.h"
#include "l10n/uicopy.h"
#include "root/pelarvindeappstate.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

using journeys::Journey;
using l10n::t;

// One slot holds the whole journey because each stage builds on what the earlier ones left: the
// account and its token, the preferences stored under the user id, and the page last shown.
// QVERIFY and QCOMPARE return from the slot at the first failure, so no later stage runs on a
// half-finished one.
class FirstRunJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewDiverIsTakenThroughTheFirstRunOnce() {
        Journey j;
        // Terms newer than the ones accepted at sign-up.
        QVERIFY2(j.startService({QStringLiteral("--terms-version"), QStringLiteral("2")}), j.why());
        const QString email = QStringLiteral("new@example.org");
        // The token is kept for the wizard stage, which reads the profile from the service itself
        // instead of trusting what the window shows.
        const QString token = j.createAccount(email, false);
        QVERIFY2(!token.isEmpty(), j.why());
        QSize size(1400, 900);
        // "900x700" splits into two parts and gives 900 by 700. An unset variable splits into a
        // single empty part, so the default of 1400 by 900 stays.
        if (const QStringList wh = qEnvironmentVariable("PELARVINDE_SHOT_SIZE").split(QLatin1Char('x')); wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
        QVERIFY2(j.launch(size), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("login-page")), j.why());
        QVERIFY2(j.retype(QStringLiteral("email-field"), email), j.why());
        QVERIFY2(j.retype(QStringLiteral("password-field"), journeys::kPassword), j.why());
        j.key(Qt::Key_Return);

        // The terms: continue only with both boxes ticked.
        QVERIFY2(j.waitShown(QStringLiteral("terms-page"), 20'000), j.why());
        // Checks the order: the deck must not show while the terms are still open.
        QVERIFY(!j.shown(QStringLiteral("spotlight-page")));
        QVERIFY(!j.find(QStringLiteral("terms-accept"))->isEnabled());
        j.shoot(QStringLiteral("terms"));
        QVERIFY2(j.press(QStringLiteral("terms-accept-terms")), j.why());
        // One box of two is ticked here, so a button that asked for either box instead of both
        // would fail at this line.
        QVERIFY(!j.find(QStringLiteral("terms-accept"))->isEnabled());
        QVERIFY2(j.press(QStringLiteral("terms-accept-privacy")), j.why());
        QVERIFY2(j.press(QStringLiteral("terms-accept")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("terms-page")), j.why());
        // Polled, because the page going away does not by itself prove that the session has
        // recorded the acceptance.
        QVERIFY(j.waitFor([&j] { return j.state().session().termsOk; }));

        // The first-run deck, by keyboard: three cards, the last one starts the tour.
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-card-globe")), j.why());
        j.wait(400);
        j.shoot(QStringLiteral("spotlight-1"));
        j.key(Qt::Key_Right);
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-card-logPrivacy")), j.why());
        // The button must be missing on the second card; otherwise waiting for it after the next
        // key would not prove that the third card was reached.
        QVERIFY(!j.shown(QStringLiteral("spotlight-start-tour")));
        j.wait(400);
        j.shoot(QStringLiteral("spotlight-2"));
        j.key(Qt::Key_Right);
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-start-tour")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-later")), j.why());
        // Compared through the copy table, so rewording the text does not break the check but
        // showing another key's text does.
        QCOMPARE(j.text(QStringLiteral("spotlight-start-tour")), t("spotlightStartTour"));
        j.wait(400);
        j.shoot(QStringLiteral("spotlight-3"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("spotlight-page")), j.why());

        // The tour over the globe: Enter moves on, the globe step rings the globe.
        QVERIFY2(j.waitShown(QStringLiteral("coach-tour-step-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("coach-tour-target-dive")), j.why());
        j.shoot(QStringLiteral("tour-dive"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("coach-tour-target-globe")), j.why());
        j.shoot(QStringLiteral("tour-globe"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("coach-tour-step-log")), j.why());
        j.key(Qt::Key_Return);
        // Three Returns in all: dive to globe, globe to log, and log to the closing button, which
        // is then pressed by its key.
        QVERIFY2(j.waitShown(QStringLiteral("coach-tour-done")), j.why());
        QVERIFY2(j.press(QStringLiteral("coach-tour-done")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("coach-tour")), j.why());

        const QString userId = j.state().session().userId.value_or(QString());
        // An empty id would turn the preference keys below into bare prefixes, and the checks
        // would look up the wrong entries.
        QVERIFY(!userId.isEmpty());
        // A missing preference reads as 0, so 1 proves that the mark was written.
        QCOMPARE(j.platform.preferences.value(QStringLiteral("spotlight_seen_build_") + userId).toInt(), 1);
        // The mark belongs to one account: a key without the user id would apply to every diver
        // who signs in on the same preferences.
        QVERIFY(!j.platform.preferences.contains(QStringLiteral("spotlight_seen_build")));
        QVERIFY(j.platform.preferences.value(QStringLiteral("coach_tour_done_") + userId).toBool());
        // A first run answers the wizard's questions itself.
        QVERIFY(!j.shown(QStringLiteral("intent-wizard")));
        QVERIFY(j.platform.preferences.value(QStringLiteral("intent_wizard_done_") + userId).toBool());

        // Once: the next sign-in goes straight to the globe.
        QVERIFY2(j.signOut(), j.why());
        QVERIFY2(j.retype(QStringLiteral("email-field"), email), j.why());
        QVERIFY2(j.retype(QStringLiteral("password-field"), journeys::kPassword), j.why());
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("app-shell"), 20'000), j.why());
        // The checks that follow are for absence, which would pass at once even if a page were
        // about to open, so the client gets half a second to show one.
        j.wait(500);
        QVERIFY(!j.shown(QStringLiteral("terms-page")));
        QVERIFY(!j.shown(QStringLiteral("spotlight-page")));
        QVERIFY(!j.shown(QStringLiteral("coach-tour")));

        // The wizard from the account sheet: a finished one sets the account's log level.
        const QString identity = j.shown(QStringLiteral("view-profile")) ? QStringLiteral("view-profile")
                                                                          : QStringLiteral("top-identity");
        QVERIFY2(j.press(identity), j.why());
        QVERIFY2(j.press(QStringLiteral("account-intent-wizard")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("intent-wizard")), j.why());
        QVERIFY2(j.press(QStringLiteral("intent-use-discover")), j.why());
        QVERIFY2(j.press(QStringLiteral("intent-continue")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("intent-level-advanced")), j.why());
        QVERIFY2(j.press(QStringLiteral("intent-level-advanced")), j.why());
        j.shoot(QStringLiteral("intent"));
        QVERIFY2(j.press(QStringLiteral("intent-continue")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("intent-next-globe")), j.why());
        QVERIFY2(j.press(QStringLiteral("intent-continue")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("intent-wizard")), j.why());
        // Asked again until it holds, since the wizard may close before the service has the new
        // level. The token comes from creating the account, so this relies on it outliving the
        // sign-out above.
        QVERIFY(j.waitFor([&] {
            return testing::await(j.api().getProfile(token)).defaultLogLevel == QStringLiteral("advanced");
        }));
        // Only "discover" was pressed, so "log" is expected to be in the selection already. The
        // comparison also fixes the order, "log" first.
        QCOMPARE(j.platform.preferences.value(QStringLiteral("intent_wizard_uses_") + userId).toStringList(),
                 (QStringList{QStringLiteral("log"), QStringLiteral("discover")}));

        // The welcome deck from the more sheet, by keyboard: six cards, the last one leads
        // to the globe, and no tour follows.
        if (j.isShown(QStringLiteral("account-sheet"))) {
            // The sheet may or may not still be open after the wizard; if it is, it has to be gone
            // before the more sheet is opened.
            j.key(Qt::Key_Escape);
            QVERIFY2(j.waitGone(QStringLiteral("account-sheet")), j.why());
        }
        QVERIFY2(j.openMore(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-spotlight")), j.why());
        QCOMPARE(j.find(QStringLiteral("more-spotlight"))->property("title").toString(), t("moreSpotlight"));
        QVERIFY2(j.press(QStringLiteral("more-spotlight")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-card-globe")), j.why());
        // Six dots match the globe card already shown plus the five cards the loop below steps
        // through.
        QCOMPARE(j.shownKeys(QStringLiteral("spotlight-dot-")).size(), 6);
        j.wait(400);
        j.shoot(QStringLiteral("welcome-1"));
        for (const char *card : {"log", "privacy", "horizon", "life", "carry"}) {
            j.key(Qt::Key_Right);
            // Waiting for each card before the next key pins down the order and shows that every
            // key moved the deck by one card.
            QVERIFY2(j.waitShown(QStringLiteral("spotlight-card-") + QLatin1String(card)), j.why());
        }
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-done")), j.why());
        QCOMPARE(j.text(QStringLiteral("spotlight-done")), t("spotlightToGlobe"));
        QVERIFY(j.isShown(QStringLiteral("spotlight-skip")));
        // The first-run deck ends with a "later" button; its absence here tells the two decks'
        // last cards apart.
        QVERIFY(!j.isShown(QStringLiteral("spotlight-later")));
        j.wait(400);
        j.shoot(QStringLiteral("welcome-6"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("spotlight-page")), j.why());
        // Gives a tour time to appear, so that its absence means something.
        j.wait(500);
        QVERIFY(!j.isShown(QStringLiteral("coach-tour")));
        QVERIFY(j.isShown(QStringLiteral("app-shell")));
        // Going through the deck again leaves the account's mark at 1.
        QCOMPARE(j.platform.preferences.value(QStringLiteral("spotlight_seen_build_") + userId).toInt(), 1);
    }
};

PELARVINDE_TEST(FirstRunJourney)
#include "tst_firstrun.moc"
