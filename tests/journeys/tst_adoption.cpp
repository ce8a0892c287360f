// A diver's buddy, linked to an account of their own, is offered a copy of a dive they
// dived together; signed in, the buddy finds the offer in the logbook, adopts it, and the
// dive is then in the buddy's own logbook.
#include "journey.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/httppelarvindeapi.h"

#include <QTest>

using journeys::Journey;

class AdoptionJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void adoptADiveOfferedByTheOtherAccount() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("adopt.diver@example.org");
        const QString buddy = QStringLiteral("adopt.buddy@example.org");
        const QString diverToken = j.createAccount(diver);
        const QString buddyToken = j.createAccount(buddy);
        QVERIFY2(!diverToken.isEmpty() && !buddyToken.isEmpty(), j.why());
        const QString card = j.createBuddy(diverToken, QStringLiteral("Noa"));
        QVERIFY2(!card.isEmpty(), j.why());
        QVERIFY2(j.linkBuddy(diverToken, card, buddyToken, buddy), j.why());
        const QString diveId = j.createDive(diverToken, 27.0, 50, {card});
        QVERIFY2(!diveId.isEmpty(), j.why());
        testing::await(j.api().inviteDiveAdopt(diverToken, false, {card}, diveId));
        const auto offers = testing::await(j.api().listDiveAdopts(buddyToken));
        QCOMPARE(offers.size(), 1);
        const QString offer = offers.first().id;

        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(buddy), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        const QString row = QStringLiteral("logbook-adopt-") + offer;
        QVERIFY2(j.waitShown(row), j.why());
        j.shoot(QStringLiteral("adoption-offer"));
        // While it waits for an answer, the offer says nothing of a dive already added, and
        // it can be adopted.
        const QString adopt = QStringLiteral("logbook-adopt-yes-") + offer;
        QVERIFY2(j.waitShown(adopt), j.why());
        QVERIFY2(!j.shownText(row).contains(QStringLiteral("added to your logbook")),
                 qPrintable(j.shownText(row)));
        QVERIFY2(j.waitSteady(adopt), j.why());
        QVERIFY2(j.press(adopt), j.why());
        QVERIFY2(j.waitGone(row), qPrintable(j.shownText(row)));

        const QList<DiveListItem> own = j.dives(buddyToken);
        QCOMPARE(own.size(), 1);
        QVERIFY2(j.waitRow(own.first().id), j.why());
        QVERIFY2(j.text(QStringLiteral("logbook-dive-when-") + own.first().id)
                     .contains(QStringLiteral("27.0 m · 50 min")),
                 qPrintable(j.text(QStringLiteral("logbook-dive-when-") + own.first().id)));
        QVERIFY(testing::await(j.api().listDiveAdopts(buddyToken)).isEmpty());
        j.shoot(QStringLiteral("adoption-adopted"));
    }
};

PELARVINDE_TEST(AdoptionJourney)
#include "tst_adoption.moc"
