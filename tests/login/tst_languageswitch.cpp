/*
 * Brings one login or account screen to a given scene with English bound, reads one text property,
 * binds Dutch, and reads the same property of the same loaded screen again. Each data row names
 * the scene, the item's key, the property and the expected Dutch text. The helpers build the
 * fixture and the harness into a Shown, and the switch in the test then types and clicks until the
 * item is visible. The bound language is shared by all of this, so it goes back to English around
 * each row.
 */
#include "../account/accountfixture.h"
#include "api/errortexts.h"
#include "l10n/uicopy.h"
#include "loginfixture.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <memory>

using namespace testing;

namespace {

enum class Scene {
    SecondFactorLine,
    RefusedRegistration,
    OfferedAlternatives,
    MailCodeHelp,
    StorageUsage,
    StorageBreakdown,
};

// Looks a text up in Dutch whatever language is bound, so expectations can be built while the
// screen is still English.
QString nl(const QString &key, const CopyArgs &args = {}) {
    return UiCopy::translate(QStringLiteral("nl"), key, args);
}

// One screen of the area, brought to a scene while English is bound.
struct Shown {
    // Members are destroyed in reverse order, so the harness with its loaded page goes before the
    // fixture whose state the page points to. Keep the harness below both fixtures.
    std::unique_ptr<LoginFixture> login;
    std::unique_ptr<AccountFixture> account;
    std::unique_ptr<QmlHarness> harness;
    QQuickItem *root = nullptr;
};

// The routes are set before make(), so the state finds its answers from its first request on. The
// caller checks root, because a failing QVERIFY in here would return only from this helper and let
// the test run on.
void showLogin(Shown &s, const QByteArray &challenge) {
    s.login = std::make_unique<LoginFixture>(false);
    s.login->fake.route("GET", "/auth/challenge", FakeReply::json(200, challenge));
    s.login->fake.route("POST", "/auth/login", mfaRequired());
    s.login->make();
    s.harness = std::make_unique<QmlHarness>();
    s.root = s.harness->load(QStringLiteral("LoginPage"),
                             {{QStringLiteral("state"), QVariant::fromValue(s.login->state.get())}});
}

void showAccount(Shown &s) {
    s.account = std::make_unique<AccountFixture>();
    StorageQuota quota;
    // 1024 bytes of media and 512 of database make up the 1536 used, out of a limit of 2048. The
    // test body repeats these numbers when it builds its Dutch texts, so change them in both
    // places.
    quota.usedBytes = 1536;
    quota.mediaBytes = 1024;
    quota.dbBytes = 512;
    quota.limitBytes = 2048;
    s.account->session.storage = quota;
    AccountSheetState &state = s.account->open();
    s.harness = std::make_unique<QmlHarness>();
    s.root = s.harness->load(QStringLiteral("AccountSheet"),
                             {{QStringLiteral("state"), QVariant::fromValue(&state)}});
}

} // namespace

// The macro specialises a Qt template, so it must stand outside the anonymous namespace, and
// before the first addColumn or QFETCH that uses Scene.
Q_DECLARE_METATYPE(Scene)

class LanguageSwitchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }
    // Qt Test runs this after each row, also after a failed check, so the Dutch bound halfway
    // through a row does not leak into the next test.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    // What a state formats itself turns Dutch with the bound language, without a reload.
    void preformattedTextsFollowTheLanguage_data() {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("dutch");
        QTest::newRow("login: the second-factor line")
            << Scene::SecondFactorLine << "login-info" << QByteArray("text") << nl("mfaEnterCode");
        QTest::newRow("login: a refusal of the page")
            << Scene::RefusedRegistration << "login-error" << QByteArray("text") << nl("errAcceptTerms");
        // The challenge offers two methods, the mailed link and Google, so the expected line is
        // just those two names joined by the word for "or".
        QTest::newRow("login: the methods offered")
            << Scene::OfferedAlternatives << "login-section-alternatives" << QByteArray("subtitle")
            << nl("loginMagicLink") + " " + nl("loginOr") + " Google";
        QTest::newRow("login: the help under a mailed code")
            << Scene::MailCodeHelp << "login-magic-field-help" << QByteArray("text")
            << nl("sixDigitMailCode") + "\n" + nl("mailCodeSpamTip");
        // The two storage rows leave the Dutch text empty; the test body fills it in after the
        // switch.
        QTest::newRow("account: the storage used")
            << Scene::StorageUsage << "account-storage-usage" << QByteArray("text") << QString();
        QTest::newRow("account: the storage by kind")
            << Scene::StorageBreakdown << "account-storage-breakdown" << QByteArray("text") << QString();
    }
    void preformattedTextsFollowTheLanguage() {
        QFETCH(Scene, scene);
        QFETCH(QString, key);
        QFETCH(QByteArray, property);
        QFETCH(QString, dutch);
        Shown s;
        const QByteArray bothMethods(
            R"({"magic_link":true,"google":true,"microsoft":false,"passkeys":false})");
        switch (scene) {
        case Scene::SecondFactorLine:
            showLogin(s, bothMethods);
            QVERIFY2(s.root, qPrintable(s.harness->error()));
            QVERIFY(s.harness->type(QStringLiteral("email-field"), QStringLiteral("ana@example.org")));
            QVERIFY(s.harness->type(QStringLiteral("password-field"), QStringLiteral("pw")));
            QVERIFY(s.harness->click(QStringLiteral("login-button")));
            QVERIFY(s.harness->waitForShown(key));
            break;
        case Scene::RefusedRegistration:
            showLogin(s, bothMethods);
            QVERIFY2(s.root, qPrintable(s.harness->error()));
            // Nothing is typed, so both password fields are equally empty and no mismatch is
            // reported; the unaccepted terms are what the page refuses.
            QVERIFY(s.harness->click(QStringLiteral("auth-mode-toggle")));
            QVERIFY(s.harness->click(QStringLiteral("register-button")));
            QVERIFY(s.harness->waitForShown(key));
            break;
        case Scene::OfferedAlternatives:
            showLogin(s, bothMethods);
            QVERIFY2(s.root, qPrintable(s.harness->error()));
            // Wait until the challenge answer has switched passkeys off. Read earlier, the line
            // could still list another set of methods than the expected text does.
            QVERIFY(s.harness->waitFor([&] { return !s.login->state->passkeysAvailable(); }));
            QVERIFY(s.harness->waitForShown(key));
            break;
        case Scene::MailCodeHelp:
            showLogin(s, bothMethods);
            QVERIFY2(s.root, qPrintable(s.harness->error()));
            QVERIFY(s.harness->type(QStringLiteral("email-field"), QStringLiteral("ana@example.org")));
            // Setting this route late is early enough, as the request goes out only with the click
            // below.
            s.login->fake.route("POST", "/auth/magic-link/request", FakeReply::json(200, "{}"));
            QVERIFY(s.harness->click(QStringLiteral("login-magic-request")));
            QVERIFY(s.harness->waitForShown(key));
            break;
        case Scene::StorageUsage:
        case Scene::StorageBreakdown:
            showAccount(s);
            QVERIFY2(s.root, qPrintable(s.harness->error()));
            QVERIFY(s.harness->waitForShown(key));
            break;
        }
        const QString english = s.harness->property(key, property.constData()).toString();
        // An empty text would point to a wrong key or property, and would make the last check of
        // this test pass without proving anything.
        QVERIFY(!english.isEmpty());

        UiCopy::bind(QStringLiteral("nl"));
        // Lets the bindings that depend on the language run again before the property is read.
        s.harness->settle();
        // Storage sizes are formatted for the locale, so their texts are made here.
        if (scene == Scene::StorageUsage)
            dutch = nl("storageUsedOf", {{QStringLiteral("used"), formatStorageBytes(1536)},
                                         {QStringLiteral("limit"), formatStorageBytes(2048)}});
        if (scene == Scene::StorageBreakdown)
            dutch = nl("storageBreakdown", {{QStringLiteral("media"), formatStorageBytes(1024)},
                                            {QStringLiteral("db"), formatStorageBytes(512)}});
        QCOMPARE(s.harness->property(key, property.constData()).toString(), dutch);
        // If both languages had the same text, the comparison above would pass even when the
        // screen never switched.
        QVERIFY(dutch != english);
    }
};

PELARVINDE_TEST(LanguageSwitchTest)
#include "tst_languageswitch.moc"
