// A diver's buddy, linked to an account of their own, is offered a copy of a dive they
// dived together; signed in, the buddy finds the offer in the logbook, adopts it, and the
// dive is then in the buddy's own logbook. After a save the editor asks about the buddy
// only what the diver did not answer yet, and Escape on a question ends them.
#include "journey.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/httppelarvindeapi.h"

#include <QTest>

using journeys::Journey;

class AdoptionJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theQuestionsAfterASaveAskEachThingOnce();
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

void AdoptionJourney::theQuestionsAfterASaveAskEachThingOnce() {
    Journey j;
    QVERIFY2(j.startService(), j.why());
    const QString diver = QStringLiteral("asked.diver@example.org");
    const QString buddy = QStringLiteral("asked.buddy@example.org");
    const QString diverToken = j.createAccount(diver);
    const QString buddyToken = j.createAccount(buddy);
    QVERIFY2(!diverToken.isEmpty() && !buddyToken.isEmpty(), j.why());
    const QString card = j.createBuddy(diverToken, QStringLiteral("Noa"));
    QVERIFY2(!card.isEmpty(), j.why());
    QVERIFY2(j.linkBuddy(diverToken, card, buddyToken, buddy), j.why());
    QVERIFY2(j.launch(), j.why());
    QVERIFY2(j.signIn(diver), j.why());
    // The linked buddy is a milestone of its own.
    j.acknowledgeMilestones();

    const auto logWithNoa = [&](const QString &site, bool yesterday) {
        if (!j.click(QStringLiteral("nav-new-dive")) || !j.waitEditorLoaded()) return false;
        // A day earlier, so that it does not overlap the dive before.
        if (yesterday) {
            if (!j.press(QStringLiteral("dive-when")) || !j.waitShown(QStringLiteral("dive-when-days"))) return false;
            j.key(Qt::Key_Left);
            j.key(Qt::Key_Return);
            if (!j.waitShown(QStringLiteral("dive-when-hour"))) return false;
            j.key(Qt::Key_Escape);
            if (!j.waitGone(QStringLiteral("dive-when-hour"))) return false;
        }
        if (!j.type(QStringLiteral("dive-site"), site) || !j.type(QStringLiteral("dive-depth"), QStringLiteral("20")) ||
            !j.type(QStringLiteral("dive-duration"), QStringLiteral("40")) ||
            !j.type(QStringLiteral("dive-buddy"), QStringLiteral("Noa")))
            return false;
        const QString hit = QStringLiteral("dive-buddy-hit-") + card;
        // By keyboard: the suggestions may lie under the editor's save bar.
        return j.waitShown(hit) && j.press(hit) && j.waitGone(hit) && j.press(QStringLiteral("dive-save"));
    };
    const auto stillAsked = [&] {
        return j.waitShown(QStringLiteral("dive-share-buddy-dialog"), 3'000) ||
               j.isShown(QStringLiteral("dive-rirodur-dialog")) || j.isShown(QStringLiteral("dive-adopt-invite-dialog"));
    };

    // The copy offered to Noa and put off, the signing put off: the dive is not offered to
    // Noa once more.
    QVERIFY2(logWithNoa(QStringLiteral("Blue Hole"), false), j.why());
    QVERIFY2(j.waitShown(QStringLiteral("dive-adopt-invite-dialog"), 20'000), j.why());
    j.shoot(QStringLiteral("after-save-invite"));
    QVERIFY2(j.press(QStringLiteral("dive-adopt-invite-later")), j.why());
    if (j.waitShown(QStringLiteral("dive-rirodur-dialog"), 5'000)) QVERIFY2(j.press(QStringLiteral("dive-rirodur-later")), j.why());
    QVERIFY2(!stillAsked(), "a question about Noa came again");
    QVERIFY2(j.waitGone(QStringLiteral("new-dive-page")), j.why());
    j.acknowledgeMilestones();

    // Escape on the first question ends them all.
    QVERIFY2(logWithNoa(QStringLiteral("Shark Point"), true), j.why());
    QVERIFY2(j.waitShown(QStringLiteral("dive-adopt-invite-dialog"), 20'000), j.why());
    j.key(Qt::Key_Escape);
    QVERIFY2(j.waitGone(QStringLiteral("dive-adopt-invite-dialog")), j.why());
    QVERIFY2(!stillAsked(), "a question came after Escape");
    QVERIFY2(j.waitGone(QStringLiteral("new-dive-page")), j.why());
    QCOMPARE(j.dives(diverToken).size(), 2);
}

PELARVINDE_TEST(AdoptionJourney)
#include "tst_adoption.moc"
