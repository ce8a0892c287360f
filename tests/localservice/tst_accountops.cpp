// The account sheet's operations against the local service: a new e-mail address and its
// confirmation, the help link, removing sign-in methods this service does not hand out,
// and an account deletion that takes the account's media files off the disk.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace testing;

namespace {

// Passes a null pointer where an offline engine could go, so these tests talk to the service with
// no dive queue or local store of their own.
struct AccountClient {
    explicit AccountClient(const QString &base) {
        HttpPelarvindeApi::Options options;
        options.baseUrl = base;
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
    }
    std::unique_ptr<HttpPelarvindeApi> api;
};

// The boundary in the content type must match the body: each part opens with two dashes and the
// boundary, and the closing line has two more dashes at its end. The empty line after the part's
// headers separates them from the image bytes.
QByteArray uploadForm(QByteArray *contentType) {
    // A real image is encoded instead of made-up bytes, because the deletion test later asks the
    // service for a thumbnail of it.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    *contentType = "multipart/form-data; boundary=acct";
    return "--acct\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\nContent-Type: "
           "image/jpeg\r\n\r\n" +
           bytes + "\r\n--acct--\r\n";
}

} // namespace

class AccountOpsTest : public QObject {
    Q_OBJECT

    template <typename T> static std::optional<ApiException> refusalOf(QCoro::Task<T> task) {
        // An empty result means the call went through. The exception is copied as an ApiException,
        // so the message can be compared afterwards but anything a derived type adds is lost.
        try {
            await(std::move(task));
        } catch (const ApiException &e) {
            return e;
        }
        return std::nullopt;
    }

    // The media ids among the files of the data folder.
    QStringList mediaFiles() const {
        // Lists plain files directly in the folder and leaves out subfolders. A folder that does
        // not exist yet gives an empty list.
        return QDir(m_svc.dataDir() + QStringLiteral("/media")).entryList(QDir::Files);
    }

    // Returns the new media id, or an empty string for any status but 201. Callers check for the
    // empty string before they use the id.
    QString upload(const QString &token) {
        QByteArray type;
        const QByteArray body = uploadForm(&type);
        auto headers = bearer(token);
        headers.append({"Content-Type", type});
        const RawAnswer a =
            rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/media/upload")), body, headers);
        // Takes the first id in the answer by pattern, without parsing the JSON. It expects no
        // space around the colon.
        const QRegularExpression id(QStringLiteral("\"id\":\"([^\"]+)\""));
        return a.status == 201 ? id.match(QString::fromUtf8(a.body)).captured(1) : QString();
    }

private Q_SLOTS:
    // Runs once before the first test, so the tests here share one service and its data. Each
    // signs up addresses of its own to keep out of the others' way.
    void initTestCase() {
        QVERIFY(m_svc.start());
        m_client = std::make_unique<AccountClient>(m_svc.baseUrl());
    }

    void anAddressChangeIsConfirmedByTheMailedCode() {
        QVERIFY(!signUp(m_svc, QStringLiteral("old@example.org")).isEmpty());
        QVERIFY(!signUp(m_svc, QStringLiteral("taken@example.org")).isEmpty());
        HttpPelarvindeApi &api = *m_client->api;
        const QString password = QStringLiteral("coral-reef-2024!");
        const QString token = *await(api.login(QStringLiteral("old@example.org"), password)).accessToken;

        // Each row has a single reason to be refused. The second differs from the account's
        // address only in case, so the comparison has to ignore case. The last column is the key
        // of the text the user is shown.
        const struct {
            const char *email;
            const char *password;
            const char *copy;
        } refused[] = {
            {"new@example.org", "wrong-password-1", "errCurrentPassword"},
            {"OLD@example.org", "coral-reef-2024!", "snackEmailUnchanged"},
            {"not-an-address", "coral-reef-2024!", "errValidEmail"},
        };
        for (const auto &r : refused) {
            const auto failure = refusalOf(
                api.changeEmail(token, QString::fromLatin1(r.password), QString::fromLatin1(r.email)));
            QVERIFY2(failure, r.email);
            QCOMPARE(failure->message, UiCopy::t(r.copy));
        }

        // An address another account holds is answered as a free one and mailed nothing, so
        // the answer tells nobody whether it has an account.
        const auto mails = [&](const QString &to) {
            QFile box(m_svc.dataDir() + QStringLiteral("/mailbox.txt"));
            // An unreadable mailbox gives -1, which cannot pass for zero mails. The count is of
            // the text "to=" followed by the address.
            return box.open(QIODevice::ReadOnly) ? box.readAll().count(("to=" + to).toUtf8()) : -1;
        };
        // Signing up may already have mailed this address, so the count is taken before the
        // request and must be the same after it. Comparing with zero would be wrong.
        const qsizetype takenMails = mails(QStringLiteral("taken@example.org"));
        const EmailChange taken = await(api.changeEmail(token, password, QStringLiteral("taken@example.org")));
        const EmailChange free = await(api.changeEmail(token, password, QStringLiteral("free@example.org")));
        QCOMPARE(taken.pendingEmail, QStringLiteral("taken@example.org"));
        QCOMPARE(free.pendingEmail, QStringLiteral("free@example.org"));
        // The answers differ in the pending address, which only repeats what was asked. The
        // remaining fields must agree, or they would give away which address is in use.
        QCOMPARE(taken.email, free.email);
        QCOMPARE(taken.emailVerified, free.emailVerified);
        QCOMPARE(mails(QStringLiteral("taken@example.org")), takenMails);
        // This also shows that the mailbox was readable, so the equal counts above were not two
        // failed reads.
        QCOMPARE(mails(QStringLiteral("free@example.org")), 1);

        // The confirmed address stays the account's until the new one confirms its code.
        const EmailChange change = await(api.changeEmail(token, password, QStringLiteral("new@example.org")));
        QCOMPARE(change.email, QStringLiteral("old@example.org"));
        QVERIFY(change.emailVerified);
        QCOMPARE(change.pendingEmail, QStringLiteral("new@example.org"));
        // The answer must not carry the code itself. Otherwise the change could be confirmed
        // without access to the new mailbox.
        QVERIFY(!change.verificationToken);
        const EmailState unconfirmed = await(api.meEmailState(token));
        QCOMPARE(unconfirmed.email, std::optional<QString>(QStringLiteral("old@example.org")));
        QVERIFY(unconfirmed.verified);
        await(api.verifyEmail(m_svc.mailCode(QStringLiteral("new@example.org"), QStringLiteral("verify"))));
        // The same access token is used before and after the confirmation, so changing the address
        // does not end the session.
        const EmailState confirmed = await(api.meEmailState(token));
        QCOMPARE(confirmed.email, std::optional<QString>(QStringLiteral("new@example.org")));
        QVERIFY(confirmed.verified);
        QVERIFY(await(api.login(QStringLiteral("new@example.org"), password)).accessToken);
    }

