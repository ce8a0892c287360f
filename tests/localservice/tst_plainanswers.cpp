// What the local service tells a newcomer, through the real client where it has one:
// six-digit mail codes, the methods of sign-in it truly offers, the terms and privacy
// pages the login page opens, and searches whose words are separated by spaces.
#include "../api/apifixture.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "accounts.h"
#include "auth/login/mailcodes.h"
#include "service.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QImage>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {

const QString plainPassword = QStringLiteral("coral-reef-2024!");

} // namespace

class PlainAnswersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
    }

    void mailedCodesAreSixDigitsAndServeOnce() {
        const QString email = QStringLiteral("six@example.org");
        await(m_api->registerAccount(email, plainPassword, std::nullopt));
        const QString verify = m_svc.mailCode(email, QStringLiteral("verify"));
        static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
        QVERIFY2(sixDigits.match(verify).hasMatch(), qPrintable(verify));
        // As a person types it: spaced out, or pasted with a word around it.
        await(m_api->verifyEmail(normalizeEmailCode(verify.left(3) + QStringLiteral(" ") + verify.mid(3))));
        QVERIFY(apiFailure(m_api->verifyEmail(verify)));

        QStringList codes;
        for (int i = 0; i < 5; ++i) {
            (void)await(m_api->requestMagicLink(email));
            codes << m_svc.mailCode(email, QStringLiteral("magic"));
            QVERIFY2(sixDigits.match(codes.last()).hasMatch(), qPrintable(codes.last()));
        }
        // Signed in through a client of its own, which then follows that session.
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        HttpPelarvindeApi own(QStringLiteral("macos"), nullptr, options);
        const Session session =
            await(own.consumeMagicLink(std::nullopt, normalizeEmailCode(QStringLiteral("Code: ") + codes.last())));
        QVERIFY(session.accessToken);
        QVERIFY(apiFailure(own.consumeMagicLink(std::nullopt, codes.last())));
        // A code of one kind opens nothing of another.
        QVERIFY(apiFailure(m_api->verifyEmail(codes.first())));
    }

    // Six digits are few: among many codes live at once, none is handed out twice, or one
    // diver's code would open another's account.
    void liveMailCodesNeverRepeat() {
        QTemporaryDir dir;
        localservice::Service service({dir.path()});
        QVERIFY(service.open(nullptr));
        const QString user = localservice::createUser(service, QStringLiteral("many@example.org"), plainPassword, true);
        for (int i = 0; i < 2500; ++i)
            localservice::mailCode(service, user, QStringLiteral("many@example.org"), QStringLiteral("magic"));
        QCOMPARE(service.store().value(QStringLiteral("SELECT COUNT(DISTINCT code_hash) FROM mail_codes")).toInt(),
                 2500);
    }

    void noProviderOrPasskeyIsOffered() {
        const AuthChallenge offered = await(m_api->authChallenge());
        QVERIFY(offered.magicLink);
        QVERIFY(!offered.google);
        QVERIFY(!offered.microsoft);
        QVERIFY(!offered.passkeys);
        const QString token = signUp(m_svc, QStringLiteral("methods@example.org"));
        const AuthMethods methods = await(m_api->authMethods(token));
        QVERIFY(methods.identities.isEmpty());
        QVERIFY(methods.passkeys.isEmpty());
        // Every step of either answers a plain refusal that says so, not a missing operation.
        const QString base = m_svc.baseUrl();
        const struct {
            QByteArray method;
            const char *path;
            const char *says;
        } steps[] = {
            {"POST", "/auth/oidc/google/start", "providers"},
            {"GET", "/auth/oidc/microsoft/pending?state=x", "providers"},
            {"POST", "/auth/oidc/handoff", "providers"},
            {"POST", "/auth/passkeys/login/options", "passkeys"},
            {"POST", "/auth/passkeys/login", "passkeys"},
            {"POST", "/auth/passkeys/register/options", "passkeys"},
            {"POST", "/auth/passkeys/register", "passkeys"},
        };
        for (const auto &step : steps) {
            const RawAnswer a = rawRequest(step.method, QUrl(base + QLatin1String(step.path)),
                                           step.method == "GET" ? QByteArray() : "{}", bearer(token));
            QVERIFY2(a.status == 404 && a.body.contains(step.says), step.path);
        }
    }

    void theTermsAndPrivacyPagesAreServed_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("says");
        QTest::newRow("terms") << "/voorwaarden"
                               << "Terms of use";
        QTest::newRow("privacy") << "/privacy"
                                 << "sends nothing to anyone";
    }

    void theTermsAndPrivacyPagesAreServed() {
        QFETCH(QString, path);
        QFETCH(QString, says);
        const RawAnswer page = rawRequest("GET", QUrl(m_svc.baseUrl() + path));
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        QVERIFY2(page.body.contains(says.toUtf8()), page.body.constData());
    }

    // The welcome deck's and the tip strip's clips and stills, at the addresses the client
    // opens: a video its player reads from the first bytes, and a picture.
    void theMarketingClipsAndStillsAreServed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("first dive") << "first-dive.mp4" << QByteArray("video/mp4");
        QTest::newRow("first dive still") << "first-dive-thumb.jpg" << QByteArray("image/jpeg");
        QTest::newRow("add a site") << "add-site.mp4" << QByteArray("video/mp4");
        QTest::newRow("add a site still") << "add-site-thumb.jpg" << QByteArray("image/jpeg");
    }
    void theMarketingClipsAndStillsAreServed() {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        const RawAnswer a = rawRequest(
            "GET", QUrl(m_svc.baseUrl() + QStringLiteral("/site-assets/assets/marketing/") + name));
        QCOMPARE(a.status, 200);
        QCOMPARE(a.contentType, type);
        if (type == "image/jpeg") {
            QCOMPARE(QImage::fromData(a.body, "JPEG").size(), QSize(640, 360));
        } else {
            // An MP4 that starts with its file type and keeps its index in front.
            QCOMPARE(a.body.mid(4, 4), QByteArray("ftyp"));
            QVERIFY(a.body.indexOf("moov") < a.body.indexOf("mdat"));
            QVERIFY(a.body.size() > 10'000);
        }
        QCOMPARE(rawRequest("GET",
                            QUrl(m_svc.baseUrl() + QStringLiteral("/site-assets/assets/marketing/other.mp4")))
                     .status,
                 404);
    }

    void aSearchKeepsTheWordsAfterASpace() {
        const QString token = signUp(m_svc, QStringLiteral("search@example.org"));
        for (const char *name : {"Den Osse", "Dennenbos", "C+ Reef"}) {
            NewSite site;
            site.name = QString::fromLatin1(name);
            (void)await(m_api->createSite(token, site));
        }
        const auto names = [&](const QString &query) {
            QStringList out;
            for (const NamedEntity &hit : await(m_api->searchSites(token, query)))
                out << hit.name;
            return out;
        };
        QCOMPARE(names(QStringLiteral("Den O")), QStringList{QStringLiteral("Den Osse")});
        QCOMPARE(names(QStringLiteral("C+")), QStringList{QStringLiteral("C+ Reef")});
        // A form-encoded query, as browsers and other clients send it, reads the same.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_svc.port());
        QVERIFY(socket.waitForConnected(5'000));
        socket.write("GET /sites?q=Den+O HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_svc.port()) +
                     "\r\nAuthorization: Bearer " + token.toUtf8() + "\r\nConnection: close\r\n\r\n");
        QByteArray form;
        QTRY_VERIFY_WITH_TIMEOUT((form += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState),
                                 5'000);
        form += socket.readAll();
        QVERIFY2(form.startsWith("HTTP/1.1 200"), form.constData());
        QVERIFY2(form.contains("Den Osse"), form.constData());
        QVERIFY(!form.contains("Dennenbos"));
    }

private:
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
};

PELARVINDE_TEST(PlainAnswersTest)
#include "tst_plainanswers.moc"
