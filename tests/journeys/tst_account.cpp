// A diver looks after the account from the account sheet, by keyboard, against the local
// service: a new address confirmed with the mailed code, a changed password, two-factor
// sign-in on and off, the analytics choice, the caches, a forgotten password reset from
// the sheet, and at last the deletion of the account.
#include "../localservice/totp.h"
#include "journey.h"
#include "l10n/applocalizations.h"
#include "l10n/uicopy.h"
#include "api/httppelarvindeapi.h"
#include "root/pelarvindeappstate.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using journeys::Journey;
using l10n::t;

namespace {

// The way in depends on which identity control the shell is showing, so a test can call this in a
// wide or a narrow window. The shell must already be on screen. The last wait is for the sheet to
// come to rest, because controls pressed while it still slides could be missed.
bool openAccountSheet(Journey &j) {
    // The choice is made once, before any waiting: when view-profile is not on screen at this
    // moment, the steps below wait for top-identity alone and never look back.
    const QString identity = j.isShown(QStringLiteral("view-profile")) ? QStringLiteral("view-profile")
                                                                       : QStringLiteral("top-identity");
    return j.waitShown(identity) && j.press(identity) && j.waitShown(QStringLiteral("account-sheet")) &&
           j.waitSteady(QStringLiteral("account-sheet"));
}

// A new account of this address signed in, with its account sheet open.
bool atTheAccountSheet(Journey &j, const QString &email) {
    // The order matters and the chain stops at the first step that fails: the account needs a
    // running service, and the sign-in needs both the account and the window. createAccount leaves
    // the first run marked as done, so signIn can expect the shell.
    return j.startService() && !j.createAccount(email).isEmpty() && j.launch() && j.signIn(email) &&
           openAccountSheet(j);
}

// The sheet's own message, shown inside the sheet.
bool sheetSays(Journey &j, const QString &text) {
    // Polls, looking the bar up afresh each time, until its whole text equals the given one. The
    // lookup is limited to the account sheet, so a bar with the same key elsewhere in the window
    // does not count. Only the text is compared: a message still showing from an earlier step
    // satisfies it at once, so consecutive steps should expect different words.
    return j.waitFor([&] {
        QQuickItem *bar = j.findIn(QStringLiteral("account-sheet"), QStringLiteral("snack-bar-text"));
        return bar && bar->isVisible() && bar->property("text").toString() == text;
    });
}

// Waits until the sheet is really gone, so that a following openAccountSheet opens it anew and
// does not find the controls of the one that is closing.
bool closeSheet(Journey &j) {
    j.key(Qt::Key_Escape);
    return j.waitGone(QStringLiteral("account-sheet"));
}

// A new account of this address signed in, its two-factor sign-in then turned on elsewhere
// at `now`, its sheet open and a reset asked for there, the mailed code and a new password
// typed but not sent. The authenticator's secret, empty when a step failed.
QString resetTypedWithTwoFactorOn(Journey &j, const QString &email, qint64 now) {
    // An empty token stands for both failures, a service that did not start and an account that
    // was not made, so the next line needs one check for the two.
    const QString token = j.startService() ? j.createAccount(email) : QString();
    // The sign-in comes before the second factor is turned on, so that address and password are
    // enough to reach the shell.
    if (token.isEmpty() || !j.launch() || !j.signIn(email)) return {};
    // The second factor is set up through the journey's own client with the token from
    // createAccount, not through the window. The secret returned here is what every later code is
    // computed from.
    const MfaSetup setup = testing::await(j.api().setupMfa(token));
    (void)testing::await(j.api().confirmMfa(token, testing::totpCode(setup.secret, now)));
    const QString newPassword = QStringLiteral("anchor-line-2026!");
    // Each operand runs only when the one before it succeeded. That is why the mailed code can be
    // read in the middle of the chain: mailCode is not called until the sheet has said that the
    // code was sent.
    const bool typed =
        openAccountSheet(j) && j.press(QStringLiteral("account-password-forgot")) && sheetSays(j, t("resetCodeSent")) &&
        j.type(QStringLiteral("account-password-reset-code"), j.service.mailCode(email, QStringLiteral("reset"))) &&
        j.type(QStringLiteral("account-password-new"), newPassword) &&
        j.type(QStringLiteral("account-password-confirm"), newPassword);
    // The form is left filled in, with the focus in the repeated password, so a caller may send it
    // with Enter or with the save button. The secret is handed back because the caller needs it
    // for the next code.
    return typed ? setup.secret : QString();
}

} // namespace

