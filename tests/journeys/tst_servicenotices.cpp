// The notices the service raises for reasons of its own reach the inbox behind the bell,
// and each opens its screen from there: an item due for its service its equipment page, a
// trip a buddy shared its dossier, and a site the catalogue took the globe at that site.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "journey.h"
#include "root/pelarvindeappstate.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using journeys::Journey;

namespace {

// The id of the account's newest notice of the kind, asked behind the window.
QString noticeId(Journey &j, const QString &token, const QString &kind) {
    // The status of the answer is not looked at. A body that is not a JSON array gives an empty
    // one, so the loop finds nothing and the caller gets an empty string, which each test rejects
    // with QVERIFY before it opens the window.
    const testing::RawAnswer a = testing::rawRequest(
        "GET", QUrl(j.service.baseUrl() + QStringLiteral("/me/notifications")), {}, testing::bearer(token));
    // The first match in the service's own order is returned, so this is the newest only as long
    // as the list starts with the newest.
    for (const QJsonValue n : QJsonDocument::fromJson(a.body).array())
        if (n[QStringLiteral("kind")].toString() == kind) return n[QStringLiteral("id")].toString();
    return {};
}

// From the bell: the inbox lists the notice, whose button opens its screen.
bool openFromInbox(Journey &j, const QString &id) {
    // The helper reports through its result because QVERIFY2 returns from the function it stands
    // in without a value; the caller turns false into a failure with j.why().
    if (!j.press(QStringLiteral("shell-inbox")) || !j.waitShown(QStringLiteral("open-inbox-sheet")))
        return false;
    // The button's key ends in the notice's id, so another notice in the list cannot be opened by
    // mistake.
    if (!j.waitShown(QStringLiteral("open-inbox-open-") + id)) return false;
    j.shoot(QStringLiteral("inbox-") + id.left(8));
    // Waiting for the sheet to go keeps the checks that follow from running while the inbox is
    // still up.
    return j.press(QStringLiteral("open-inbox-open-") + id) && j.waitGone(QStringLiteral("open-inbox-sheet"));
}

} // namespace

