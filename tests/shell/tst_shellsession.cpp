#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"
#include "shellfixture.h"
#include "shellview.h"
#include "widgets/feedback/snackbars.h"

using namespace testing;

// What the shell does with the signed-in session: the activity report after its first
// frame and the authenticated help.
class ShellSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theActivityReportGoesOncePerShellWithThisBuildsPlatform() {
        ShellFixture f;
        {
            auto state = f.make();
            state->shown();
            state->shown();
            QVERIFY(f.fake.waitForRequests(1));
            QTest::qWait(50);
            const auto reports = f.fake.requests("POST", "/me/activity/heartbeat");
            QCOMPARE(reports.size(), 1);
            const Json body = json::parse(reports.first().body);
            QCOMPARE(json::text(body.at("area")), QStringLiteral("globe"));
            QCOMPARE(json::text(body.at("platform")), platform::platformId());
            QCOMPARE(reports.first().header("authorization"), QByteArray("Bearer acc1"));
        }
        // A new shell (a new sign-in) reports again; one without a token never does.
        auto again = f.make();
        again->shown();
        QTRY_COMPARE(f.fake.count("POST", "/me/activity/heartbeat"), 2);
        f.session.accessToken = QString();
        auto tokenless = f.make();
        tokenless->shown();
        QTest::qWait(100);
        QCOMPARE(f.fake.count("POST", "/me/activity/heartbeat"), 2);
    }

    void theViewStartsTheSequenceAfterItsFirstFrame() {
        ShellFixture f;
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(showShell(harness, navigator, *state));
        QTRY_COMPARE(f.fake.count("POST", "/me/activity/heartbeat"), 1);
    }

    void helpOpensOnlyASecureAddressMintedInTheLanguage() {
        ShellFixture f;
        f.languageCode = QStringLiteral("de");
        f.fake.routeSequence("POST", "/me/help-access",
                             {FakeReply::json(200, "{\"url\":\"https://help.example.org/s?k=1\"}"),
                              FakeReply::json(200, "{\"url\":\"http://help.example.org/s\"}"),
                              FakeReply::json(500, "{}")});
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(showShell(harness, navigator, *state));

        QVERIFY(harness.click("shell-help"));
        QTRY_COMPARE(f.platform.urlOpener.opened.size(), 1);
        QCOMPARE(f.platform.urlOpener.opened.first(), QUrl(QStringLiteral("https://help.example.org/s?k=1")));
        const auto asked = f.fake.requests("POST", "/me/help-access");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("lang")), QStringLiteral("de"));
        QVERIFY(!navigator.snackBars()->shown());

        // A plain http address is not opened; the failure is told.
        await(state->openHelpFlow());
        QCOMPARE(f.platform.urlOpener.opened.size(), 1);
        QVERIFY(navigator.snackBars()->shown());
        QCOMPARE(navigator.snackBars()->text(), l10n::t("helpOpenFailed"));
        navigator.snackBars()->dismiss();
        await(state->openHelpFlow());
        QCOMPARE(navigator.snackBars()->text(), l10n::t("helpOpenFailed"));
        navigator.snackBars()->dismiss();

        // Without a token nothing is asked and nothing shown.
        f.session.accessToken = QString();
        await(state->openHelpFlow());
        QCOMPARE(f.fake.count("POST", "/me/help-access"), 3);
        QVERIFY(!navigator.snackBars()->shown());
    }
};

PELARVINDE_TEST(ShellSessionTest)
#include "tst_shellsession.moc"
