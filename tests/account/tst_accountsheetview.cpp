/*
 * Loads the account sheet's QML component on top of a state object fed by canned HTTP answers, and
 * checks what a user sees, presses and hears there. A typical test sets routes, session values and
 * hooks on an AccountFixture, calls open() to get the state, loads the sheet with it, lets the
 * harness settle and then finds items by their key. Input goes in as clicks, typing and key
 * presses; results are read from item properties, grabbed pixels, and the requests and callbacks
 * the fixture recorded. Routes that answer the requests sent on opening have to be set before
 * open().
 */
#include "accountfixture.h"
#include "media/qrbrightness.h"
#include "qmlharness.h"
#include "testpictures.h"
#include "testregistry.h"
#include "theme/themecontroller.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWindow>

using namespace testing;
using l10n::t;

namespace {

// The state goes in as a pointer inside a QVariant, so the sheet works on the caller's object and
// the variant does not own it. The state has to outlive the harness: tests declare the fixture
// first, and since locals are destroyed in reverse order the harness goes before it. A null result
// means the load failed, which harness.error() explains.
QQuickItem *loadAccountSheet(QmlHarness &harness, AccountSheetState &state) {
    return harness.load(QStringLiteral("AccountSheet"),
                        {{QStringLiteral("state"), QVariant::fromValue(&state)}});
}

// The names of the headings the accessibility interface exposes at and under the object.
void collectHeadings(QAccessibleInterface *face, QStringList &headings) {
    // A query for an object without an accessible interface gives null, and so may child(). The
    // guard ends that branch and lets callers pass the result of the query straight in.
    if (!face) return;
    // The name is added before the children are visited, so the list follows the tree from parent
    // to child. Equal names are kept, as the caller only asks whether a title is in the list.
    if (face->role() == QAccessible::Heading) headings << face->text(QAccessible::Name);
    for (int i = 0; i < face->childCount(); ++i)
        collectHeadings(face->child(i), headings);
}

} // namespace