    void theHelpLinkOpensOnceAndSignInMethodsAreNotThere() {
        const QString token = signUp(m_svc, QStringLiteral("help@example.org"));
        QVERIFY(!token.isEmpty());
        HttpPelarvindeApi &api = *m_client->api;
        const QUrl link = await(api.mintHelpAccess(token, QStringLiteral("nl")));
        QVERIFY(link.toString().startsWith(m_svc.baseUrl() + QStringLiteral("/help?")));
        // No token is sent with the link, so the link itself grants the access. That is why it
        // works for a single request, and why a used link and a guessed one both get 404.
        QCOMPARE(rawRequest("GET", link).status, 200);
        QCOMPARE(rawRequest("GET", link).status, 404);
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/help?access=guess"))).status, 404);

        // The account's own password, and nothing else to sign in with.
        const AuthMethods methods = await(api.authMethods(token));
        QVERIFY(methods.password);
        QVERIFY(methods.identities.isEmpty());
        QVERIFY(methods.passkeys.isEmpty());
        // The account has neither of these methods, so both calls must be refused, each with the
        // text the client keeps for that action.
        QCOMPARE(refusalOf(api.unlinkOidc(token, QStringLiteral("google")))->message, UiCopy::t("errUnlink"));
        QCOMPARE(refusalOf(api.deletePasskey(token, QStringLiteral("pk-1")))->message,
                 UiCopy::t("errPasskeyDelete"));
    }

    void deletingAnAccountRemovesItsMediaFiles() {
        const QString gone = signUp(m_svc, QStringLiteral("leaving@example.org"));
        // The second account is the control: its file must survive, or a deletion that emptied the
        // whole folder would pass as well.
        const QString stays = signUp(m_svc, QStringLiteral("staying@example.org"));
        QVERIFY(!gone.isEmpty() && !stays.isEmpty());
        const QString goneMedia = upload(gone);
        const QString keptMedia = upload(stays);
        QVERIFY(!goneMedia.isEmpty() && !keptMedia.isEmpty());
        // A preview variant is written beside the original when it is first asked for.
        QCOMPARE(rawRequest("GET",
                            QUrl(m_svc.baseUrl() + QStringLiteral("/media/") + goneMedia +
                                 QStringLiteral("/content?variant=thumb")),
                            {}, bearer(gone))
                     .status,
                 200);
        // Files are matched by the id within their names, so the original and the variants written
        // beside it are found together.
        const auto filesOf = [&](const QString &id) { return mediaFiles().filter(id); };
        // Without a file here, the empty list expected after the deletion would prove nothing.
        QVERIFY(!filesOf(goneMedia).isEmpty());

        // A client of its own: the shared one holds the session it signed in with.
        AccountClient leaving(m_svc.baseUrl());
        await(
            leaving.api->deleteAccount(gone, std::nullopt, std::nullopt, QStringLiteral("coral-reef-2024!")));
        // Comparing with an empty list, instead of testing for emptiness, lets a failure report
        // what was left behind.
        QCOMPARE(filesOf(goneMedia), QStringList());
        QVERIFY(!filesOf(keptMedia).isEmpty());
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/me")), {}, bearer(gone)).status,
                 401);
    }

private:
    // Declared before the client so that it is destroyed after it.
    LocalService m_svc;
    std::unique_ptr<AccountClient> m_client;
};

PELARVINDE_TEST(AccountOpsTest)
#include "tst_accountops.moc"
