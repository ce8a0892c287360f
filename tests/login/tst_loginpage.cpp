/*
 * Drives the login page in a real window with clicks, typing and key presses, while a fake service
 * answers its requests. Each test sets up a LoginFixture, puts a Page over its state, and then
 * checks what is shown, where the focus is, what the state says and which requests were sent. The
 * fixture has to come first and outlive the page, which keeps a pointer to its state. The helpers
 * at the top walk the item tree to gather texts and input fields for checks that cover the whole
 * page.
 */
#include "l10n/uicopy.h"
#include "loginfixture.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "theme/themecontroller.h"

#include <QAccessible>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

using namespace testing;

namespace {

using l10n::t;

// The page, shown in a window, over a state wired to the fake service.
struct Page {
    // Reads f.state at once, so a fixture built with false needs its make() call before this. Root
    // stays null when loading fails, which is why each test checks it first and prints the
    // harness's error.
    explicit Page(LoginFixture &f, QSize size = QSize(1280, 800), bool dark = false)
        : harness(size, dark) {
        root = harness.load(QStringLiteral("LoginPage"),
                            {{QStringLiteral("state"), QVariant::fromValue(f.state.get())}});
    }
    QmlHarness harness;
    QQuickItem *root = nullptr;
};

// A missing item or a missing accessible interface gives an empty name, so callers need only one
// check for emptiness.
QString accessibleName(QQuickItem *item) {
    QAccessibleInterface *face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}

void collectShownTexts(QQuickItem *item, QStringList &out) {
    // A hidden item ends the walk for its whole branch, so forms that are not on screen add
    // nothing.
    if (!item || !item->isVisible()) return;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && !text.toString().trimmed().isEmpty()) out << text.toString();
    for (QQuickItem *child : item->childItems())
        collectShownTexts(child, out);
}

// The fields that hide what is typed, shown or not.
void collectPasswordFields(QQuickItem *item, QList<QQuickItem *> &out) {
    if (!item) return;
    // Compares by class name, so no private Qt header is needed. Echo mode 0 is TextInput.Normal;
    // the other modes hide or mask the input. Text fields derive from this class and are found as
    // well.
    if (item->inherits("QQuickTextInput") && item->property("echoMode").toInt() != 0) out << item;
    for (QQuickItem *child : item->childItems())
        collectPasswordFields(child, out);
}

// Hidden items are walked too, so the fields of each form count, whichever one is on screen.
// Fields without an object name are left out, since a failure could not say which one it was.
void collectInputs(QQuickItem *item, QList<QQuickItem *> &out) {
    if (!item) return;
    if (item->inherits("QQuickTextField") && !item->objectName().isEmpty()) out << item;
    for (QQuickItem *child : item->childItems())
        collectInputs(child, out);
}

} // namespace

class LoginPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // t() and the literal English texts below rely on this binding. It also undoes the language
    // that an earlier test left bound.
    void init() { UiCopy::bind(QStringLiteral("en")); }

    void passwordThenSecondFactorHandsOverASession() {
        LoginFixture f;
        // The first login, with the password alone, gets the demand for a code; the second gets
        // the session.
        f.fake.routeSequence("POST", "/auth/login", {mfaRequired(), FakeReply::json(200, loginAnswer("a1"))});
        Page page(f);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        QmlHarness &h = page.harness;
        QVERIFY(h.type(QStringLiteral("email-field"), QStringLiteral("ana@example.org")));
        QVERIFY(h.type(QStringLiteral("password-field"), QStringLiteral("pw-one")));
        QVERIFY(h.click(QStringLiteral("login-button")));
        QVERIFY(h.waitForShown(QStringLiteral("login-mfa-field")));
        QVERIFY(!h.isShown(QStringLiteral("password-field")));
        QCOMPARE(h.text(QStringLiteral("login-info")), t("mfaEnterCode"));
        QVERIFY(h.type(QStringLiteral("login-mfa-field"), QStringLiteral("123456")));
        h.press(Qt::Key_Return); // Enter in the code input submits
        QVERIFY(h.waitFor([&] { return f.sessions.size() == 1; }));
        // The session has arrived, so the last login request is the one with the code. It must
        // carry the password as well, although its field is no longer shown: the state keeps it
        // between the two steps.
        const Json second = bodyOf(f.fake.requests("POST", "/auth/login").last());
        QCOMPARE(second.value("password", ""), std::string("pw-one"));
        QCOMPARE(second.value("mfa_code", ""), std::string("123456"));
    }

    // Each step says what it is and opens with the keyboard in its first field; Enter in
    // the mailed code's field confirms the address.
    void registrationRefusesThenAsksForTheCode() {
        LoginFixture f;
        f.fake.route("POST", "/auth/register", FakeReply::json(201, "{}"));
        // A refused code means that no sign-in follows the confirmation, so this test needs no
        // login route.
        f.fake.route("POST", "/auth/verify-email", FakeReply::json(400, R"({"detail":"Invalid or expired confirmation link"})"));
        Page page(f);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        QmlHarness &h = page.harness;
        // The focus may arrive a little after loading, so it is waited for and not read once.
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QLatin1String("email-field"); }));
        QCOMPARE(h.property(QStringLiteral("login-section-email"), "subtitle").toString(), t("loginEmailPassword"));
        QVERIFY(h.click(QStringLiteral("auth-mode-toggle")));
        QVERIFY(h.waitForShown(QStringLiteral("register-button")));
        QCOMPARE(h.property(QStringLiteral("login-section-email"), "subtitle").toString(), t("signUpEmailPassword"));
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QLatin1String("email-field"); }));
        QVERIFY(!h.isShown(QStringLiteral("login-section-alternatives")));
        QVERIFY(h.type(QStringLiteral("email-field"), QStringLiteral("new@example.org")));
        QVERIFY(h.type(QStringLiteral("password-field"), QStringLiteral("long enough 1")));
        // The passwords differ in the last character and the terms are not accepted either. The
        // mismatch is the error that shows, so it is checked before the terms.
        QVERIFY(h.type(QStringLiteral("password-confirm-field"), QStringLiteral("long enough 2")));
        QVERIFY(h.click(QStringLiteral("register-button")));
        // Read without waiting: the page refuses this by itself, with no answer from the service
        // to wait for.
        QCOMPARE(h.text(QStringLiteral("login-error")), t("errPasswordsMismatch"));
        f.state->setConfirmPassword(QStringLiteral("long enough 1"));
        QVERIFY(h.click(QStringLiteral("register-button")));
        QCOMPARE(h.text(QStringLiteral("login-error")), t("errAcceptTerms"));
        // Neither refusal may have reached the service; only the third click, with equal passwords
        // and accepted terms, may register.
        QCOMPARE(f.fake.count("POST", "/auth/register"), 0);
        QVERIFY(h.click(QStringLiteral("register-terms-check")));
        QVERIFY(f.state->termsAccepted());
        QVERIFY(h.click(QStringLiteral("register-button")));
        QVERIFY(h.waitForShown(QStringLiteral("login-verify-field")));
        QVERIFY(h.isShown(QStringLiteral("login-verify-button")));
        QVERIFY(!h.isShown(QStringLiteral("login-error")));
        QVERIFY(h.text(QStringLiteral("login-info")).contains(QStringLiteral("new@example.org")));
        // The code field must open empty, with nothing left over from the fields of the step
        // before.
        QVERIFY(h.text(QStringLiteral("login-verify-field")).isEmpty());
        QCOMPARE(h.property(QStringLiteral("login-section-email"), "subtitle").toString(), t("signUpConfirmCode"));
        QVERIFY(h.waitFor([&] { return h.focusedKey() == QLatin1String("login-verify-field"); }));
        QVERIFY(h.type(QStringLiteral("login-verify-field"), QStringLiteral("123456")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitFor([&] { return f.fake.count("POST", "/auth/verify-email") == 1; }));
    }

    void aVerifyLinkWithoutPasswordAsksToSignIn() {
        // The state is made later, since the route must be ready and make() takes the link's
        // action and code. Opened this way, the state confirms the address without any click.
        LoginFixture f(false);
        f.fake.route("POST", "/auth/verify-email", FakeReply::json(200, "{}"));
        f.make(QStringLiteral("verify"), QStringLiteral("123456"));
        Page page(f);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        // Waits for the exact text, because the same line also serves other messages.
        QVERIFY(page.harness.waitFor(
            [&] { return page.harness.text(QStringLiteral("login-info")) == t("emailConfirmedLogin"); }));
        QVERIFY(page.harness.isShown(QStringLiteral("login-info")));
        QVERIFY(!page.harness.isShown(QStringLiteral("login-verify-field")));
        // A link brings no password, so confirming the address cannot lead to a session here.
        QVERIFY(f.sessions.isEmpty());
    }

    void alternativesSubtitleAndEveryLanguage() {
        LoginFixture f;
        Page page(f);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        QmlHarness &h = page.harness;
        QQuickItem *heading = h.find(QStringLiteral("login-section-alternatives"));
        QVERIFY(heading);
        // Three methods are offered: a comma parts the first two and "or" precedes the last. The
        // passkey is named here even though its button is disabled on this computer.
        QCOMPARE(heading->property("subtitle").toString(),
                 QStringLiteral("Sign-in link, Google or a passkey"));
        QVERIFY(h.isShown(QStringLiteral("login-google")));
        QVERIFY(!h.isShown(QStringLiteral("login-microsoft")));
        // A text that reads like a key ("loginOr", "errFoo") is a missing copy text.
        static const QRegularExpression keyLike(QStringLiteral("^[a-z]+[A-Z][A-Za-z]*$"));
        for (const char *language : {"nl", "en", "de", "fr", "es"}) {
            UiCopy::bind(QString::fromLatin1(language));
            // Lets updates queued by the language change run before the texts are gathered.
            QCoreApplication::processEvents();
            QStringList texts;
            collectShownTexts(page.root, texts);
            // Guards the loop below, which would pass without checking anything if the walk found
            // no texts.
            QVERIFY2(texts.size() > 8, language);
            // The pattern wants lower-case letters, then a capital, then nothing but letters.
            // "loginOr" matches; "Google" fails on its first letter and "Log in" on its space.
            for (const QString &text : texts)
                QVERIFY2(!keyLike.match(text).hasMatch(),
                         qPrintable(QString::fromLatin1(language) + ": " + text));
            // The walk reads only properties called "text", so the heading's subtitle needs a
            // check of its own.
            QVERIFY(!heading->property("subtitle").toString().isEmpty());
        }
    }

    void keyboardAloneReachesEverything() {
        LoginFixture f;
        Page page(f);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        QmlHarness &h = page.harness;
        // Starts on the first control as if Tab had led there. With the eight presses below, this
        // gives the nine keys of the expected list.
        h.find(QStringLiteral("language-menu"))->forceActiveFocus(Qt::TabFocusReason);
        QStringList order{h.focusedKey()};
        for (int i = 0; i < 8; ++i) {
            h.press(Qt::Key_Tab);
            order << h.focusedKey();
        }
        // The passkey button is disabled on this computer, so Tab passes it.
        const QStringList visual{"language-menu",    "theme-toggle",        "email-field",
                                 "password-field",   "login-forgot",        "login-button",
                                 "auth-mode-toggle", "login-magic-request", "login-google"};
        // Comparing the whole list catches a control that is skipped, added or out of place. A new
        // focusable control needs its place in the list and one more press.
        QCOMPARE(order, visual);

        // Enter moves from the e-mail to the password, and submits from there.
        f.fake.route("POST", "/auth/login", FakeReply::json(401, "{}"));
        QVERIFY(h.type(QStringLiteral("email-field"), QStringLiteral("ana@example.org")));
        h.press(Qt::Key_Return);
        QCOMPARE(h.focusedKey(), QStringLiteral("password-field"));
        // The password is still empty, yet one request must go out: this checks what Enter does,
        // and the 401 answer is enough for that.
        h.press(Qt::Key_Return);
        QVERIFY(h.waitFor([&] { return f.fake.count("POST", "/auth/login") == 1; }));

        QList<QQuickItem *> inputs;
        collectInputs(page.root, inputs);
        // A lower bound, so that a walk that finds too little cannot pass; fields of hidden forms
        // count towards the nine.
        QVERIFY(inputs.size() >= 9);
        for (QQuickItem *input : inputs)
            QVERIFY2(!accessibleName(input).isEmpty(), qPrintable(input->objectName()));
    }

    // A screen reader that starts beside the page still hears each password field's label,
    // and hears it as a password field.
    void passwordFieldsKeepTheirNamesOnceAScreenReaderStarts() {
        LoginFixture f;
        Page page(f);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        QVERIFY(page.harness.click(QStringLiteral("auth-mode-toggle")));
        QVERIFY(page.harness.waitForShown(QStringLiteral("password-confirm-field")));
        // Switched on only after the page is loaded and the registration form shown. That order is
        // the point of the test, as names set up only at creation time could be missing by now.
        QAccessible::setActive(true);
        QList<QQuickItem *> fields;
        collectPasswordFields(page.root, fields);
        // The walk includes hidden fields, so this is the number in the whole page, not just in
        // the registration form. Adding a password field anywhere on the page changes it.
        QCOMPARE(fields.size(), 4);
        for (QQuickItem *field : fields) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
            QVERIFY(face);
            const QString label = field->property("label").toString();
            QVERIFY2(!label.isEmpty(), qPrintable(field->objectName()));
            QCOMPARE(face->text(QAccessible::Name), label);
            // This state is what tells a screen reader to treat the field as a password; a correct
            // name alone would not.
            QVERIFY2(face->state().passwordEdit, qPrintable(field->objectName()));
        }
        // The setting holds for the whole process, so it is turned off again for the tests that
        // follow.
        QAccessible::setActive(false);
    }

    void escapeCancelsAnOutsideSignIn() {
        LoginFixture f;
        f.fake.route("POST", "/auth/oidc/{provider}/start",
                     FakeReply::json(200, json::dump(Json{{"authorization_url", "https://accounts.example/a"},
                                                          {"state", "s"}})));
        // An empty 204 means no result yet, so the sign-in stays pending until Escape ends it.
        f.fake.route("GET", "/auth/oidc/{provider}/pending", FakeReply::empty(204));
        Page page(f);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        QmlHarness &h = page.harness;
        QVERIFY(h.click(QStringLiteral("login-google")));
        QVERIFY(h.waitForShown(QStringLiteral("login-cancel-external")));
        QVERIFY(!h.isShown(QStringLiteral("login-section-alternatives")));
        // The main button keeps its label and waits; language and theme still work.
        QCOMPARE(h.text(QStringLiteral("login-button")), QStringLiteral("Log in"));
        QVERIFY(!h.property(QStringLiteral("login-button"), "enabled").toBool());
        QVERIFY(h.click(QStringLiteral("theme-toggle")));
        // The page starts light, so one click must make it dark, even while the sign-in is
        // pending.
        QVERIFY(h.theme().isDark());
        h.press(Qt::Key_Escape);
        // The state leaves the pending sign-in first; the error and the returning section are
        // checked after that.
        QVERIFY(h.waitFor([&] { return !f.state->externalPending(); }));
        QCOMPARE(h.text(QStringLiteral("login-error")), t("errLoginCancelled"));
        QVERIFY(h.isShown(QStringLiteral("login-section-alternatives")));
    }

    void passkeyButtonIsDisabledWithItsReason() {
        LoginFixture f;
        Page page(f);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        QmlHarness &h = page.harness;
        QVERIFY(h.isShown(QStringLiteral("login-passkey")));
        // click() reports failure for a disabled button. The button stays visible so that the
        // reason beside it makes sense, and no passkey request may go out.
        QVERIFY(!h.click(QStringLiteral("login-passkey")));
        QCOMPARE(h.text(QStringLiteral("login-passkey-reason")), t("passkeyUnsupportedHere"));
        QCOMPARE(f.fake.count("POST", "/auth/passkeys/login/options"), 0);
    }

    // Writes the page as PNGs to $PELARVINDE_SHOTS (when set) for a look by eye.
    // A screen reader names every control of each form by the text a person sees.
    void everyFormNamesItsControls_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("sign-in") << "sign-in";
        QTest::newRow("registration") << "registration";
        QTest::newRow("second factor") << "second factor";
    }
    void everyFormNamesItsControls() {
        QFETCH(QString, step);
        LoginFixture f;
        // Only the second-factor row sends a login; the other two never reach this route.
        f.fake.route("POST", "/auth/login", mfaRequired());
        Page page(f);
        QVERIFY2(page.root, qPrintable(page.harness.error()));
        QmlHarness &h = page.harness;
        // The "sign-in" row matches neither branch and checks the page as it opens.
        if (step == QLatin1String("registration")) {
            QVERIFY(h.click(QStringLiteral("auth-mode-toggle")));
            QVERIFY(h.waitForShown(QStringLiteral("register-button")));
        } else if (step == QLatin1String("second factor")) {
            QVERIFY(h.type(QStringLiteral("email-field"), QStringLiteral("ana@example.org")));
            QVERIFY(h.type(QStringLiteral("password-field"), QStringLiteral("pw")));
            QVERIFY(h.click(QStringLiteral("login-button")));
            QVERIFY(h.waitForShown(QStringLiteral("login-mfa-field")));
        }
        QVERIFY_ACCESSIBLE_NAMES(page.root);
    }

    // Covers two sizes in two themes, with three pictures each, so twelve files in all. Without a
    // folder, only the loading and the size of the first picture are checked.
    void screenshotsInBothThemesAndSizes() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
            for (const bool dark : {false, true}) {
                // A new fixture and page for each combination keep the scrolling and the switch to
                // registration from carrying over into the next one.
                LoginFixture f;
                f.fake.route("POST", "/auth/login", FakeReply::json(401, "{}"));
                Page page(f, size, dark);
                QVERIFY2(page.root, qPrintable(page.harness.error()));
                // Gives the page time to draw and finish its layout before the picture is taken.
                QTest::qWait(100);
                const QImage shot = page.harness.grab();
                // A grabbed image is measured in device pixels: 1280x800 at a ratio of 2 must give
                // 2560x1600.
                QCOMPARE(shot.size(), size * page.harness.window()->devicePixelRatio());
                if (folder.isEmpty()) continue;
                QDir().mkpath(folder);
                // For the small dark window this gives "login-800x600-dark"; the later pictures
                // add "-end" or "-register" to it.
                const QString name = QStringLiteral("login-%1x%2-%3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? "dark" : "light");
                shot.save(folder + '/' + name + ".png");
                QQuickItem *scroll = page.harness.find(QStringLiteral("login-scroll"));
                // The last scroll position is the content height minus the visible height: content
                // of 900 in a view of 600 ends at 300.
                scroll->setProperty("contentY",
                                    scroll->property("contentHeight").toReal() - scroll->height());
                QTest::qWait(100);
                page.harness.grab().save(folder + '/' + name + "-end.png");
                // Back to the top, so that the registration picture does not start halfway down
                // the form.
                scroll->setProperty("contentY", 0);
                f.state->toggleMode();
                QTest::qWait(100);
                page.harness.grab().save(folder + '/' + name + "-register.png");
            }
        }
    }
};

PELARVINDE_TEST(LoginPageTest)
#include "tst_loginpage.moc"