// Each slot builds its own harness, so items, focus and scroll position do not carry over to the
// next test. What does carry over is state of the whole process: whether accessibility is active,
// and the count of holders of the QR brightness. Tests that touch either one have to leave it as
// they found it.
class AccountSheetViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The two lists ask different questions. The first uses find(), so an entry need only be in
    // the item tree, even scrolled out of sight. The second uses isShown(), because an item can be
    // in the tree and hidden, as the milestones section is for this account.
    void sectionsShowWhatTheAccountHas() {
        AccountFixture f;
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY2(loadAccountSheet(harness, s), qPrintable(harness.error()));
        harness.settle();
        // The key serves as the failure text too, so that a failing pass of the loop names the
        // control it stopped at.
        for (const char *key :
             {"account-close", "account-first-name", "account-last-name", "account-profile-save",
              "more-sign-out", "account-storage", "account-email-new", "account-email-password",
              "account-mfa", "account-link-google", "account-add-passkey", "account-password-current",
              "account-delete-password", "account-delete-confirm", "account-delete",
              "account-product-analytics", "account-push-status"})
            QVERIFY2(harness.find(QString::fromLatin1(key)), key);
        for (const char *key :
             {"more-verify", "account-link-microsoft", "account-milestones", "account-mfa-qr",
              "account-email-confirm", "account-delete-no-password", "account-mfa-off-code",
              "account-avatar-remove", "account-password-reset-code"})
            QVERIFY2(!harness.isShown(QString::fromLatin1(key)), key);
        QCOMPARE(harness.text("account-first-name"), QStringLiteral("Ana"));
        QVERIFY(checkAccessibleNames(harness.find(QStringLiteral("account-sheet"))));
    }

    // A screen reader that starts beside the sheet still hears each password field's label,
    // and hears it as a password field.
    void passwordFieldsKeepTheirNamesOnceAScreenReaderStarts() {
        AccountFixture f;
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY2(loadAccountSheet(harness, s), qPrintable(harness.error()));
        harness.settle();
        // Accessibility is switched on after the sheet is built and settled, since the case at
        // hand is fields that were created while it was off. Switching it on before the load would
        // test another path.
        QAccessible::setActive(true);
        // An empty label means that no fixed wording is expected: the last field must still have a
        // name, and that name must equal its own label property, but it is not compared with a
        // translation.
        const QList<std::pair<const char *, QString>> fields{
            {"account-email-password", t("accountCurrentPassword")},
            {"account-password-current", t("accountCurrentPassword")},
            {"account-password-new", t("accountNewPassword")},
            {"account-password-confirm", t("confirmNewPassword")},
            {"account-delete-password", QString()}};
        for (const auto &[key, label] : fields) {
            QQuickItem *field = harness.find(QString::fromLatin1(key));
            QVERIFY2(field, key);
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
            QVERIFY2(face && face->state().passwordEdit, key);
            const QString name = face->text(QAccessible::Name);
            // Comparing with the label property ties what is read aloud to what the field shows.
            // The comparison after it ties both to the expected translation, which catches two
            // fields that got each other's labels.
            QVERIFY2(!name.isEmpty() && name == field->property("label").toString(), key);
            if (!label.isEmpty()) QCOMPARE(name, label);
        }
        // The flag belongs to the process and not to this harness, so it is put back for the tests
        // that follow.
        QAccessible::setActive(false);
    }

    // Each section's title is a heading, so that a screen reader's heading keys go from
    // section to section.
    void sectionTitlesAreHeadings() {
        AccountFixture f;
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY2(loadAccountSheet(harness, s), qPrintable(harness.error()));
        harness.settle();
        QAccessible::setActive(true);
        QStringList headings;
        // The walk starts at the window, as a screen reader's would, and copies the names out as
        // strings. That allows accessibility to be switched off again before the checks, so a
        // missing title does not leave it on for later tests.
        collectHeadings(QAccessible::queryAccessibleInterface(harness.window()), headings);
        QAccessible::setActive(false);
        for (const QString &title : {t("accountNamePhoto"), t("intentPrefs")})
            QVERIFY2(headings.contains(title), qPrintable(title + QStringLiteral(" not in ") + headings.join(u'|')));
    }

    // The buttons that name an act show its drawn icon beside the label.
    void theButtonsShowTheirIcons() {
        AccountFixture f;
        // The mailed deletion code is for accounts without a password, so this answer is what
        // brings account-delete-send-code on show. With a password the button would be missing
        // from the sheet and the loop below would fail on it.
        f.fake.route("GET", "/me/auth-methods", FakeReply::json(200, R"({"password":false})"));
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        const QList<QPair<QString, QString>> marks = {
            {"account-avatar-pick", "camera"}, {"more-sign-out", "logout"},
            {"account-delete-send-code", "mailUnread"}, {"account-delete", "delete"},
            {"account-clear-cache", "cleaning"}};
        for (const auto &[key, icon] : marks) {
            QQuickItem *button = harness.find(key);
            QVERIFY2(button && harness.isShown(key), qPrintable(key));
            // A breadth-first search through the button's visual children. The queue starts with
            // the direct children and takes in the children of each item it drops, until an icon
            // matches or nothing is left.
            QList<QQuickItem *> pending = button->childItems();
            bool drawn = false;
            while (!pending.isEmpty() && !drawn) {
                QQuickItem *item = pending.takeFirst();
                // The name alone is not enough: an icon asked for by a name the set lacks would
                // still carry that name. So the item must also report the name as known, be
                // visible together with its parents, and have a width above zero.
                drawn = item->property("name").toString() == icon && item->property("known").toBool() &&
                        item->isVisible() && item->width() > 0;
                pending << item->childItems();
            }
            QVERIFY2(drawn, qPrintable(key));
        }
    }

    // A service that offers no way to link leaves no empty row of buttons behind.
    void theMethodsSectionEndsWithWhatItShows() {
        AccountFixture f;
        // The answer comes after the sheet showed the buttons it offers until then.
        FakeReply offer = FakeReply::json(200, R"({"google":false,"microsoft":false,"passkeys":false})");
        offer.delayMs = 600;
        f.fake.route("GET", "/auth/challenge", offer);
        // The false keeps open() from waiting for the answers, so the sheet is loaded while the
        // challenge is still 600 ms away. The google button must show at that point, and be gone
        // once loading() turns false.
        auto &s = f.open({}, false);
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        QVERIFY(harness.isShown(QStringLiteral("account-link-google")));
        QVERIFY(harness.waitFor([&] { return !s.loading(); }));
        harness.settle();
        QVERIFY(!harness.isShown(QStringLiteral("account-link-google")));
        QQuickItem *summary = harness.find(QStringLiteral("account-methods-summary"));
        QVERIFY(summary && summary->isVisible());
        QQuickItem *frame = summary;
        // Climbs to the nearest ancestor that is a Rectangle, which is the frame around the
        // section. The class is matched by name because Qt has no public C++ header for it;
        // without such an ancestor the loop ends at null and the check below fails.
        while (frame && !frame->inherits("QQuickRectangle"))
            frame = frame->parentItem();
        QVERIFY(frame);
        // The summary's lower edge is mapped into the frame, so this is the gap between the two
        // lower edges. A frame 120 high whose summary ends at 108 leaves 12 and passes; an empty
        // row 40 high below the summary would push the gap well over 16.
        const qreal below = frame->height() - summary->mapToItem(frame, QPointF(0, summary->height())).y();
        QVERIFY2(below <= 16, qPrintable(QString::number(below)));
    }

    // While an account operation runs, its controls wait; the sheet's other acts do not.
    void aRunningOperationDisablesOnlyTheAccountsActs() {
        AccountFixture f;
        // The celebrations flag and the two callbacks bring the milestones and intent wizard
        // controls into play, so that the test can show they stay usable while the account's own
        // acts wait.
        f.session.celebrations = true;
        // The save gets no answer, so busy() stays true for the rest of the test. With an ordinary
        // answer the operation could end while the controls are still being checked.
        f.fake.route("PATCH", "/me/profile", FakeReply::silent());
        auto &s = f.open([](AccountSheetDeps &deps) {
            deps.openMilestones = [] {};
            deps.openIntentWizard = [] {};
        });
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        QVERIFY(harness.click(QStringLiteral("account-profile-save")));
        QVERIFY(harness.waitFor([&] { return s.busy(); }));
        harness.settle();
        const QStringList waiting = {
            "account-help", "account-avatar-pick", "account-profile-public", "account-profile-save",
            "account-ask-send-dive", "account-email-save", "account-link-google", "account-add-passkey",
            "account-password-forgot", "account-password-save", "account-mfa", "account-delete"};
        const QStringList open = {"account-close", "more-sign-out", "account-milestones", "account-intent-wizard",
                                  "account-clear-cache", "account-product-analytics"};
        // find() is tested first so that a missing key fails the check and is not dereferenced.
        // isEnabled() takes the parents into account, so a control counts as waiting too when the
        // group around it is disabled.
        for (const QString &key : waiting)
            QVERIFY2(harness.find(key) && !harness.find(key)->isEnabled(), qPrintable(key));
        for (const QString &key : open)
            QVERIFY2(harness.find(key) && harness.find(key)->isEnabled(), qPrintable(key));
    }

    // Picking nothing changes nothing; a photo whose upload fails stays on show, with the reason.
    void aPickedPhotoStaysWhenItsUploadFails() {
        AccountFixture f;
        // The queue holds one entry for each click on the pick button: first an empty list, as
        // when the user cancels, then one picture. The picker hook takes the head each time, so
        // the length left tells how many picks have run.
        QList<QList<PickedImageFile>> picks;
        picks << QList<PickedImageFile>{};
        PickedImageFile photo;
        photo.bytes = testing::pngBytes(8, 8, Qt::red);
        photo.name = QStringLiteral("me.png");
        photo.contentType = QStringLiteral("image/png");
        picks << QList<PickedImageFile>{photo};
        f.pickAvatar = [&picks]() -> QCoro::Task<QList<PickedImageFile>> {
            const QList<PickedImageFile> next = picks.isEmpty() ? QList<PickedImageFile>{} : picks.takeFirst();
            co_return next;
        };
        f.fake.route("POST", "/media/upload", FakeReply::json(500, R"({"detail":"disk full"})"));
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        QQuickItem *avatar = harness.find(QStringLiteral("account-avatar"));
        QVERIFY(avatar);
        QVERIFY(harness.click(QStringLiteral("account-avatar-pick")));
        // !busy() alone would also be true before the click has been handled. The queue going from
        // two entries to one proves that the picker ran, so both together mean that the pick has
        // ended. The upload below pairs the request count with !busy() for the same reason.
        QVERIFY(harness.waitFor([&] { return picks.size() == 1 && !s.busy(); }));
        harness.settle();
        QVERIFY(!harness.isShown(QStringLiteral("account-avatar-remove")));
        QVERIFY(findKeyedItem(avatar, QStringLiteral("person-avatar-initial"))->isVisible());
        QCOMPARE(f.fake.count("POST", "/media/upload"), 0);

        QVERIFY(harness.click(QStringLiteral("account-avatar-pick")));
        QVERIFY(harness.waitFor([&] { return f.fake.count("POST", "/media/upload") == 1 && !s.busy(); }));
        QVERIFY(harness.waitFor([&] { return harness.isShown(QStringLiteral("snack-bar-text")); }));
        QVERIFY(!harness.text(QStringLiteral("snack-bar-text")).isEmpty());
        QVERIFY(harness.property(QStringLiteral("account-avatar-pick"), "enabled").toBool());
        QQuickItem *picture = findKeyedItem(avatar, QStringLiteral("person-avatar-photo"));
        QVERIFY(picture && picture->isVisible());
        // The fixture records in sessions what the sheet hands on to the rest of the app. The
        // photo stays on show in the sheet, but a failed upload must not reach the session.
        QVERIFY(f.sessions.isEmpty());
    }

    void savingWithABlankFirstNameTellsInTheSheet() {
        AccountFixture f;
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        QVERIFY(harness.type(QStringLiteral("account-first-name"), QString()));
        // type() adds to the text already in the field, as the keyboard test shows when an "x"
        // makes "Anax". Typing an empty string therefore leaves "Ana" in place, and the blank name
        // has to be set on the state itself.
        s.setFirstName(QStringLiteral("  "));
        QVERIFY(harness.click(QStringLiteral("account-profile-save")));
        // The message may be found in the snack bar's text or in the state's list of messages, and
        // either counts as told.
        QVERIFY(harness.waitFor([&] {
            return harness.text(QStringLiteral("snack-bar")).contains(t("snackEnterFirstName")) ||
                   s.messages().contains(t("snackEnterFirstName"));
        }));
        // The refusal comes from the sheet itself, so the blank name is not sent.
        QCOMPARE(f.fake.count("PATCH", "/me/profile"), 0);
    }

    void keyboardMovesThroughTheFieldsAndEscapeCloses() {
        AccountFixture f;
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        QVERIFY(harness.type(QStringLiteral("account-first-name"), QStringLiteral("x")));
        // The state holds the new text straight after the key press, before any save. The letter
        // lands at the end of the existing name.
        QCOMPARE(s.firstName(), QStringLiteral("Anax"));
        harness.press(Qt::Key_Tab);
        QCOMPARE(harness.focusedKey(), QStringLiteral("account-last-name"));
        // The last-name field has the focus here, so this also shows that a text field lets Escape
        // through to the sheet.
        harness.press(Qt::Key_Escape);
        QCOMPARE(f.closes, 1);
    }

    // Tab alone reaches every control of every section, top to bottom, each scrolled into view.
    void tabReachesEveryControlInOrder() {
        AccountFixture f;
        // Each setting brings controls of the list below on show: an unverified address the
        // more-verify ones, the google identity and the passkey p1 their remove buttons, and the
        // microsoft offer its link button. Drop one and the order check fails on the keys that
        // depend on it.
        f.session.emailVerified = false;
        f.session.celebrations = true;
        f.fake.route("GET", "/me/auth-methods",
                     FakeReply::json(200, R"({"password":true,"identities":[{"provider":"google"}],)"
                                          R"("passkeys":[{"id":"p1","name":"Laptop"}]})"));
        f.fake.route("GET", "/auth/challenge", FakeReply::json(200, R"({"microsoft":true})"));
        auto &s = f.open([](AccountSheetDeps &deps) {
            deps.openMilestones = [] {};
            deps.openIntentWizard = [] {};
        });
        QmlHarness harness(QSize(800, 700));
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        const QStringList expected = {
            "account-close", "account-milestones", "account-help", "language-system", "language-es",
            "account-avatar-pick", "account-first-name", "account-last-name", "account-profile-public",
            "account-profile-save", "more-sign-out", "account-ask-send-dive", "account-intent-wizard",
            "account-clear-cache", "account-email-new", "account-email-password", "account-email-save",
            "more-verify-token", "more-verify-confirm", "more-verify-resend", "account-product-analytics",
            "account-oidc-unlink-google", "account-passkey-delete-p1", "account-link-google",
            "account-link-microsoft", "account-add-passkey", "account-password-current",
            "account-password-forgot", "account-password-new", "account-password-confirm",
            "account-password-save", "account-mfa", "account-delete-password", "account-delete-confirm",
            "account-delete"};
        harness.find(QStringLiteral("account-close"))->forceActiveFocus(Qt::TabFocusReason);
        QStringList visited;
        QQuickItem *flick = harness.find(QStringLiteral("account-scroll"));
        // The list has 35 keys, so the loop stops at 70 recorded stops or 80 presses, whichever
        // comes first. Focus that gets stuck then fails the order check and does not hang the
        // test.
        for (int i = 0; i < 80 && visited.size() < expected.size() * 2; ++i) {
            const QString key = harness.focusedKey();
            // Focus on an item without a key is passed over, and a control that keeps the focus
            // for several presses is recorded once. A key that comes back later is recorded again.
            if (!key.isEmpty() && (visited.isEmpty() || visited.last() != key)) {
                visited << key;
                // The focused control lies within the visible part of the sheet.
                QQuickItem *item = harness.find(key);
                // The position is taken relative to the scroll area, with one pixel to spare at
                // either end for rounding. In an area 600 high, a control 40 high passes at y 561
                // and fails at 562.
                const QPointF top = item->mapToItem(flick, QPointF(0, 0));
                QVERIFY2(top.y() >= -1 && top.y() + item->height() <= flick->height() + 1, qPrintable(key));
            }
            harness.press(Qt::Key_Tab);
            harness.settle();
        }
        // Matches the list as a subsequence: each key is sought after the place where the one
        // before it was found, starting from index 0. Extra stops in between, such as further
        // languages, do no harm. A key that was visited only too early is not found, indexOf gives
        // -1, and the check fails.
        qsizetype at = -1;
        for (const QString &key : expected) {
            const qsizetype next = visited.indexOf(key, at + 1);
            QVERIFY2(next > at, qPrintable(key + QStringLiteral(" after ") + visited.join(QLatin1Char(' '))));
            at = next;
        }
    }

    void theDiversPhotoShowsInTheAvatar() {
        AccountFixture f;
        QByteArray png = testing::pngBytes(8, 8, Qt::red);
        f.session.avatarMediaId = QStringLiteral("m1");
        f.session.avatarBytes = png;
        // The profile request fails, so the photo can come only from the id and the bytes put in
        // the session above.
        f.fake.route("GET", "/me/profile", FakeReply::json(500, "{}"));
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        QQuickItem *avatar = harness.find(QStringLiteral("account-avatar"));
        QVERIFY(avatar);
        // The avatar keeps its own size, whatever that of the picture: the one used here is 8 by
        // 8.
        QCOMPARE(avatar->width(), 56.0);
        QQuickItem *picture = findKeyedItem(avatar, QStringLiteral("person-avatar-photo"));
        QVERIFY(picture && picture->isVisible());
        // An image may still be loading when its item is already visible. The initial is checked
        // after the wait, since it may stay on show until the picture is ready.
        QVERIFY(harness.waitFor([&] { return picture->property("status").toInt() == 1; })); // Image.Ready
        QVERIFY(!findKeyedItem(avatar, QStringLiteral("person-avatar-initial"))->isVisible());
        QVERIFY(harness.isShown(QStringLiteral("account-avatar-remove")));
    }

    void withoutAPhotoTheAvatarShowsTheInitial() {
        AccountFixture f;
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        QQuickItem *avatar = harness.find(QStringLiteral("account-avatar"));
        QVERIFY(avatar);
        QQuickItem *initial = findKeyedItem(avatar, QStringLiteral("person-avatar-initial"));
        QVERIFY(initial && initial->isVisible());
        // With no photo in the session the avatar falls back to the first letter of "Ana".
        QCOMPARE(initial->property("text").toString(), QStringLiteral("A"));
    }

    void aPhotoThatCannotBeUsedIsToldInTheSheet() {
        AccountFixture f;
        QTemporaryDir dir;
        // The name says JPEG but the content is plain text, so the refusal has to come from
        // reading the file. It is closed before the pick, which makes sure that the text is on
        // disk by then.
        QFile scan(dir.filePath(QStringLiteral("scan.jpg")));
        QVERIFY(scan.open(QIODevice::WriteOnly));
        scan.write("not a picture at all");
        scan.close();
        // No pickAvatar hook is set in this test, so the pick goes through the platform's file
        // dialog, which returns the path queued here.
        f.platform.fileDialogs.nextOpen << QStringList{scan.fileName()};
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        QVERIFY(harness.click(QStringLiteral("account-avatar-pick")));
        QVERIFY(harness.waitForShown(QStringLiteral("media-unsupported-note")));
        QVERIFY(harness.text(QStringLiteral("snack-bar-text")).contains(QStringLiteral("scan.jpg")));
        QCOMPARE(f.fake.count("POST", "/media/upload"), 0);
        // A refused file must also release the operation, or the account's controls would stay
        // disabled.
        QVERIFY(harness.waitFor([&] { return !s.busy(); }));
    }

    // The help opens from the sheet in the browser; an address it may not open, or a
    // browser that does not start, is told in the sheet's snack bar, and the row stays usable.
    void theHelpsFailuresAreToldInTheSheet() {
        AccountFixture f;
        // One answer for each of the three clicks: a plain http address, which the sheet refuses
        // to open, then an https one while the browser fails to start, then the same one with a
        // working browser.
        f.fake.routeSequence("POST", "/me/help-access",
                             {FakeReply::json(200, "{\"url\":\"http://help.example.org/s\"}"),
                              FakeReply::json(200, "{\"url\":\"https://help.example.org/s\"}"),
                              FakeReply::json(200, "{\"url\":\"https://help.example.org/s\"}")});
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        QVERIFY(harness.click(QStringLiteral("account-help")));
        QVERIFY(harness.waitFor([&] { return harness.text(QStringLiteral("snack-bar-text")) == t("helpOpenFailed"); }));
        // The refused address must not get as far as the opener, which sets this case apart from
        // the browser failure below.
        QVERIFY(f.platform.urlOpener.opened.isEmpty());
        QVERIFY(harness.property(QStringLiteral("account-help"), "enabled").toBool());
        // Clears the first message, so that the next wait starts without it.
        s.messenger()->dismiss();

        f.platform.urlOpener.succeed = false;
        QVERIFY(harness.click(QStringLiteral("account-help")));
        QVERIFY(harness.waitFor([&] { return harness.text(QStringLiteral("snack-bar-text")) == t("helpBrowserFailed"); }));

        f.platform.urlOpener.succeed = true;
        QVERIFY(harness.click(QStringLiteral("account-help")));
        // The opener notes an address even when it fails to start the browser, so the second click
        // has already added one and the third makes two. The http address of the first click is
        // not among them.
        QVERIFY(harness.waitFor([&] { return f.platform.urlOpener.opened.size() == 2; }));
        QCOMPARE(f.platform.urlOpener.opened.last(), QUrl(QStringLiteral("https://help.example.org/s")));
        QCOMPARE(f.fake.count("POST", "/me/help-access"), 3);
    }

    void theSectionsAreDrawnWithTheAppsOwnIcons() {
        AccountFixture f;
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        // Every section frame shows a drawn icon that exists in the set, none a character.
        QList<QQuickItem *> pending{harness.root()};
        int icons = 0;
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == QLatin1String("account-section-icon")) {
                const QString name = item->property("name").toString();
                // The strokes map is keyed by icon name, so a name missing from it has no shape to
                // draw. The name is given as the failure text.
                QVERIFY2(item->property("strokes").toMap().contains(name), qPrintable(name));
                ++icons;
            }
            pending << item->childItems();
        }
        // The count keeps the loop from passing when it finds no icon at all. It has to change
        // together with the number of framed sections.
        QCOMPARE(icons, 13); // every framed section, the milestones' (hidden here) included
    }

    // Each row runs the test below once, with a new fixture and harness, so the appearance is set
    // from the start and not switched on a sheet already on show.
    void theSwitchesShowTheirStateInTheThemesColours_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theSwitchesShowTheirStateInTheThemesColours() {
        QFETCH(bool, dark);
        AccountFixture f;
        auto &s = f.open();
        QmlHarness harness(QSize(800, 900), dark);
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        // Analytics is on, the public profile off.
        QQuickItem *on = findKeyedItem(harness.find(QStringLiteral("account-product-analytics")),
                                       QStringLiteral("switch-track"));
        QQuickItem *off = findKeyedItem(harness.find(QStringLiteral("account-profile-public")),
                                        QStringLiteral("switch-track"));
        QVERIFY(on && off);
        // The value is read as alpha, red, green, blue: opaque, with red 20, green 184 and blue
        // 166. This looks at the property; the checks below look at grabbed pixels, where anything
        // painted over the track would count too.
        QCOMPARE(on->property("color").value<QColor>(), QColor::fromRgba(0xFF14B8A6));
        // On reads brighter than off in either appearance: the track beside each knob,
        // each scrolled into view.
        QQuickItem *flick = harness.find(QStringLiteral("account-scroll"));
        QQuickItem *content = flick->property("contentItem").value<QQuickItem *>();
        // Scrolls the track to 200 pixels below the top of the view and reads one pixel at half
        // its height. A track at 900 in the content sets contentY to 700. The point is mapped to
        // the scene after scrolling and settling, because the scroll moves it; mapped earlier it
        // would hit something else.
        const auto trackAt = [&](QQuickItem *track, double fraction) {
            flick->setProperty("contentY", track->mapToItem(content, QPointF(0, 0)).y() - 200);
            harness.settle();
            const QImage shot = harness.grab();
            const QPointF p = track->mapToScene(QPointF(track->width() * fraction, track->height() / 2));
            return shot.pixelColor(p.toPoint());
        };
        // The knob sits at the right end when on and at the left when off, so the samples are
        // taken at opposite ends. On a track 40 wide they fall at x 8 and x 32.
        const QColor onTrack = trackAt(on, 0.2);
        const QColor offTrack = trackAt(off, 0.8);
        // The accent has a hue of about 173 and a saturation of about 0.8. The check below takes
        // hues from 166 to 180 and a saturation above 0.6, which leaves room for blending. Both
        // sampled colours go into the failure text.
        const QString shown = onTrack.name() + QLatin1Char(' ') + offTrack.name();
        // On is the accent, off a neutral track; in the dark appearance on is the lighter.
        QVERIFY2(std::abs(onTrack.hslHue() - QColor::fromRgba(0xFF14B8A6).hslHue()) < 8 &&
                     onTrack.hslSaturationF() > 0.6,
                 qPrintable(shown));
        const QColor accent = QColor::fromRgba(0xFF14B8A6);
        // Adds up the differences of the three channels. A middle grey of 128 gives 108 + 56 + 38
        // = 202 and passes, while a paler or darker shade of the accent would stay closer to it
        // and fail.
        QVERIFY2(std::abs(offTrack.red() - accent.red()) + std::abs(offTrack.green() - accent.green()) +
                         std::abs(offTrack.blue() - accent.blue()) > 150,
                 qPrintable(shown));
        // Only the dark appearance is held to this: the accent's lightness is 0.4, and on a light
        // sheet a neutral track may well be lighter than that.
        if (dark) QVERIFY2(onTrack.lightnessF() > offTrack.lightnessF() + 0.1, qPrintable(shown));
    }

    void twoFactorSetupShowsTheCodeWithFullBrightness() {
        AccountFixture f;
        // The answer has a secret and an address but no picture, so the sheet has to draw the code
        // from the address itself. That is why the mode below is "code".
        f.fake.route("POST", "/auth/mfa/setup",
                     FakeReply::json(200, R"({"secret":"JBSWY3DPEHPK3PXP","otpauth_url":"otpauth:x-totp"})"));
        f.fake.route("POST", "/auth/mfa/confirm",
                     FakeReply::json(200, R"({"recovery_codes":["r-1","r-2"]})"));
        auto &s = f.open();
        QmlHarness harness;
        QVERIFY(loadAccountSheet(harness, s));
        harness.settle();
        // The count is shared by the whole process, so the test first makes sure that nothing
        // holds the brightness. Otherwise the 1 expected below would prove nothing.
        QCOMPARE(QrScreenBrightness::holders(), 0);
        // By keyboard: the switch scrolls into view when it takes the focus.
        harness.find(QStringLiteral("account-mfa"))->forceActiveFocus(Qt::TabFocusReason);
        harness.settle();
        QVERIFY(harness.property(QStringLiteral("account-scroll"), "contentY").toDouble() > 0);
        harness.press(Qt::Key_Space);
        QVERIFY(harness.waitForShown(QStringLiteral("account-mfa-qr")));
        QVERIFY(!harness.property(QStringLiteral("account-mfa"), "checked").toBool()); // not yet confirmed
        QCOMPARE(harness.property(QStringLiteral("mfa-qr"), "mode").toString(), QStringLiteral("code"));
        QCOMPARE(QrScreenBrightness::holders(), 1);
        QVERIFY(harness.isShown(QStringLiteral("mfa-secret-manual")));
        // The secret stays hidden until it is asked for with the button, so that it is not on show
        // beside the code by default.
        QVERIFY(!harness.isShown(QStringLiteral("mfa-secret-value")));
        harness.find(QStringLiteral("mfa-secret-manual"))->forceActiveFocus(Qt::TabFocusReason);
        harness.press(Qt::Key_Return);
        QVERIFY(harness.waitForShown(QStringLiteral("mfa-secret-value")));
        QVERIFY(harness.type(QStringLiteral("account-mfa-code"), QStringLiteral("123456")));
        harness.press(Qt::Key_Return);
        QVERIFY(harness.waitForShown(QStringLiteral("account-mfa-recovery")));
        QCOMPARE(harness.text(QStringLiteral("account-mfa-recovery")), t("recoveryCodesOnce") + "\nr-1\nr-2");
        // Showing the recovery codes and letting go of the brightness need not happen in the same
        // step, so the release is waited for.
        QVERIFY(harness.waitFor([] { return QrScreenBrightness::holders() == 0; }));
        QVERIFY(harness.property(QStringLiteral("account-mfa"), "checked").toBool());
        // Once two-factor is on, the field for the code that turns it off appears, which the first
        // test found hidden.
        QVERIFY(harness.isShown(QStringLiteral("account-mfa-off-code")));
    }

    void qrImageFallsBackFromABadPictureToTheAddress() {
        QmlHarness harness;
        QVERIFY(
            harness.loadData("import Pelarvinde\nMfaQrImage { objectName: \"q\"; width: 196; height: 196 }"));
        QQuickItem *q = harness.find(QStringLiteral("q"));
        QVERIFY(q);
        // With neither a readable picture nor a text there is nothing to scan, so the item shows
        // its placeholder and leaves the brightness alone.
        q->setProperty("qrPng", QStringLiteral("not base64 !!"));
        QCOMPARE(q->property("mode").toString(), QStringLiteral("placeholder"));
        QCOMPARE(QrScreenBrightness::holders(), 0);
        // The unreadable picture is still set here, so the text has to take over from it. The
        // spaces around the address do not stop it from being used.
        q->setProperty("text", QStringLiteral(" otpauth:x "));
        QCOMPARE(q->property("mode").toString(), QStringLiteral("code"));
        QCOMPARE(QrScreenBrightness::holders(), 1);
        QByteArray bytes = testing::pngBytes(4, 4, Qt::black);
        // A readable picture wins over the text, which is still set. This one comes with a data
        // URL prefix in front of the base64.
        q->setProperty("qrPng",
                       QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()));
        QCOMPARE(q->property("mode").toString(), QStringLiteral("picture"));
        // Drawn without smoothing: a 4-pixel picture at 196 keeps hard module edges.
        harness.settle();
        const QImage shot = harness.grab();
        QVERIFY(!shot.isNull());
        // Hiding the item gives the brightness back although its picture stays set, so the hold
        // depends on being visible as well as on having something to scan.
        q->setVisible(false);
        QCOMPARE(QrScreenBrightness::holders(), 0);
    }

    // Pictures for looking at the sheet: PELARVINDE_SHOTS names the folder.
    void screenshots() {
        // Without the variable the test is skipped, so an ordinary run writes no files. With it,
        // two appearances, two sizes and four pages make 16 pictures.
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1280, 900), QSize(480, 760)}) {
                AccountFixture f;
                f.session.emailVerified = false;
                f.session.storage = StorageQuota{850, 600, 250, 1000, false};
                f.fake.route("GET", "/me/auth-methods",
                             FakeReply::json(200, R"({"password":true,"identities":[{"provider":"google"}],)"
                                                  R"("passkeys":[{"id":"p1","name":"Laptop"}]})"));
                auto &s = f.open();
                QmlHarness harness(size, dark);
                QVERIFY(loadAccountSheet(harness, s));
                harness.settle();
                QQuickItem *flick = harness.find(QStringLiteral("account-scroll"));
                for (int page = 0; page < 4; ++page) {
                    // Pages overlap by 100 pixels, so a control cut off at the foot of one is
                    // whole on the next. At a height of 900 they start at 0, 800, 1600 and 2400.
                    if (flick) flick->setProperty("contentY", page * (size.height() - 100));
                    harness.settle();
                    harness.grab().save(QStringLiteral("%1/account-%2-%3x%4-%5.png")
                                            .arg(folder, dark ? "dark" : "light")
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(page));
                }
            }
        }
    }
};

// The class has Q_OBJECT but is declared in a .cpp file, so the code moc generates for it is
// included here, after the declaration it depends on.
PELARVINDE_TEST(AccountSheetViewTest)
#include "tst_accountsheetview.moc"
