/*
 * Runs the shell against a fake service and a fake platform and checks what it sends, opens and
 * tells the user. The activity report is counted per shell state, and help is followed from the
 * button or the flow through the service's reply to the browser or a snack bar. The fixture holds
 * the access token, the language, the queued replies and the opened addresses, so a test sets
 * these before the step that reads them. Counts of requests and opened addresses add up over a
 * whole test, and later checks rely on the earlier totals. The last test covers the notice for a
 * picked file that is not a photo.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"
#include "media/mediapick.h"
#include "shell/authenticatedhelp.h"
#include "shellfixture.h"
#include "shellview.h"
#include "widgets/feedback/snackbars.h"

#include <QFile>
#include <QTemporaryDir>

using namespace testing;

// What the shell does with the signed-in session: the activity report after its first
// frame and the authenticated help.
class ShellSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theActivityReportGoesOncePerShellWithThisBuildsPlatform() {
        ShellFixture f;
        {
            // The inner scope ends the first shell state before the next is made, as a new sign-in
            // would. Calling shown() twice on it must still give one report.
            auto state = f.make();
            state->shown();
            state->shown();
            QVERIFY(f.fake.waitForRequests(1));
            // waitForRequests returns at the first report, so this pause gives a wrongly sent
            // second one time to arrive before the count.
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
        // The fake service still counts the first shell's report, so 2 means one more.
        QTRY_COMPARE(f.fake.count("POST", "/me/activity/heartbeat"), 2);
        f.session.accessToken = QString();
        auto tokenless = f.make();
        tokenless->shown();
        // Nothing can be waited for when no request is expected, so the test gives a stray one 100
        // ms to show up.
        QTest::qWait(100);
        QCOMPARE(f.fake.count("POST", "/me/activity/heartbeat"), 2);
    }

    void helpOpensOnlyASecureAddressMintedInTheLanguage() {
        ShellFixture f;
        f.languageCode = QStringLiteral("de");
        // The replies are used up in order, one for each request: a secure address, a plain one,
        // then a server error.
        f.fake.routeSequence("POST", "/me/help-access",
                             {FakeReply::json(200, "{\"url\":\"https://help.example.org/s?k=1\"}"),
                              FakeReply::json(200, "{\"url\":\"http://help.example.org/s\"}"),
                              FakeReply::json(500, "{}")});
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(showShell(harness, navigator, *state));

        // The first round goes through the button; the later ones await the flow itself, so its
        // outcome can be checked as soon as it returns.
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
        // The plain address and the server error give the same text, so the bar is cleared in
        // between; otherwise the first message could pass for the second.
        navigator.snackBars()->dismiss();
        await(state->openHelpFlow());
        QCOMPARE(navigator.snackBars()->text(), l10n::t("helpOpenFailed"));
        navigator.snackBars()->dismiss();

        // Without a token nothing is asked and nothing shown.
        f.session.accessToken = QString();
        await(state->openHelpFlow());
        // The three requests are those made above, so the flow without a token added none.
        QCOMPARE(f.fake.count("POST", "/me/help-access"), 3);
        QVERIFY(!navigator.snackBars()->shown());
    }

    void helpOfTheLocalServiceOpensOverPlainHttpAndABrowserThatFailsIsTold() {
        ShellFixture f;
        const QUrl own = f.fake.baseUrl();
        const QByteArray local = own.toString().toUtf8() + "/help/welcome?k=2";
        QUrl elsewhere = own;
        // Picks a neighbouring port that is still valid: 50000 becomes 49999, and port 1 becomes 2
        // because 0 would not do.
        elsewhere.setPort(own.port() == 1 ? 2 : own.port() - 1);
        // In order: an address on the service itself, the same host on another port, and a secure
        // address that passes the check, so that the last round can fail at the browser alone.
        f.fake.routeSequence("POST", "/me/help-access",
                             {FakeReply::json(200, "{\"url\":\"" + local + "\"}"),
                              FakeReply::json(200, "{\"url\":\"" + elsewhere.toString().toUtf8() + "/help\"}"),
                              FakeReply::json(200, "{\"url\":\"https://help.example.org/s\"}")});
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        QVERIFY(showShell(harness, navigator, *state));

        // The service this client talks to, on this computer, may hand out a plain address.
        QVERIFY(harness.click("shell-help"));
        QTRY_COMPARE(f.platform.urlOpener.opened.size(), 1);
        QCOMPARE(f.platform.urlOpener.opened.first(), QUrl(QString::fromUtf8(local)));
        QVERIFY(!navigator.snackBars()->shown());

        // Another port on the same computer is not that service.
        QVERIFY(harness.click("shell-help"));
        QVERIFY(harness.waitForShown("snack-bar"));
        QCOMPARE(harness.text("snack-bar-text"), l10n::t("helpOpenFailed"));
        QCOMPARE(f.platform.urlOpener.opened.size(), 1);
        navigator.snackBars()->dismiss();

        // A browser that does not start is told as such.
        f.platform.urlOpener.succeed = false;
        QVERIFY(harness.click("shell-help"));
        // Polls for the text and not for a bar, so a bar still closing from the step before, with
        // its other message, does not count.
        QVERIFY(harness.waitFor([&] { return harness.text("snack-bar-text") == l10n::t("helpBrowserFailed"); }));
    }

    void helpAddressesTheBrowserMayBeHanded_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("allowed");
        const QString local = QStringLiteral("http://127.0.0.1:8787");
        // A secure address passes with any service as long as it names a host. A plain one passes
        // just when the service is itself plain, on a loopback host, and has the same host and
        // port.
        QTest::newRow("https anywhere") << "https://help.example.org/a" << "https://api.example.org" << true;
        QTest::newRow("http elsewhere") << "http://help.example.org/a" << local << false;
        QTest::newRow("http on the local service") << "http://127.0.0.1:8787/help" << local << true;
        QTest::newRow("localhost service") << "http://localhost:8787/help" << "http://localhost:8787" << true;
        QTest::newRow("ipv6 loopback") << "http://[::1]:8787/help" << "http://[::1]:8787" << true;
        QTest::newRow("another port") << "http://127.0.0.1:9000/help" << local << false;
        QTest::newRow("another loopback host") << "http://127.0.0.2:8787/help" << local << false;
        QTest::newRow("plain service not on this computer")
            << "http://api.example.org/help" << "http://api.example.org" << false;
        // The service here is secure, so the plain address differs in scheme and, by default, in
        // port: 80 against 443.
        QTest::newRow("http beside a secure service") << "http://127.0.0.1/help" << "https://127.0.0.1" << false;
        QTest::newRow("a file") << "file:///etc/passwd" << local << false;
        QTest::newRow("no host") << "https:///x" << local << false;
    }
    void helpAddressesTheBrowserMayBeHanded() {
        QFETCH(QString, address);
        QFETCH(QString, base);
        QFETCH(bool, allowed);
        QCOMPARE(helpAddressAllowed(QUrl(address), base), allowed);
    }

    void pickNoticesOfScreensWithoutAHandlerShowInTheWindow() {
        ShellFixture f;
        auto state = f.make();
        AppNavigator navigator;
        QmlHarness harness(QSize(1200, 800));
        // The frame has to be up before the pick, since the notice is looked for in its window.
        QVERIFY(showShell(harness, navigator, *state));
        QTemporaryDir dir;
        QFile scan(dir.filePath(QStringLiteral("party.jpg")));
        QVERIFY(scan.open(QIODevice::WriteOnly));
        // The name says photo but the bytes do not, so the refusal has to come from the content.
        // Closing the file writes the bytes out before the pick reads them.
        scan.write("these bytes are no photo");
        scan.close();
        // Queues the answer of the next open dialog, so the pick goes on without a user.
        f.platform.fileDialogs.nextOpen << QStringList{scan.fileName()};
        // A screen that picks a photo and gives no handler of its own.
        QObject screen;
        const QList<PickedImageFile> kept = await(pickImages(&screen, PickImagesOptions()));
        // The refused file is left out of the result, so the caller gets an empty list while the
        // window names the file.
        QVERIFY(kept.isEmpty());
        QVERIFY(harness.waitForShown("media-unsupported-note"));
        QVERIFY(harness.text("snack-bar-text").contains(QStringLiteral("party.jpg")));
    }
};

PELARVINDE_TEST(ShellSessionTest)
#include "tst_shellsession.moc"