// Each test has its own Journey and goes in the same order: start the service, make the accounts,
// cause the notice through the API, read its id, and only then launch the window and sign in. The
// notice thus exists before the inbox is first opened, and the id picks out its button.
class ServiceNoticesJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anItemDueForItsServiceOpensTheEquipmentPage() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("due@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        EquipmentFields regulator;
        regulator.name = QStringLiteral("Regulator Mk25");
        // Bought 24 months ago with service every 12 months, the item is a year overdue. Counting
        // back from today keeps that true whenever the test runs, and noon stays on the same
        // calendar day in UTC for offsets under twelve hours.
        regulator.purchasedOn =
            Instant::fromDateTime(QDateTime(QDate::currentDate().addYears(-2), QTime(12, 0)));
        regulator.details = JsonBox(Json::parse(R"({"service_every_months":12})"));
        const QString itemId = testing::await(j.api().createEquipment(token, regulator)).id;
        QVERIFY(!itemId.isEmpty());
        // Asked once, without a retry: the notice has to be there by the time the creation is
        // answered.
        const QString notice = noticeId(j, token, QStringLiteral("equipment_service_due"));
        QVERIFY(!notice.isEmpty());

        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(openFromInbox(j, notice), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("equipment-page")), j.why());
        // The page can be shown before its item's name is, so the text is polled; a failure prints
        // what the page showed instead.
        QVERIFY2(j.waitFor([&] {
            return j.shownText(QStringLiteral("equipment-page")).contains(QStringLiteral("Regulator Mk25"));
        }),
                 qPrintable(j.shownText(QStringLiteral("equipment-page"))));
        j.shoot(QStringLiteral("notice-equipment"));
    }

    void aTripABuddySharedOpensItsDossier() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("shared.with@example.org");
        const QString diverToken = j.createAccount(diver);
        const QString ownerToken = j.createAccount(QStringLiteral("shares.trip@example.org"));
        QVERIFY2(!diverToken.isEmpty() && !ownerToken.isEmpty(), j.why());
        const QString card = j.createBuddy(ownerToken, QStringLiteral("Noor"));
        // The owner's card for Noor is tied to the diver's account first, so the trip is shared
        // with a buddy and not with a stranger.
        QVERIFY2(j.linkBuddy(ownerToken, card, diverToken, diver), j.why());
        NewCatalogGroup trip;
        trip.kind = QStringLiteral("trip");
        trip.name = QStringLiteral("Komodo 2025");
        const QString tripId = testing::await(j.api().createCatalogGroup(ownerToken, trip)).id;
        // The viewers request names the account by its id, which the diver's own token gets from
        // /me.
        const testing::RawAnswer me = testing::rawRequest(
            "GET", QUrl(j.service.baseUrl() + QStringLiteral("/me")), {}, testing::bearer(diverToken));
        const QString diverId =
            QJsonDocument::fromJson(me.body).object().value(QStringLiteral("id")).toString();
        // Sent with the owner's token, as the trip is the owner's. Checking for 201 makes a
        // refused share fail here rather than as a missing notice below.
        QCOMPARE(testing::rawRequest(
                     "POST", QUrl(j.service.baseUrl() + QStringLiteral("/trips/%1/viewers").arg(tripId)),
                     QStringLiteral(R"({"user_id":"%1"})").arg(diverId).toUtf8(), testing::bearer(ownerToken))
                     .status,
                 201);
        // Read with the diver's token, since the notice goes to the one the trip is shared with.
        const QString notice = noticeId(j, diverToken, QStringLiteral("trip_shared"));
        QVERIFY(!notice.isEmpty());

        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        QVERIFY2(openFromInbox(j, notice), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-dossier-page")), j.why());
        QVERIFY2(j.waitFor([&] {
            return j.text(QStringLiteral("trip-dossier-name")) == QStringLiteral("Komodo 2025");
        }),
                 qPrintable(j.text(QStringLiteral("trip-dossier-name"))));
        j.shoot(QStringLiteral("notice-trip"));
    }

    void aSiteTheCatalogueTookOpensOnTheGlobe() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("suggests@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const testing::RawAnswer site = testing::rawRequest(
            "POST", QUrl(j.service.baseUrl() + QStringLiteral("/sites")),
            R"({"name":"Gorgonian Garden","country_code":"MT","region":"Gozo","water_type":"salt",)"
            R"("latitude":36.07,"longitude":14.19})",
            testing::bearer(token));
        const QString siteId =
            QJsonDocument::fromJson(site.body).object().value(QStringLiteral("id")).toString();
        // Nothing in the test approves the suggestion: the approval notice read next must already
        // exist once this request is answered.
        QCOMPARE(testing::rawRequest(
                     "POST",
                     QUrl(j.service.baseUrl() + QStringLiteral("/sites/%1/catalog-suggest").arg(siteId)),
                     "{}", testing::bearer(token))
                     .status,
                 201);
        const QString notice = noticeId(j, token, QStringLiteral("site_suggestion_approved"));
        QVERIFY(!notice.isEmpty());

        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        // The notice leads to the globe's selection panel, so the globe is waited for before the
        // inbox is opened over it.
        QVERIFY2(j.waitShown(QStringLiteral("globe-home")), j.why());
        QVERIFY2(openFromInbox(j, notice), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("selection-panel")), j.why());
        QVERIFY2(j.waitFor([&] {
            return j.text(QStringLiteral("selection-title")) == QStringLiteral("Gorgonian Garden");
        }),
                 qPrintable(j.text(QStringLiteral("selection-title"))));
        j.shoot(QStringLiteral("notice-site"));
    }
};

PELARVINDE_TEST(ServiceNoticesJourney)
#include "tst_servicenotices.moc"
