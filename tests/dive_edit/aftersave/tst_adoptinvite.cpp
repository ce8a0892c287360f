#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "features/dive_edit/aftersave/adoptinvitestate.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;

namespace {

DiveAdoptInvite adoptInvite(const QString &json) {
    return DiveAdoptInvite::fromJson(Json::parse(json.toStdString()));
}

const QList<AdoptInviteDialogState::Buddy> adoptBuddies{{"b1", "Bo"}, {"b2", "Dan"}, {"b3", "Eve"}};

} // namespace

class AdoptInviteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    void theLatestInvitationDecidesEachBuddy_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("invitable");
        QTest::addColumn<QString>("prior");
        QTest::newRow("nothing sent") << "[]"
                                      << ""
                                      << ""
                                      << "b1,b2,b3"
                                      << "";
        QTest::newRow("pending and accepted")
            << R"([{"id":"a1","buddy_id":"b1"},{"id":"a2","buddy_id":"b2","status":"accepted"}])"
            << "b1"
            << "b2"
            << "b3"
            << "";
        QTest::newRow("declined and expired are invitable with a note")
            << R"([{"id":"a1","buddy_id":"b1","status":"declined"},{"id":"a2","buddy_id":"b2","expired":true}])"
            << ""
            << ""
            << "b1,b2,b3"
            << "b1,b2";
        QTest::newRow("withdrawn is invitable without a note")
            << R"([{"id":"a1","buddy_id":"b1","status":"withdrawn"}])"
            << ""
            << ""
            << "b1,b2,b3"
            << "";
        QTest::newRow("the first listed wins")
            << R"([{"id":"a2","buddy_id":"b1","status":"accepted"},{"id":"a1","buddy_id":"b1"}])"
            << ""
            << "b1"
            << "b2,b3"
            << "";
        QTest::newRow("an invitation without buddy decides nothing") << R"([{"id":"a1","status":"accepted"}])"
                                                                     << ""
                                                                     << ""
                                                                     << "b1,b2,b3"
                                                                     << "";
    }
    void theLatestInvitationDecidesEachBuddy() {
        QFETCH(QString, sent);
        QFETCH(QString, open);
        QFETCH(QString, accepted);
        QFETCH(QString, invitable);
        QFETCH(QString, prior);
        QList<DiveAdoptInvite> invites;
        for (const Json &item : Json::parse(sent.toStdString()))
            invites << DiveAdoptInvite::fromJson(item);
        AdoptInviteDialogState dialog(adoptBuddies, invites, {});
        QCOMPARE(dialog.openIds().join(','), open);
        QCOMPARE(dialog.acceptedIds().join(','), accepted);
        QCOMPARE(dialog.invitableIds().join(','), invitable);
        QStringList priorIds;
        for (const QVariant &row : dialog.priorRows())
            priorIds << row.toMap().value("buddyId").toString();
        QCOMPARE(priorIds.join(','), prior);
    }

    void allInvitableBuddiesGoInOneCallWithThePhotoChoice() {
        FakePlatform platform;
        QList<QPair<QStringList, bool>> calls;
        AdoptInviteDialogState::Actions actions;
        actions.invite = [&calls](QStringList ids, bool media) -> QCoro::Task<> {
            calls << qMakePair(ids, media);
            co_return;
        };
        AdoptInviteDialogState dialog(adoptBuddies, {adoptInvite(R"({"id":"a1","buddy_id":"b2"})")}, actions);
        QSignalSpy closed(&dialog, &AdoptInviteDialogState::closeRequested);
        QCOMPARE(dialog.inviteText(), UiCopy::t("inviteToOwnLog", {{"name", "Bo, Eve"}}));
        dialog.setAllowMedia(true);
        await(dialog.sendNow());
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().first, (QStringList{"b1", "b3"}));
        QCOMPARE(calls.first().second, true);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toBool(), true);
    }

    void aRefusedInvitationStaysOpenWithTheReason() {
        FakePlatform platform;
        AdoptInviteDialogState::Actions actions;
        actions.invite = [](QStringList, bool) -> QCoro::Task<> {
            throw ApiException(UiCopy::t("errAdoptResendSoon"), 429);
            co_return;
        };
        AdoptInviteDialogState dialog(adoptBuddies, {}, actions);
        QSignalSpy closed(&dialog, &AdoptInviteDialogState::closeRequested);
        await(dialog.sendNow());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(dialog.errorText(), UiCopy::t("errAdoptResendSoon"));
        QVERIFY(!dialog.sending());
    }

    void resendAndWithdrawWithoutAnAnswerAreRecordedHere() {
        FakePlatform platform;
        AdoptInviteDialogState::Actions actions;
        actions.resend = [](QString) -> QCoro::Task<std::optional<DiveAdoptInvite>> {
            co_return std::nullopt;
        };
        actions.withdraw = [](QString) -> QCoro::Task<std::optional<DiveAdoptInvite>> {
            co_return std::nullopt;
        };
        AdoptInviteDialogState dialog(
            adoptBuddies,
            {adoptInvite(R"({"id":"a1","buddy_id":"b1"})"), adoptInvite(R"({"id":"a2","buddy_id":"b2"})")},
            actions);
        await(dialog.rowAction("b1", true));
        QCOMPARE(dialog.notice(), UiCopy::t("adoptResent", {{"name", "Bo"}}));
        QCOMPARE(dialog.openIds(), (QStringList{"b1", "b2"}));
        const auto resent = dialog.inviteFor("b1");
        QCOMPARE(resent->resendAvailableAt->msecs(), platform.clock.nowMs() + 600'000);
        QVERIFY(!dialog.openRows().first().toMap().value("waitText").toString().isEmpty());

        await(dialog.rowAction("b2", false));
        QCOMPARE(dialog.notice(), UiCopy::t("adoptWithdrawn", {{"name", "Dan"}}));
        QCOMPARE(dialog.invitableIds(), (QStringList{"b2", "b3"}));
    }
};

PELARVINDE_TEST(AdoptInviteTest)
#include "tst_adoptinvite.moc"
