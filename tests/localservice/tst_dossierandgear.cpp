// The personal dossier and the equipment through the real client against the local
// service: details and medical data kept as sent, certifications with card photos, shares
// whose mailed link shows exactly what was shared, and equipment with its media, service
// dates and log.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// The qualified call is needed: inside this namespace the plain name finds only this one-argument
// function, which hides the helper's version with a size.
QByteArray pngBytes(QColor colour) {
    return testing::pngBytes(8, 8, colour);
}

} // namespace

// The tests share one account and build on each other in the order declared. The share test looks
// for "Penicillin" and "Leiden", which personalAndMedicalDetails saved, and counts two
// certifications, so no earlier test may create one.
class DossierAndGearTest : public QObject {
    Q_OBJECT

    template <typename T> static std::optional<ApiException> refusalOf(QCoro::Task<T> task) {
        // Gives the refusal, or nullopt when the call succeeded, so QVERIFY(refusalOf(...)) fails
        // on a call that was let through. It tells that the call was refused, not why. Exceptions
        // of other types pass on and fail the test.
        try {
            await(std::move(task));
        } catch (const ApiException &e) {
            // Returned by value, so a more derived exception is cut down to its ApiException part.
            return e;
        }
        return std::nullopt;
    }

    // Finds the link mailed to an address by reading the mailbox file in the service's data
    // directory. Empty if the file cannot be opened or holds no share for that address.
    QString shareLink(const QString &email) const {
        QFile file(m_svc.dataDir() + QStringLiteral("/mailbox.txt"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QString link;
        // A line such as "to=A kind=share link=L" gives A as the first capture and L as the
        // second. Both run up to the next white space, and mails of another kind do not match.
        const QRegularExpression line(QStringLiteral("to=(\\S+) kind=share link=(\\S+)"));
        // Each match overwrites the one before, so the last mail in the file wins when an address
        // got several. The address is compared exactly, case included.
        for (const QString &l : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (const auto m = line.match(l); m.hasMatch() && m.captured(1) == email) link = m.captured(2);
        return link;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        // The service is started first, since the client is given its address when it is built.
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("dossier@example.org"));
        QVERIFY(!m_token.isEmpty());
    }

    void personalAndMedicalDetails() {
        PersonalDetails d;
        d.address = QStringLiteral("Kade 1");
        d.country = QStringLiteral("NL");
        d.heightCm = 182.5;
        d.sex = QStringLiteral("female");
        const PersonalDetails saved = await(m_api->patchPersonal(m_token, d));
        // The save's own answer is checked here, and the stored values further down by a separate
        // read.
        QCOMPARE(saved.heightCm, std::optional<double>(182.5));
        // Left out of a later save, height and sex stay; an empty text clears.
        PersonalDetails again;
        // Assigning a null QString still gives the field a value, unlike heightCm and sex, which
        // are not set at all. That is the difference between clearing a detail and leaving it
        // alone.
        again.address = QString();
        // This city serves again in the share test, where it must not appear on a shared page.
        again.city = QStringLiteral("Leiden");
        await(m_api->patchPersonal(m_token, again));
        const PersonalDetails read = await(m_api->getPersonal(m_token));
        QVERIFY(!read.address);
        QCOMPARE(read.city, std::optional<QString>(QStringLiteral("Leiden")));
        QCOMPARE(read.heightCm, std::optional<double>(182.5));
        QCOMPARE(read.sex, std::optional<QString>(QStringLiteral("female")));

        MedicalDetails m;
        m.bloodType = QStringLiteral("AB");
        m.allergies = QStringLiteral("Penicillin");
        await(m_api->putMedical(m_token, m));
        const MedicalDetails medical = await(m_api->getMedical(m_token));
        QCOMPARE(medical.bloodType, std::optional<QString>(QStringLiteral("AB")));
        // The rhesus factor was never set and must come back as absent, not as some default.
        QVERIFY(!medical.rhesus);
        QCOMPARE(medical.allergies, std::optional<QString>(QStringLiteral("Penicillin")));
    }

    void contactsAndInsurance() {
        const EmergencyItem ice = await(m_api->createEmergencyContact(m_token, std::nullopt, QStringLiteral("Mia"),
                                                                      QStringLiteral("+31 6 1234")));
        QCOMPARE(await(m_api->listEmergencyContacts(m_token)).size(), 1);
        // The contact made before and the list checked after the deletion show that this refused
        // one left nothing behind: the list ends up empty.
        QVERIFY(refusalOf(m_api->createEmergencyContact(m_token, QStringLiteral("bob@"), QStringLiteral("Bob"),
                                                        std::nullopt)));
        await(m_api->deleteEmergencyContact(m_token, ice.id));
        QVERIFY(await(m_api->listEmergencyContacts(m_token)).isEmpty());
        const InsuranceItem ins =
            await(m_api->createInsurance(m_token, QStringLiteral("DAN"), std::nullopt, std::nullopt));
        QCOMPARE(ins.company, std::optional<QString>(QStringLiteral("DAN")));
        await(m_api->deleteInsurance(m_token, ins.id));
        // The second deletion of the same id must be refused, which shows that the first one
        // removed the record.
        QVERIFY(refusalOf(m_api->deleteInsurance(m_token, ins.id)));
    }

    // A certification with a card photo shared by e-mail: the mailed link shows that
    // certification and nothing else of the dossier; a medical share shows the medical data.
    void sharesShowExactlyWhatWasShared() {
        const CertificationItem open = await(m_api->createCertification(
            m_token, QStringLiteral("PADI"), QStringLiteral("Open Water"), QStringLiteral("OW-1")));
        // Never shared: its "SSI" is what the shared page is searched for to show that nothing
        // else leaked into it.
        const CertificationItem other =
            await(m_api->createCertification(m_token, QStringLiteral("SSI"), QStringLiteral("Deep"), std::nullopt));
        MediaUploadOptions front;
        front.role = QStringLiteral("front");
        await(m_api->uploadEntityMedia(m_token, pngBytes(Qt::red), QStringLiteral("image/png"), open.id,
                                       QStringLiteral("certification"), QStringLiteral("front.png"), front));
        const QList<CertificationItem> certs = await(m_api->listCertifications(m_token));
        QCOMPARE(certs.size(), 2);
        // The certification with the photo was made first and is expected first in the list. Only
        // a front was uploaded, so the back must be absent.
        QVERIFY(certs.first().front().has_value());
        QVERIFY(!certs.first().back().has_value());

        // More than 90 days, or a malformed address, is refused.
        QVERIFY(refusalOf(m_api->createDisclosure(m_token, QStringLiteral("instructor"), 91,
                                                  QStringLiteral("teacher@example.org"), {open.id},
                                                  QStringLiteral("certification"))));
        // Thirty days are accepted in the share made next, so the address alone can be the reason
        // for this refusal.
        QVERIFY(refusalOf(m_api->createDisclosure(m_token, QStringLiteral("instructor"), 30, QStringLiteral("bob@"),
                                                  {open.id}, QStringLiteral("certification"))));
        const PersonalDisclosure share =
            await(m_api->createDisclosure(m_token, QStringLiteral("instructor"), 30,
                                          QStringLiteral("teacher@example.org"), {open.id},
                                          QStringLiteral("certification")));
        QCOMPARE(share.certificationIds, QStringList{open.id});
        // Only the upper limit is checked, not the 30 days asked for. Ninety days are
        // 7,776,000,000 milliseconds, more than 32 bits hold, hence the LL.
        QVERIFY(share.expiresAt.msecs() <= QDateTime::currentMSecsSinceEpoch() + 90LL * 86'400'000);
        const QString link = shareLink(QStringLiteral("teacher@example.org"));
        QVERIFY(!link.isEmpty());
        // Opened without a token, as the addressee has nothing but the link.
        const RawAnswer page = rawRequest("GET", QUrl(link));
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        QVERIFY2(html.contains(QStringLiteral("PADI")) && html.contains(QStringLiteral("Open Water")) &&
                     html.contains(QStringLiteral("OW-1")),
                 qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("SSI")));
        // This and the next check mean something only because personalAndMedicalDetails stored
        // both texts in this account earlier.
        QVERIFY(!html.contains(QStringLiteral("Penicillin")));
        QVERIFY(!html.contains(QStringLiteral("Leiden")));

        // A medical share names no certifications, so the list of ids is empty.
        const PersonalDisclosure medical = await(m_api->createDisclosure(
            m_token, QStringLiteral("doctor"), 7, QStringLiteral("doc@example.org"), {}, QStringLiteral("medical")));
        const QString medicalHtml =
            QString::fromUtf8(rawRequest("GET", QUrl(shareLink(QStringLiteral("doc@example.org")))).body);
        QVERIFY2(medicalHtml.contains(QStringLiteral("Penicillin")), qPrintable(medicalHtml));
        QVERIFY(!medicalHtml.contains(QStringLiteral("PADI")));
        QVERIFY(!medicalHtml.contains(QStringLiteral("Leiden")));

        // Revoked, the page is gone.
        await(m_api->revokeDisclosure(m_token, share.id));
        // Only the text is checked here; it sets an ended share apart from the unknown links
        // below, which must answer 404 without it.
        QVERIFY(rawRequest("GET", QUrl(link)).body.contains("This share has ended."));
        // A link never handed out is no share that ended.
        for (const char *unknown : {"/shared/personal/not-a-token", "/shared/personal/x"}) {
            const RawAnswer none = rawRequest("GET", QUrl(m_svc.baseUrl() + QLatin1String(unknown)));
            QCOMPARE(none.status, 404);
            QVERIFY(!none.body.contains("This share has ended."));
        }
        const QList<PersonalDisclosure> outgoing = await(m_api->listOutgoingDisclosures(m_token));
        // The two refused shares are not listed, while the revoked one stays with its time of
        // revocation. The newest comes first: the medical share was made after the other.
        QCOMPARE(outgoing.size(), 2);
        QCOMPARE(outgoing.last().id, share.id);
        QVERIFY(outgoing.last().revokedAt.has_value());
        QCOMPARE(outgoing.first().id, medical.id);
        await(m_api->deleteCertification(m_token, other.id));
    }

    // A share from someone the addressee has no chat with stands in the chat list as a
    // conversation of its own until the addressee marks it seen; the mark is kept.
    void aShareIsAChatOfItsOwnUntilSeen() {
        // A fresh account, so that its chat list holds nothing but the two shares made below.
        const QString addressee = signUp(m_svc, QStringLiteral("addressee@example.org"));
        QVERIFY(!addressee.isEmpty());
        const CertificationItem cert = await(m_api->createCertification(
            m_token, QStringLiteral("CMAS"), QStringLiteral("Two Star"), std::nullopt));
        // The address is written with capitals here though the account was signed up without them;
        // the share must still reach it.
        const PersonalDisclosure share =
            await(m_api->createDisclosure(m_token, QStringLiteral("school"), 10, QStringLiteral("Addressee@Example.org"),
                                          {cert.id}, QStringLiteral("certification")));
        const PersonalDisclosure medical = await(m_api->createDisclosure(
            m_token, QStringLiteral("doctor"), 3, QStringLiteral("addressee@example.org"), {}, QStringLiteral("medical")));

        QList<ChatSummary> chats = await(m_api->listChats(addressee));
        QCOMPARE(chats.size(), 2);
        // The medical share was made last and stands first. An absent id becomes an empty text, so
        // it fails the comparison and is not read from an empty optional.
        QCOMPARE(chats.at(0).disclosureId.value_or(QString()), medical.id);
        QCOMPARE(chats.at(0).kind, QStringLiteral("medical_share"));
        QCOMPARE(chats.at(1).disclosureId.value_or(QString()), share.id);
        QCOMPARE(chats.at(1).kind, QStringLiteral("certification_share"));
        // No link joins the two accounts, so linkId is empty, but the sender must still be named
        // as the peer.
        QVERIFY(chats.at(1).linkId.isEmpty());
        QVERIFY(!chats.at(1).peerUserId.isEmpty());
        // The sender's own chat list does not show the shares it gave.
        QVERIFY(await(m_api->listChats(m_token)).isEmpty());

        await(m_api->markDisclosureSeen(addressee, share.id));
        chats = await(m_api->listChats(addressee));
        QCOMPARE(chats.size(), 1);
        QCOMPARE(chats.first().disclosureId.value_or(QString()), medical.id);
        // Starts as false, so the test also fails if the share is missing from the incoming list
        // after it was marked.
        bool marked = false;
        for (const PersonalDisclosure &d : await(m_api->listIncomingDisclosures(addressee)))
            if (d.id == share.id) marked = d.seenAt.has_value();
            else QVERIFY(!d.seenAt.has_value());
        QVERIFY(marked);
        // Only the addressee marks a share seen.
        QVERIFY(refusalOf(m_api->markDisclosureSeen(m_token, medical.id)));
        // A revoked share leaves the chats too.
        await(m_api->revokeDisclosure(m_token, medical.id));
        // The medical share was never marked seen by the addressee, so its revocation is what
        // empties the list.
        QVERIFY(await(m_api->listChats(addressee)).isEmpty());
    }

    void equipmentMediaAndService() {
        // The same fields are used for the create and both later changes; what is set here goes
        // along with them unless replaced.
        EquipmentFields fields;
        fields.name = QStringLiteral("Regulator");
        Json details = Json::object();
        details["purchased_on"] = "2024-05-10";
        details["retired"] = false;
        fields.details = details;
        fields.purchasedOn = Instant::parseIso(std::string_view("2024-05-10"));
        fields.servicedOn = Instant::parseIso(std::string_view("2024-05-09"));
        // Serviced before its purchase, a new item is refused; second-hand it is not.
        QVERIFY(refusalOf(m_api->createEquipment(m_token, fields)));
        // The service date, one day before the purchase, has to go, or the create below would be
        // refused again.
        fields.servicedOn.reset();
        const EquipmentItem item = await(m_api->createEquipment(m_token, fields));
        QVERIFY(!item.retiredAt);

        MediaUploadOptions gallery;
        const QString photo = await(m_api->uploadEntityMedia(m_token, pngBytes(Qt::blue), QStringLiteral("image/png"),
                                                             item.id, QStringLiteral("personal_equipment"),
                                                             QStringLiteral("reg.png"), gallery));
        QCOMPARE(await(m_api->listEquipment(m_token)).first().media.size(), 1);
        await(m_api->detachMedia(m_token, item.id, QStringLiteral("personal_equipment"), photo));
        QVERIFY(await(m_api->listEquipment(m_token)).first().media.isEmpty());
        // A second detach of the same media answers 404.
        QVERIFY(refusalOf(m_api->detachMedia(m_token, item.id, QStringLiteral("personal_equipment"), photo)));

        ServiceLogFields entry;
        // One day before the purchase on 2024-05-10, which the log refuses as the create did.
        entry.servicedOn = Instant::parseIso(std::string_view("2024-05-09")).value();
        QVERIFY(refusalOf(m_api->createServiceLog(m_token, item.id, entry)));
        // Five days ahead leave the date in the future whatever the time zones of the test and the
        // service.
        entry.servicedOn = Instant::fromDateTime(QDateTime(QDate::currentDate().addDays(5), QTime(0, 0)));
        const auto future = refusalOf(m_api->createServiceLog(m_token, item.id, entry));
        QVERIFY(future);
        // After the purchase and in the past, so it is accepted. It is the only entry in the log,
        // as both earlier ones were refused.
        entry.servicedOn = Instant::parseIso(std::string_view("2024-06-01")).value();
        entry.price = 12.5;
        await(m_api->createServiceLog(m_token, item.id, entry));

        // The interval gives the next service from the newest entry; the overdue item is
        // the dashboard's gear to service until it is retired.
        Json withInterval = Json::object();
        // Twelve months from the entry of 2024-06-01 make 2025-06-01. That day must have passed by
        // the clock for serviceDue to hold.
        withInterval["service_every_months"] = 12;
        fields.details = withInterval;
        QVERIFY(await(m_api->patchEquipment(m_token, item.id, fields)).serviceDue);
        const QList<DashboardGearDueView> due = await(m_api->getDashboard(m_token)).gearDue;
        QCOMPARE(due.size(), 1);
        QCOMPARE(due[0].id, item.id);
        QCOMPARE(due[0].reason, std::optional<QString>(QStringLiteral("date")));
        QCOMPARE(due[0].nextServiceOn->toIsoDay(), QStringLiteral("2025-06-01"));
        // The interval stays in the object, so the next service date and serviceDue are unchanged;
        // retirement only takes the item off the dashboard.
        withInterval["retired"] = true;
        fields.details = withInterval;
        const EquipmentItem patched = await(m_api->patchEquipment(m_token, item.id, fields));
        QVERIFY(patched.retiredAt.has_value());
        QCOMPARE(patched.nextServiceOn->toIsoDay(), QStringLiteral("2025-06-01"));
        QVERIFY(patched.serviceDue);
        QVERIFY(await(m_api->getDashboard(m_token)).gearDue.isEmpty());
    }

private:
    LocalService m_svc;
    // Declared after the service and so destroyed before it.
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
};

PELARVINDE_TEST(DossierAndGearTest)
#include "tst_dossierandgear.moc"