// Each slot is a test with a Journey of its own, hence its own service, data and window, so the
// slots do not depend on one another's accounts or order. The check macros leave only the function
// they stand in, which is why the helpers above return a result and the slots do the checking.
class AccountJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One account goes through three changes that build on each other: the new password is needed
    // to turn the second factor off, and the new address and password together are what signs in
    // at the end.
    void addressPasswordAndTwoFactor() {
        Journey j;
        const QString email = QStringLiteral("keeper@example.org");
        QVERIFY2(atTheAccountSheet(j, email), j.why());
        QCOMPARE(j.text(QStringLiteral("account-email-header")), email);
        // createAccount confirms the address it registers, so nothing should ask for that here.
        QVERIFY(!j.isShown(QStringLiteral("more-verify")));

        // A new address awaits the code mailed to it; the code makes it the account's.
        const QString moved = QStringLiteral("moved@example.org");
        QVERIFY2(j.type(QStringLiteral("account-email-new"), moved), j.why());
        QVERIFY2(j.type(QStringLiteral("account-email-password"), journeys::kPassword), j.why());
        QVERIFY2(j.press(QStringLiteral("account-email-save")), j.why());
        QVERIFY2(sheetSays(j, t("snackCodeSentTo", {{QStringLiteral("email"), moved}})), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("account-email-confirm-token")), j.why());
        QVERIFY(j.text(QStringLiteral("account-email-new")).isEmpty());
        QVERIFY(j.shownText(QStringLiteral("account-sheet"))
                    .contains(t("accountEmailPending", {{QStringLiteral("email"), moved}})));
        j.shoot(QStringLiteral("account-email-pending"));
        const QString code = j.service.mailCode(moved, QStringLiteral("verify"));
        // The wrong code typed next has to differ from the real one whatever was mailed: it is
        // 000000, unless that is the mailed code, in which case it is 111111.
        QVERIFY(!code.isEmpty());
        // A wrong code is refused, though the address in use is confirmed: the new one waits on.
        QVERIFY2(j.type(QStringLiteral("account-email-confirm-token"), code == "000000" ? "111111" : "000000"),
                 j.why());
        QVERIFY2(j.press(QStringLiteral("account-email-confirm")), j.why());
        QVERIFY2(sheetSays(j, t("errConfirmFailed")), j.why());
        // A refusal must change nothing: the code field stays for another try, and both the header
        // and the session still hold the old address.
        QVERIFY(j.isShown(QStringLiteral("account-email-confirm-token")));
        QCOMPARE(j.text(QStringLiteral("account-email-header")), email);
        QCOMPARE(j.state().session().email.value_or(QString()), email);
        // type adds to what a field already holds, so the refused code is cleared before the real
        // one goes in.
        QVERIFY2(j.retype(QStringLiteral("account-email-confirm-token"), QString()), j.why());
        // The code is typed in two groups, as a person may copy it: 123456 becomes "123 456". The
        // confirmation below succeeds only if the space is tolerated.
        QVERIFY2(j.type(QStringLiteral("account-email-confirm-token"), code.left(3) + " " + code.mid(3)), j.why());
        QVERIFY2(j.press(QStringLiteral("account-email-confirm")), j.why());
        QVERIFY2(sheetSays(j, t("snackEmailConfirmed")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("account-email-confirm-token")), j.why());
        QCOMPARE(j.text(QStringLiteral("account-email-header")), moved);
        QCOMPARE(j.state().session().email.value_or(QString()), moved);

        // A new password, repeated wrongly first.
        const QString newPassword = QStringLiteral("kelp-forest-2025!");
        QVERIFY2(j.type(QStringLiteral("account-password-current"), journeys::kPassword), j.why());
        QVERIFY2(j.type(QStringLiteral("account-password-new"), newPassword), j.why());
        // The repeat differs from the password by one trailing space, so the mismatch is noticed
        // only if the two are compared without trimming.
        QVERIFY2(j.type(QStringLiteral("account-password-confirm"), newPassword + " "), j.why());
        j.key(Qt::Key_Return);
        QVERIFY2(sheetSays(j, t("snackPasswordsMismatch")), j.why());
        // Only the repeat is typed again. The current and the new password must have survived the
        // refused attempt, or the save below could not succeed.
        QVERIFY2(j.retype(QStringLiteral("account-password-confirm"), newPassword), j.why());
        QVERIFY2(j.press(QStringLiteral("account-password-save")), j.why());
        QVERIFY2(sheetSays(j, t("snackPasswordChanged")), j.why());
        QVERIFY(j.text(QStringLiteral("account-password-new")).isEmpty());

        // Two-factor sign-in: the QR setup, the first code, the recovery codes once.
        QVERIFY2(j.press(QStringLiteral("account-mfa")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("account-mfa-qr")), j.why());
        // Pressing the switch only starts the setup. It must read as off until a first code has
        // been confirmed, and is checked again as on after that.
        QVERIFY(!j.find(QStringLiteral("account-mfa"))->property("checked").toBool());
        QVERIFY2(j.waitShown(QStringLiteral("mfa-secret-manual")), j.why());
        QVERIFY2(j.press(QStringLiteral("mfa-secret-manual")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("mfa-secret-value")), j.why());
        // The secret is shown in groups for reading, while totpCode is given it without the
        // spaces.
        const QString secret = j.text(QStringLiteral("mfa-secret-value")).remove(QLatin1Char(' '));
        QVERIFY(!secret.isEmpty());
        // The time is taken once and kept, since the code that turns the second factor off is
        // computed from the same instant.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY2(j.type(QStringLiteral("account-mfa-code"), testing::totpCode(secret, now)), j.why());
        QVERIFY2(j.press(QStringLiteral("account-mfa-confirm")), j.why());
        QVERIFY2(sheetSays(j, t("snackMfaOn")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("account-mfa-recovery")), j.why());
        QVERIFY(j.text(QStringLiteral("account-mfa-recovery")).startsWith(t("recoveryCodesOnce") + "\n"));
        QVERIFY(j.find(QStringLiteral("account-mfa"))->property("checked").toBool());
        QVERIFY(!j.isShown(QStringLiteral("account-mfa-qr")));
        QVERIFY(j.state().session().mfaEnabled);
        j.shoot(QStringLiteral("account-mfa-on"));

        // Reopened, the sheet shows it on without the codes; turning it off asks for both.
        QVERIFY2(closeSheet(j), j.why());
        QVERIFY2(openAccountSheet(j), j.why());
        QVERIFY(j.find(QStringLiteral("account-mfa"))->property("checked").toBool());
        QVERIFY(!j.isShown(QStringLiteral("account-mfa-recovery")));
        // Pressed with neither code nor password typed, the switch must refuse and stay on, not
        // flip and wait for them.
        QVERIFY2(j.press(QStringLiteral("account-mfa")), j.why());
        QVERIFY2(sheetSays(j, t("snackMfaOffNeed")), j.why());
        QVERIFY(j.find(QStringLiteral("account-mfa"))->property("checked").toBool());
        // Codes change every 30 seconds, so adding 30 always lands in the next step: seconds 1000
        // and 1030 fall in steps 33 and 34. This gives a code of another step than the one spent
        // on the setup, without waiting, and relies on the service accepting a code slightly ahead
        // of its clock.
        QVERIFY2(j.type(QStringLiteral("account-mfa-off-code"), testing::totpCode(secret, now + 30)), j.why());
        QVERIFY2(j.type(QStringLiteral("account-mfa-off-password"), newPassword), j.why());
        QVERIFY2(j.press(QStringLiteral("account-mfa")), j.why());
        QVERIFY2(sheetSays(j, t("snackMfaOff")), j.why());
        QVERIFY(!j.find(QStringLiteral("account-mfa"))->property("checked").toBool());
        QVERIFY(!j.state().session().mfaEnabled);
        QVERIFY2(closeSheet(j), j.why());

        // The new address and password sign in, without a code.
        QVERIFY2(j.signOut(), j.why());
        QVERIFY2(j.signIn(moved, newPassword), j.why());
    }

    // The account's token is kept here, unlike in the other tests of the sheet, so that the
    // journey's own client can ask the service what it really stored, apart from what the window
    // shows.
    void settingsOfTheSheet() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("settings@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(openAccountSheet(j), j.why());

        // The help opens in the browser through an address made for this account, once.
        QVERIFY2(j.press(QStringLiteral("account-help")), j.why());
        // The platform's opener is an in-memory one that records addresses, so the test reads the
        // last one recorded and fetches it itself, where a browser would.
        QVERIFY2(j.waitFor([&] { return !j.platform.urlOpener.opened.isEmpty(); }), j.why());
        const QUrl help = j.platform.urlOpener.opened.last();
        QVERIFY2(help.toString().startsWith(j.service.baseUrl() + QStringLiteral("/help?")), qPrintable(help.toString()));
        QVERIFY(help.toString().contains(QStringLiteral("lang=en")));
        QCOMPARE(testing::rawRequest("GET", help).status, 200);

        // The storage the service counts, the caches cleared.
        QVERIFY2(j.waitShown(QStringLiteral("account-storage-usage")), j.why());
        QVERIFY(!j.text(QStringLiteral("account-storage-usage")).isEmpty());
        QVERIFY2(j.press(QStringLiteral("account-clear-cache")), j.why());
        QVERIFY2(sheetSays(j, t("clearCacheDone")), j.why());
        QVERIFY(j.isShown(QStringLiteral("account-push-status")));

        // The analytics choice is the service's, kept for the next opening.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("account-product-analytics"))->isEnabled(); }),
                 j.why());
        // Read only after the switch has become enabled, as its state before that need not be the
        // service's choice. The test assumes no starting value: it only requires that the press
        // turns it to the opposite.
        const bool before = j.find(QStringLiteral("account-product-analytics"))->property("checked").toBool();
        QVERIFY2(j.press(QStringLiteral("account-product-analytics")), j.why());
        // Both conditions are needed. The new state counts only once the switch is enabled again,
        // since a change that fails ends with the old state, as the test without the service
        // shows.
        QVERIFY2(j.waitFor([&] {
                     QQuickItem *sw = j.find(QStringLiteral("account-product-analytics"));
                     return sw->isEnabled() && sw->property("checked").toBool() != before;
                 }),
                 j.why());
        // Not to be asked to send a dive after saving it: kept on this computer.
        QVERIFY(j.find(QStringLiteral("account-ask-send-dive"))->property("checked").toBool());
        QVERIFY2(j.press(QStringLiteral("account-ask-send-dive")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.find(QStringLiteral("account-ask-send-dive"))->property("checked").toBool(); }),
                 j.why());
        j.shoot(QStringLiteral("account-settings"));
        QVERIFY2(closeSheet(j), j.why());
        QVERIFY2(openAccountSheet(j), j.why());
        // This choice is kept on the computer, so it must be right as soon as the sheet is open.
        // The analytics choice below comes from the service and has to be waited for.
        QVERIFY(!j.find(QStringLiteral("account-ask-send-dive"))->property("checked").toBool());
        QVERIFY2(j.waitFor([&] {
                     QQuickItem *sw = j.find(QStringLiteral("account-product-analytics"));
                     return sw->isEnabled() && sw->property("checked").toBool() != before;
                 }),
                 j.why());

        // The name and a public profile, asked about first, saved to the profile.
        QVERIFY2(j.retype(QStringLiteral("account-first-name"), QStringLiteral("Ines")), j.why());
        QVERIFY2(j.press(QStringLiteral("account-profile-public")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("profile-public-confirm")), j.why());
        // Escape must dismiss the question alone and count as a no: the switch stays off, and the
        // sheet stays open for the steps that follow.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("profile-public-confirm")), j.why());
        QVERIFY(!j.find(QStringLiteral("account-profile-public"))->property("checked").toBool());
        QVERIFY2(j.press(QStringLiteral("account-profile-public")), j.why());
        QVERIFY2(j.press(QStringLiteral("profile-public-yes")), j.why());
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("account-profile-public"))->property("checked").toBool(); }),
                 j.why());
        QVERIFY2(j.press(QStringLiteral("account-profile-save")), j.why());
        QVERIFY2(sheetSays(j, t("snackProfileSaved")), j.why());
        // The saved name is checked in the window's session and then in the profile the service
        // returns, so neither a stale window nor a change that was never sent can pass.
        QCOMPARE(j.state().session().firstName.value_or(QString()), QStringLiteral("Ines"));
        const ProfileMe saved = testing::await(j.api().getProfile(token));
        QCOMPARE(saved.firstName.value_or(QString()), QStringLiteral("Ines"));
        QVERIFY(saved.profilePublic);

        // A photo picked becomes the profile's; removed after a question, it is gone again.
        QTemporaryDir dir;
        // The picture is written and closed before it is picked, so that its bytes are all on disk
        // when the application reads it. The folder lives until the end of the test and removes
        // the file with it.
        QFile photo(dir.filePath(QStringLiteral("me.png")));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(testing::pngBytes(64, 64, Qt::darkCyan));
        photo.close();
        QVERIFY(!j.isShown(QStringLiteral("account-avatar-remove")));
        // The answer of the file dialog is queued before the press, because the in-memory dialog
        // has nobody to ask when the application opens it.
        j.platform.fileDialogs.nextOpen << QStringList{photo.fileName()};
        QVERIFY2(j.press(QStringLiteral("account-avatar-pick")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("account-avatar-remove"), 20'000), j.why());
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("account-avatar-pick"))->isEnabled(); }), j.why());
        QVERIFY(testing::await(j.api().getProfile(token)).avatarMediaId);
        QVERIFY(j.state().session().avatarMediaId);
        QVERIFY2(j.press(QStringLiteral("account-avatar-remove")), j.why());
        QVERIFY2(j.press(QStringLiteral("account-avatar-remove-yes")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("account-avatar-remove")), j.why());
        QVERIFY(!testing::await(j.api().getProfile(token)).avatarMediaId);

        // The language of the window is also the profile's, for the service's notices.
        // Chosen with Enter on the focused chip.
        QVERIFY2(j.waitShown(QStringLiteral("language-de")), j.why());
        // press would use the space bar, so the focus is set by hand to try Enter. The wait before
        // it is what makes it sound to use the result of find without a null check.
        j.find(QStringLiteral("language-de"))->forceActiveFocus(Qt::TabFocusReason);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitFor([&] { return testing::await(j.api().getProfile(token)).locale == QLatin1String("de"); }),
                 j.why());
        QVERIFY(j.shownText(QStringLiteral("account-sheet")).contains(QStringLiteral("Konto")));
        // The way back uses press, so the chips are tried with the space bar as well as with
        // Enter.
        QVERIFY2(j.press(QStringLiteral("language-en")), j.why());
        QVERIFY2(j.waitFor([&] { return testing::await(j.api().getProfile(token)).locale == QLatin1String("en"); }),
                 j.why());
        QVERIFY2(closeSheet(j), j.why());
    }

    // Without the service the sheet's acts fail in words, and what was typed stays.
    void withoutTheServiceTheSheetSaysSo() {
        Journey j;
        const QString email = QStringLiteral("offline@example.org");
        QVERIFY2(atTheAccountSheet(j, email), j.why());
        // The analytics choice must have arrived before the service stops, or the switch could not
        // be pressed later and its state would say nothing about the stored choice.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("account-product-analytics"))->isEnabled(); }),
                 j.why());
        j.stopService();

        QVERIFY2(j.retype(QStringLiteral("account-first-name"), QStringLiteral("Noor")), j.why());
        QVERIFY2(j.press(QStringLiteral("account-profile-save")), j.why());
        // The button becoming enabled again marks the end of the failed save; only then is the bar
        // read.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("account-profile-save"))->isEnabled(); }), j.why());
        QQuickItem *bar = j.findIn(QStringLiteral("account-sheet"), QStringLiteral("snack-bar-text"));
        QVERIFY(bar && bar->isVisible());
        // The wording is not fixed here, only that there is some and that it is not the success
        // message. It is kept because the failed two-factor setup at the end must say the same.
        const QString said = bar->property("text").toString();
        QVERIFY(!said.isEmpty());
        QVERIFY(said != t("snackProfileSaved"));
        QCOMPARE(j.text(QStringLiteral("account-first-name")), QStringLiteral("Noor"));

        const bool before = j.find(QStringLiteral("account-product-analytics"))->property("checked").toBool();
        QVERIFY2(j.press(QStringLiteral("account-product-analytics")), j.why());
        // This failure has its own words. They also replace the first message, so the last check
        // of this test cannot be met by what the failed save left on the bar.
        QVERIFY2(sheetSays(j, t("productAnalyticsFailed")), j.why());
        QCOMPARE(j.find(QStringLiteral("account-product-analytics"))->property("checked").toBool(), before);

        QVERIFY2(j.press(QStringLiteral("account-mfa")), j.why());
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("account-mfa"))->isEnabled(); }), j.why());
        QVERIFY(!j.isShown(QStringLiteral("account-mfa-qr")));
        QVERIFY(!j.find(QStringLiteral("account-mfa"))->property("checked").toBool());
        QVERIFY2(sheetSays(j, said), j.why());
        j.shoot(QStringLiteral("account-offline"));
    }

    void forgottenPasswordResetFromTheSheet() {
        Journey j;
        const QString email = QStringLiteral("forgetful@example.org");
        QVERIFY2(atTheAccountSheet(j, email), j.why());

        QVERIFY2(j.press(QStringLiteral("account-password-forgot")), j.why());
        QVERIFY2(sheetSays(j, t("resetCodeSent")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("account-password-reset-code")), j.why());
        // The form changes its role while keeping its keys: the mailed code takes the place of the
        // current password, and the button that saved a new password now sends the reset.
        QVERIFY(!j.isShown(QStringLiteral("account-password-current")));
        QCOMPARE(j.text(QStringLiteral("account-password-forgot")), t("accountResendCode"));
        QCOMPARE(j.text(QStringLiteral("account-password-save")), t("loginResetSubmit"));
        const QString code = j.service.mailCode(email, QStringLiteral("reset"));
        QVERIFY(!code.isEmpty());
        const QString newPassword = QStringLiteral("anchor-line-2026!");
        QVERIFY2(j.type(QStringLiteral("account-password-reset-code"), code), j.why());
        QVERIFY2(j.type(QStringLiteral("account-password-new"), newPassword), j.why());
        QVERIFY2(j.type(QStringLiteral("account-password-confirm"), newPassword), j.why());
        QVERIFY2(j.press(QStringLiteral("account-password-save")), j.why());
        // Signed in again with the new password: the sheet closes and the shell stays.
        QVERIFY2(j.waitGone(QStringLiteral("account-sheet"), 20'000), j.why());
        QVERIFY(j.isShown(QStringLiteral("app-shell")));
        // Opening the logbook shows that the window is still usable after the reset, not merely
        // that the shell is visible.
        QVERIFY2(j.openLogbook(), j.why());

        QVERIFY2(j.signOut(), j.why());
        QVERIFY2(j.signIn(email, newPassword), j.why());
    }

    // The reset goes through but the sign-in after it is refused: the sheet closes, the
    // diver is signed out and told, on the login page, that the password was reset.
    void resetWhoseSignInIsRefused() {
        Journey j;
        const QString email = QStringLiteral("locked@example.org");
        QVERIFY2(atTheAccountSheet(j, email), j.why());
        QVERIFY2(j.press(QStringLiteral("account-password-forgot")), j.why());
        QVERIFY2(sheetSays(j, t("resetCodeSent")), j.why());
        // Someone guesses at the address meanwhile, until the service stops taking sign-ins.
        for (int i = 0; i < 12; ++i) {
            // A refused sign-in arrives as an exception from await, so each one is swallowed to
            // let the loop go on. The guesses come after the reset code was mailed and before the
            // form is sent, so that the reset itself can still succeed while the sign-in following
            // it is refused.
            try {
                (void)testing::await(j.api().login(email, QStringLiteral("a-wrong-guess-%1").arg(i)));
            } catch (const std::exception &) {
            }
        }
        const QString newPassword = QStringLiteral("anchor-line-2026!");
        QVERIFY2(j.type(QStringLiteral("account-password-reset-code"), j.service.mailCode(email, QStringLiteral("reset"))),
                 j.why());
        QVERIFY2(j.type(QStringLiteral("account-password-new"), newPassword), j.why());
        QVERIFY2(j.type(QStringLiteral("account-password-confirm"), newPassword), j.why());
        QVERIFY2(j.press(QStringLiteral("account-password-save")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("login-page"), 20'000), j.why());
        QVERIFY(!j.isShown(QStringLiteral("account-sheet")));
        // The sheet is closed by now, so the message is looked for anywhere on screen and not
        // through sheetSays, which searches inside the sheet only.
        QVERIFY2(j.waitFor([&] {
                     QQuickItem *bar = j.shown(QStringLiteral("snack-bar-text"));
                     return bar && bar->property("text").toString() == t("snackPasswordReset");
                 }),
                 qPrintable(QStringLiteral("shown: ") + j.text(QStringLiteral("snack-bar-text"))));
        j.shoot(QStringLiteral("account-reset-signed-out"));
    }

    // With two-factor sign-in on, the sign-in after the reset asks for the code in the sheet.
    void resetThatAsksForTheSecondFactor() {
        Journey j;
        // Taken once and shared with the helper, so that the code typed later, for now + 30,
        // belongs to another step than the one that confirmed the setup.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString secret = resetTypedWithTwoFactorOn(j, QStringLiteral("guarded@example.org"), now);
        QVERIFY2(!secret.isEmpty(), j.why());
        j.key(Qt::Key_Return);
        QVERIFY2(sheetSays(j, t("mfaEnterCode")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("account-password-reset-mfa")), j.why());
        QCOMPARE(j.text(QStringLiteral("account-password-save")), AppLocalizations::load(QStringLiteral("en")).login());
        j.shoot(QStringLiteral("account-reset-mfa"));
        // The shell asks the service for its notices meanwhile, with the session the reset
        // ended: nothing comes between the diver and the code.
        j.passTime(30'000);
        // That something does not appear cannot be waited for, so the window runs for a fixed
        // moment, giving the shell's requests time to be answered before the check.
        j.wait(1'500);
        QVERIFY(!j.isShown(QStringLiteral("session-expired-login")));
        QVERIFY2(j.isShown(QStringLiteral("account-password-reset-mfa")), j.why());
        QVERIFY2(j.type(QStringLiteral("account-password-reset-mfa"), testing::totpCode(secret, now + 30)),
                 j.why());
        QVERIFY2(j.press(QStringLiteral("account-password-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("account-sheet"), 20'000), j.why());
        QVERIFY(j.isShown(QStringLiteral("app-shell")));
        QVERIFY(j.state().session().mfaEnabled);
        // The same pause once more, now with the session of the completed sign-in: the clock moves
        // on and still no notice of an ended session may appear.
        j.passTime(30'000);
        j.wait(1'000);
        QVERIFY(!j.isShown(QStringLiteral("session-expired-login")));
        QVERIFY2(j.openLogbook(), j.why());
    }

    // A reset left at its second factor: once the sheet is closed, the ended session is told.
    void resetLeftAtTheSecondFactor() {
        Journey j;
        QVERIFY2(!resetTypedWithTwoFactorOn(j, QStringLiteral("hesitant@example.org"), QDateTime::currentSecsSinceEpoch())
                      .isEmpty(),
                 j.why());
        QVERIFY2(j.press(QStringLiteral("account-password-save")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("account-password-reset-mfa")), j.why());
        j.passTime(30'000);
        j.wait(1'500);
        // While the sheet is open the notice is held back; closing it below must bring the notice
        // out, and its button leads to the login page.
        QVERIFY(!j.isShown(QStringLiteral("session-expired-login")));
        QVERIFY2(closeSheet(j), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("session-expired-login")), j.why());
        QVERIFY2(j.press(QStringLiteral("session-expired-login")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("login-page")), j.why());
    }

    void deletingTheAccount() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("leaving@example.org");
        QVERIFY2(!j.createAccount(email).isEmpty(), j.why());
        // In a narrow window, where the sheet takes the whole width.
        QVERIFY2(j.launch(QSize(600, 820)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(openAccountSheet(j), j.why());

        // Three attempts follow, each changing as little as possible: the right password with the
        // wrong word, the right word with a wrong password, and then both right.
        QVERIFY2(j.type(QStringLiteral("account-delete-password"), journeys::kPassword), j.why());
        QVERIFY2(j.type(QStringLiteral("account-delete-confirm"), QStringLiteral("remove")), j.why());
        QVERIFY2(j.press(QStringLiteral("account-delete")), j.why());
        QVERIFY2(sheetSays(j, t("snackTypeDelete")), j.why());
        QVERIFY2(j.retype(QStringLiteral("account-delete-password"), QStringLiteral("wrong-password-1")), j.why());
        // The spaces around the word are deliberate. The refusal that follows is about the
        // password, which shows that the word was accepted in spite of them.
        QVERIFY2(j.retype(QStringLiteral("account-delete-confirm"), QStringLiteral(" delete ")), j.why());
        QVERIFY2(j.press(QStringLiteral("account-delete")), j.why());
        QVERIFY2(sheetSays(j, t("errCurrentPassword")), j.why());
        QVERIFY(j.isShown(QStringLiteral("account-sheet")));
        j.shoot(QStringLiteral("account-delete-refused"));
        // Only the password is typed again, so the confirming word must have stayed in its field
        // after the refusal.
        QVERIFY2(j.retype(QStringLiteral("account-delete-password"), journeys::kPassword), j.why());
        QVERIFY2(j.press(QStringLiteral("account-delete")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("login-page"), 20'000), j.why());
        QVERIFY(!j.isShown(QStringLiteral("account-sheet")));

        // The account is gone: its address and password no longer sign in.
        QVERIFY2(j.type(QStringLiteral("email-field"), email), j.why());
        // signIn is not used here because it waits for the shell, while this attempt has to end in
        // an error on the login page.
        QVERIFY2(j.type(QStringLiteral("password-field"), journeys::kPassword), j.why());
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("login-error")), j.why());
        QVERIFY(!j.isShown(QStringLiteral("app-shell")));
    }
};

// The class is defined in a source file and carries Q_OBJECT, so its generated moc code has to be
// included at the end of this same file.
PELARVINDE_TEST(AccountJourney)
#include "tst_account.moc"
