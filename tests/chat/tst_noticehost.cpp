// The notice host against a fake service: the banner's order and replay, coalesced
// refreshes, where each notice leads, the answers to invitations and signing requests,
// and ids from payloads sent as single path segments.
#include "chatfixture.h"
#include "features/notices/noticehoststate.h"
#include "features/notices/openinboxstate.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

using testing::ChatFixture;
using testing::FakeReply;

namespace {

// Builds one row of the notifications reply. The three-argument arg() fills every place in a
// single pass, so a percent sign inside a value is not taken for another placeholder. The id "n1"
// also yields the title "T n1" and the body "B n1". The payload goes in raw and must be valid
// JSON; id and kind are not escaped, so a quote in them would break the row. Rows made here share
// one created_at, so time cannot tell them apart.
QByteArray noticeJson(const QString &id, const QString &kind, const QString &payload = QStringLiteral("{}")) {
    return QStringLiteral(R"({"id":"%1","kind":"%2","title":"T %1","body":"B %1","payload":%3,"created_at":"2026-12-17T10:00:00Z"})")
        .arg(id, kind, payload)
        .toUtf8();
}

// Puts a comma before each row but the first, so two rows give "[a,b]" and an empty list gives
// "[]", which is still a valid reply.
QByteArray items(const QList<QByteArray> &rows) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
    return out + "]";
}

// What the host asked the shell to open, one line per call.
struct Opened {
    // In call order. The tests compare the whole list, so one screen too many fails them just as a
    // wrong one does.
    QStringList calls;
    // Builds the callbacks the host navigates through. Each one notes its call and finishes
    // without suspending, so the line is in the list as soon as the host has made the call. They
    // hold a pointer to this object, which therefore has to stay in place and outlive the host.
    NoticeScreens screens() {
        NoticeScreens s;
        // A call without an equipment id is written as "-", which keeps it apart from a call with
        // an empty id.
        s.equipment = [this](std::optional<QString> id) -> QCoro::Task<> {
            calls << QStringLiteral("equipment ") + id.value_or(QStringLiteral("-"));
            co_return;
        };
        s.pasteValidation = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("paste");
            co_return;
        };
        // Answers true at once, as if the confirmation had been completed.
        s.confirmValidation = [this](DiveValidation v) -> QCoro::Task<bool> {
            calls << QStringLiteral("confirm ") + v.id;
            co_return true;
        };
        // Both values are filled in together, so the second is either " read-only" or nothing:
        // "dive d2 read-only" against "dive d1".
        s.dive = [this](QString id, bool readOnly) -> QCoro::Task<> {
            calls << QStringLiteral("dive %1%2").arg(id, readOnly ? QStringLiteral(" read-only") : QString());
            co_return;
        };
        // The space between the two values is written even when the link id is empty, so a chat
        // known only by its peer reads "chat  Lotte" with two spaces. The shared certification row
        // below relies on that.
        s.chat = [this](NoticeChatTarget t) -> QCoro::Task<> {
            calls << QStringLiteral("chat %1 %2").arg(t.linkId, t.peerName);
            co_return;
        };
        // The chat part appears only when the host passes a chat target along: "group g1 chat L1"
        // against "group g1".
        s.group = [this](QString id, std::optional<NoticeChatTarget> chat) -> QCoro::Task<> {
            calls << QStringLiteral("group ") + id + (chat ? QStringLiteral(" chat ") + chat->linkId : QString());
            co_return;
        };
        s.buddies = [this](int tab) -> QCoro::Task<> {
            calls << QStringLiteral("buddies %1").arg(tab);
            co_return;
        };
        // Notes which buddy the walk is for and answers 0; the accept test looks only at the noted
        // id.
        s.proposeMerges = [this](QString buddyId) -> QCoro::Task<int> {
            calls << QStringLiteral("merge ") + buddyId;
            co_return 0;
        };
        return s;
    }
};

// Marks the end of a step. The flag lives in this frame: a lambda started on the spot is
// gone, captures and all, before its step ends.
QCoro::Task<> thenMark(QCoro::Task<> step, bool *done) {
    // The frame owns the step, because the task is taken by value and moved into the await. The
    // flag is set only after the step has run to its end, so a step that throws leaves it false
    // and the waiting test times out.
    co_await std::move(step);
    *done = true;
}

// A host wired to the fake service and to the call recorder, with routes for what a refresh reads
// besides the notifications. Each test adds its own notifications route before it refreshes. The
// callbacks capture this fixture's address, so it must not be moved once built.
struct HostFixture {
    explicit HostFixture(bool groups = false) {
        // Set before the host exists, so the host never sees the session with the other value.
        f.session.groups = groups;
        // Defaults with nothing waiting for an answer. A test that needs open requests sets the
        // same route again, and the later reply is the one served.
        f.fake.route("GET", "/me/validations", FakeReply::json(200, "[]"));
        f.fake.route("GET", "/me/dive-adopts", FakeReply::json(200, "[]"));
        f.fake.route("POST", "/me/notifications/{id}/read", FakeReply::empty(204));
        // The session is handed over as a function returning the current value. A test can
        // therefore change the user or the token in f.session and the host sees it at its next
        // look, without being rebuilt.
        host = std::make_unique<NoticeHostState>(f.api.get(), [this] { return f.session; }, opened.screens());
    }
    // Runs one refresh to its end and returns false if that does not happen in time. The counter
    // is read before the start, so a run that finishes quickly still counts. The counter alone is
    // not enough: it already stands at 1 while the first run is still waiting for its reply, hence
    // the second condition.
    bool refreshed() {
        const int before = host->refreshesRun();
        runDetached(host->refresh(), "test refresh");
        return f.harness.waitFor([&] { return host->refreshesRun() > before && !host->refreshing(); });
    }
    // The order of these members matters. They are destroyed from the last to the first, so the
    // host goes before the call recorder and the api it points into.
    ChatFixture f;
    Opened opened;
    std::unique_ptr<NoticeHostState> host;
};

} // namespace

// Each test slot builds its own HostFixture, so routes, session and noted calls start afresh. A
// slot whose name ends in _data fills the table for the slot of the same name without the suffix,
// which then runs once per row. Work is started detached and the tests wait on a visible result,
// since replies arrive through the event loop.
class NoticeHostTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three unread notices show on the banner one after another, each once; a refreshed
    // access token of the same account shows none of them again, another account does.
    void bannerShowsEachNoticeOncePerAccount() {
        HostFixture h;
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, items({noticeJson("n1", "dive_heart"), noticeJson("n2", "dive_share"),
                                                   noticeJson("n3", "buddy_invite")})));
        // The test asks for no refresh itself: the first banner has to come from start() alone.
        h.host->start();
        QVERIFY(h.f.harness.waitFor([&] { return h.host->bannerShown(); }));
        QStringList shown;
        // The limit is one more than the number of notices. A notice shown twice would end up as a
        // fourth entry and fail the comparison below, instead of keeping the loop running.
        for (int i = 0; i < 4 && h.host->banner(); ++i) {
            shown << h.host->bannerId();
            h.host->dismissBanner();
            // Waiting for the id to change keeps the same banner from being noted twice. After
            // "n3" the id has to change as well, which lets the loop see that no banner is left.
            QVERIFY(h.f.harness.waitFor([&] { return !h.host->refreshing() && h.host->bannerId() != shown.last(); }));
        }
        // The three rows carry the same time, so this is the order in which the service listed
        // them.
        QCOMPARE(shown, (QStringList{"n1", "n2", "n3"}));
        // The service still lists all three as unread, so only the host's own memory of what was
        // shown keeps the banner empty.
        QVERIFY(h.refreshed());
        QVERIFY(!h.host->bannerShown());
        // Closing the banner does not mark the notice read.
        QVERIFY(h.f.fake.requests("POST", "/me/notifications/n1/read").isEmpty());

        // Nothing in the session has changed here, so the test waits only for the host to be idle
        // and does not demand another run.
        h.host->sessionChanged();
        QVERIFY(h.f.harness.waitFor([&] { return !h.host->refreshing(); }));
        QVERIFY(!h.host->bannerShown());
        // Taken before the token changes, so that the wait below proves a new run took place.
        // Without it an idle host would pass at once and the check for no banner would say
        // nothing.
        const int before = h.host->refreshesRun();
        h.f.session.accessToken = QStringLiteral("tok2");
        h.host->sessionChanged();
        QVERIFY(h.f.harness.waitFor([&] { return h.host->refreshesRun() > before && !h.host->refreshing(); }));
        QVERIFY(!h.host->bannerShown());
        // With another user id the same three notices count as not yet shown, and the banner
        // starts over at "n1".
        h.f.session.userId = QStringLiteral("someone-else");
        h.f.session.accessToken = QStringLiteral("tok3");
        h.host->sessionChanged();
        QVERIFY(h.f.harness.waitFor([&] { return h.host->bannerId() == u"n1"; }));
    }

    // Ten reasons to look again while a slow look runs make exactly one more.
    void triggersDuringASlowRefreshMakeOneMore() {
        HostFixture h;
        // Shared, because the reply is copied into the route while the test keeps its own handle
        // to open the gate later.
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply slow = FakeReply::json(200, items({}));
        slow.gate = gate;
        // The first look hangs on the gate and the second is answered at once, so a follow-up run
        // cannot get stuck.
        h.f.fake.routeSequence("GET", "/me/notifications", {slow, FakeReply::json(200, items({}))});
        runDetached(h.host->refresh(), "first");
        // The ten calls below must arrive while the first run is under way; otherwise one of them
        // could be the run that starts the work.
        QVERIFY(h.f.harness.waitFor([&] { return h.host->refreshing(); }));
        for (int i = 0; i < 10; ++i) runDetached(h.host->refresh(), "again");
        // None of the ten has started a run of its own: the first is still held by the gate.
        QCOMPARE(h.host->refreshesRun(), 1);
        gate->open();
        QVERIFY(h.f.harness.waitFor([&] { return h.host->refreshesRun() == 2 && !h.host->refreshing(); }));
        // A third run would start only after the second has ended, so the test lingers a little
        // before it counts again.
        QTest::qWait(100);
        QCOMPARE(h.host->refreshesRun(), 2);
        // The host's counter and the requests the service received have to agree: one for the
        // first look and one for the ten triggers together.
        QCOMPARE(h.f.fake.requests("GET", "/me/notifications").size(), 2);
    }

    // Where opening a notice leads, by kind, payload and the session's switches; and
    // whether it is marked read on the way.
    void openingLeadsWhereTheNoticeSays_data() {
        // "groups" is the session's switch, "call" the one line expected from the recorder, and
        // "marked" tells whether a read request for the notice must reach the service.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("marked");
        QTest::newRow("equipment") << "equipment_service_due" << R"({"equipment_id":"e1"})" << false << "equipment e1" << true;
        QTest::newRow("heart") << "dive_heart" << R"({"dive_id":"d1"})" << false << "dive d1" << true;
        QTest::newRow("share") << "dive_share" << R"({"dive_id":"d2"})" << false << "dive d2 read-only" << true;
        // With no dive id in the payload, the dive is found through the peer's name: of the dives
        // the service lists, s2 is the one owned by Lotte.
        QTest::newRow("share without dive") << "dive_share" << R"({"peer_name":"Lotte"})" << false << "dive s2 read-only" << true;
        QTest::newRow("validated") << "dive_validated" << R"({"dive_id":"d3"})" << false << "dive d3" << true;
        // The fixture's validations are empty, so v1 is not found and the code entry opens. The
        // notice stays unread.
        QTest::newRow("signing request") << "dive_validation_request" << R"({"validation_id":"v1"})" << false << "paste" << false;
        QTest::newRow("chat") << "chat" << R"({"link_id":"L1","peer_name":"Lotte"})" << false << "chat L1 Lotte" << true;
        // This row and the next differ in the switch: the group id in the payload counts only
        // while groups are on, otherwise the chat opens by itself.
        QTest::newRow("chat in a group") << "chat" << R"({"link_id":"L1","group_id":"g1"})" << true << "group g1 chat L1" << true;
        QTest::newRow("chat in a group, groups off") << "chat" << R"({"link_id":"L1","group_id":"g1","peer_name":"Lotte"})" << false << "chat L1 Lotte" << true;
        // The payload names no link, so the link id is empty and two spaces stand before the name.
        QTest::newRow("shared certification") << "certification_shared" << R"({"peer_name":"Lotte"})" << false << "chat  Lotte" << true;
        // Leads to the same place as the group notice below, with the same payload, but an
        // invitation is left unread by merely opening it.
        QTest::newRow("group invite") << "group_invite" << R"({"group_id":"g1"})" << true << "group g1" << false;
        QTest::newRow("group notice") << "group_post" << R"({"group_id":"g1"})" << true << "group g1" << true;
        // With groups off there is no group screen to go to, so the notice falls back to the
        // buddies screen, tab 1.
        QTest::newRow("group notice, groups off") << "group_post" << R"({"group_id":"g1"})" << false << "buddies 1" << true;
        QTest::newRow("buddy invite") << "buddy_invite" << R"({"link_id":"L2"})" << false << "buddies 1" << true;
    }
    void openingLeadsWhereTheNoticeSays() {
        QFETCH(QString, kind);
        QFETCH(QString, payload);
        QFETCH(bool, groups);
        QFETCH(QString, call);
        QFETCH(bool, marked);
        HostFixture h(groups);
        // Two owners, so that the row without a dive id shows a choice by name and not simply the
        // first dive: s1 belongs to Kim, s2 to Lotte.
        h.f.fake.route("GET", "/dives", FakeReply::json(200, R"({"items":[{"id":"s1","started_at":"2026-12-01T10:00:00Z","owner_name":"Kim"},
                                                                      {"id":"s2","started_at":"2026-12-02T10:00:00Z","owner_name":"Lotte"}],"total":2})"));
        h.f.fake.route("GET", "/me/notifications", FakeReply::json(200, items({noticeJson("n1", kind, payload)})));
        QVERIFY(h.refreshed());
        // Must hold before first() is called below, which needs a list that is not empty.
        QCOMPARE(h.host->notices().size(), 1);
        bool done = false;
        runDetached(thenMark(h.host->openNotice(h.host->notices().first()), &done), "open");
        // Waiting for the end of the whole step matters for the rows that expect no read request:
        // checked earlier, a late request would go unnoticed.
        QVERIFY(h.f.harness.waitFor([&] { return done; }));
        QCOMPARE(h.opened.calls, QStringList{call});
        QCOMPARE(h.f.fake.requests("POST", "/me/notifications/n1/read").size(), marked ? 1 : 0);
    }

    // Accepting a buddy invitation links, offers the merge walk, then marks it read;
    // a failed accept keeps the notice and says why.
    void acceptingABuddyInvitation() {
        HostFixture h;
        h.f.fake.route("GET", "/me/notifications", FakeReply::json(200, items({noticeJson("n1", "buddy_invite", R"({"link_id":"L1"})")})));
        // The first accept fails and the second succeeds. The buddy id b7 appears only in this
        // reply, not in the notice, so "merge b7" below shows that the walk uses what the service
        // answered.
        h.f.fake.routeSequence("POST", "/buddy-links/{link}/accept",
                               {FakeReply::json(500, "{}"), FakeReply::json(200, R"({"id":"L1","status":"accepted","buddy_id":"b7"})")});
        QVERIFY(h.refreshed());
        QCOMPARE(h.host->bannerId(), QStringLiteral("n1"));
        QVERIFY(h.host->bannerAccepts());
        h.host->acceptBanner();
        // The message is the sign that the failed accept is over; only then do the checks that
        // nothing else happened mean anything.
        QVERIFY(h.f.harness.waitFor([&] { return h.f.navigator.snackBars()->shown(); }));
        QVERIFY(h.opened.calls.isEmpty());
        QVERIFY(h.f.fake.requests("POST", "/me/notifications/n1/read").isEmpty());
        QCOMPARE(h.host->bannerId(), QStringLiteral("n1"));
        // The same banner is still there to be accepted again, which is why the failure must not
        // remove the notice.
        h.host->acceptBanner();
        // The read request is the last step, after the merge walk, so once it has arrived the list
        // of calls is complete.
        QVERIFY(h.f.harness.waitFor([&] { return !h.f.fake.requests("POST", "/me/notifications/n1/read").isEmpty(); }));
        QCOMPARE(h.opened.calls, QStringList{QStringLiteral("merge b7")});
    }

    // Declining a signing request asks first; "cancel" sends nothing, a failed decline
    // keeps the notice unread and shows the error, a decline that went through marks it.
    void decliningASigningRequestAsksFirst() {
        HostFixture h;
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, items({noticeJson("n1", "dive_validation_request", R"({"validation_id":"v1"})")})));
        // Replaces the fixture's empty list, so that the notice refers to a request that is still
        // open.
        h.f.fake.route("GET", "/me/validations", FakeReply::json(200, R"([{"id":"v1","status":"requested","facts_hash":"h"}])"));
        // Only declines that are really sent use up a reply. If "cancel" sent one, it would take
        // the 500 meant for the second round.
        h.f.fake.routeSequence("POST", "/validations/{id}/decline",
                               {FakeReply::json(500, "{}"), FakeReply::json(200, R"({"id":"v1","status":"declined"})")});
        QVERIFY(h.refreshed());
        QCOMPARE(h.host->bannerId(), QStringLiteral("n1"));

        h.host->rejectBanner();
        QVERIFY(h.f.harness.waitForShown(QStringLiteral("notice-decline-cancel")));
        QVERIFY(h.f.harness.click(QStringLiteral("notice-decline-cancel")));
        // The question has to be gone before the requests are counted, so that a decline sent on
        // closing would be seen.
        QVERIFY(h.f.harness.waitFor([&] { return !h.f.harness.find(QStringLiteral("notice-decline-confirm")); }));
        QVERIFY(h.f.fake.requests("POST", "/validations/v1/decline").isEmpty());

        h.host->rejectBanner();
        QVERIFY(h.f.harness.waitForShown(QStringLiteral("notice-decline-yes")));
        QVERIFY(h.f.harness.click(QStringLiteral("notice-decline-yes")));
        // The error message marks the end of the failed attempt. The notice must then still be
        // unread and on the banner, ready for the third round.
        QVERIFY(h.f.harness.waitFor([&] { return h.f.navigator.snackBars()->shown(); }));
        QVERIFY(h.f.fake.requests("POST", "/me/notifications/n1/read").isEmpty());
        QCOMPARE(h.host->bannerId(), QStringLiteral("n1"));
        h.f.navigator.snackBars()->dismiss();

        h.host->rejectBanner();
        QVERIFY(h.f.harness.waitForShown(QStringLiteral("notice-decline-yes")));
        QVERIFY(h.f.harness.click(QStringLiteral("notice-decline-yes")));
        QVERIFY(h.f.harness.waitFor([&] { return !h.f.fake.requests("POST", "/me/notifications/n1/read").isEmpty(); }));
        // One request from the failed round and one from the successful round; the cancelled round
        // added none.
        QCOMPARE(h.f.fake.requests("POST", "/validations/v1/decline").size(), 2);
    }

    // A tapped signing request opens its confirmation when the diver's validations hold it,
    // the code entry when they do not, and says what went wrong when they cannot be read.
    void aTappedSigningRequestOpensWhatItFinds_data() {
        // The reply to the validations request is given by "status" and "validations"; "opened"
        // and "snack" are what the tap must lead to. An empty "snack" means no message.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("validations");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("snack");
        QTest::newRow("found") << 200 << QByteArray(R"([{"id":"v1","status":"requested","facts_hash":"h"}])")
                               << QStringList{"confirm v1"} << QString();
        QTest::newRow("not among them") << 200 << QByteArray("[]") << QStringList{"paste"} << QString();
        // A failed load must not be taken for an empty list: no code entry opens, and the message
        // says that the validations could not be loaded.
        QTest::newRow("unreadable") << 503 << QByteArray("{}") << QStringList{} << l10n::t("errValidationsLoad");
    }
    void aTappedSigningRequestOpensWhatItFinds() {
        QFETCH(int, status);
        QFETCH(QByteArray, validations);
        QFETCH(QStringList, opened);
        QFETCH(QString, snack);
        HostFixture h;
        h.f.fake.route("GET", "/me/validations", FakeReply::json(status, validations));
        // The tap arrives as a flat map of strings, with the validation id beside the notice's own
        // id and kind. No refresh has run, so the host has to work from this map and not from a
        // loaded list.
        const QMap<QString, QString> tap{{"id", "n1"}, {"kind", "dive_validation_request"}, {"validation_id", "v1"}};
        bool done = false;
        runDetached(thenMark(h.host->openPushTap(tap), &done), "test tap");
        QVERIFY(h.f.harness.waitFor([&] { return done; }));
        QCOMPARE(h.opened.calls, opened);
        QCOMPARE(h.f.navigator.snackBars()->text(), snack);
        // The busy state has to end on each path, including the one where the load fails.
        QVERIFY(!h.host->busy());
    }

    // An adopt notice whose adopt is no longer open is marked read and never shown.
    void aStaleAdoptNoticeIsDropped() {
        HostFixture h;
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, items({noticeJson("n1", "dive_adopt_request", R"({"adopt_id":"a-gone"})"),
                                                   noticeJson("n2", "dive_heart", R"({"dive_id":"d1"})")})));
        // Only "a-open" is open, so the notice for "a-gone" has nothing left to answer while the
        // heart notice is unaffected.
        h.f.fake.route("GET", "/me/dive-adopts", FakeReply::json(200, R"([{"id":"a-open","status":"pending","pending":true}])"));
        QVERIFY(h.refreshed());
        QCOMPARE(h.host->bannerId(), QStringLiteral("n2"));
        // Nobody has touched the notice; the host sends the read request itself as part of the
        // refresh, so the test has to wait for it.
        QVERIFY(h.f.harness.waitFor([&] { return !h.f.fake.requests("POST", "/me/notifications/n1/read").isEmpty(); }));
    }

    // A group invitation answered on another screen is read there: when the groups change,
    // its banner goes and the next notice takes its place.
    void aGroupInvitationAnsweredElsewhereLeavesTheBanner() {
        HostFixture h(true);
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, items({noticeJson("n1", "group_invite", R"({"group_id":"g1"})")})));
        h.host->start();
        QVERIFY(h.f.harness.waitFor([&] { return h.host->bannerId() == u"n1"; }));
        QVERIFY(h.host->bannerShown());
        // The service's answer changes before the signal below is given, because the look the
        // signal sets off must already find the new list.
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, items({noticeJson("n2", "dive_heart", R"({"dive_id":"d1"})")})));
        // The only trigger in this step. The test calls no refresh, so the new banner proves that
        // the host listens for group changes.
        noteGroupsChanged();
        QVERIFY(h.f.harness.waitFor([&] { return h.host->bannerId() == u"n2"; }));
    }

    // Ids taken from a payload travel as one percent-encoded path segment each, also
    // when they hold "/" and "..".
    void payloadIdsStayOneSegment() {
        HostFixture h;
        // Both ids would change the path if they were pasted in as they are: the link id climbs
        // two levels up and the notice id contains a step back.
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, items({noticeJson("n/../1", "buddy_invite", R"({"link_id":"../../me"})")})));
        // The reply names no buddy, so the expected requests are just the accept and the read.
        h.f.fake.route("POST", "/buddy-links/{link}/accept", FakeReply::json(200, R"({"id":"x","status":"accepted"})"));
        h.f.fake.route("POST", "/me/notifications/{id}/read", FakeReply::empty(204));
        QVERIFY(h.refreshed());
        QCOMPARE(h.host->bannerId(), QStringLiteral("n/../1"));
        h.host->acceptBanner();
        QVERIFY(h.f.harness.waitFor([&] { return !h.host->bannerShown(); }));
        QStringList raw;
        // The raw path is compared because a decoded one would show "/" for "%2F" and hide the
        // difference. A percent-encoded path is plain ASCII, so Latin-1 loses nothing.
        for (const auto &r : h.f.fake.requests())
            if (r.method == "POST") raw << QString::fromLatin1(r.rawPath);
        // Each "/" has become "%2F" while the dots stay. "..%2F..%2Fme" is thus one segment, and
        // no segment consists of ".." alone. The order also shows the accept going out before the
        // read.
        QCOMPARE(raw, (QStringList{"/buddy-links/..%2F..%2Fme/accept", "/me/notifications/n%2F..%2F1/read"}));
    }

    // A chat notice's creatures show as glyphs on the banner and in the inbox, as in the
    // chat; a notice of another kind keeps the token as text.
    void chatNoticesShowTheChatsGlyphs() {
        HostFixture h;
        // Written out by hand because noticeJson sets the body itself, and here the body has to
        // hold the creature's token.
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, R"([{"id":"n1","kind":"chat","title":"Lotte","body":"A :manta: at the pier","payload":{"link_id":"L1"},"created_at":"2026-12-17T10:00:00Z"},
                                               {"id":"n2","kind":"dive_heart","title":"Lotte","body":"Loves :manta:","payload":{"dive_id":"d1"},"created_at":"2026-12-17T09:00:00Z"}])"));
        // The banner gets a window of its own, apart from the fixture's, where the inbox sheet
        // opens later. It is declared after the fixture and so is gone before the host it shows.
        testing::QmlHarness bannerView(QSize(900, 500));
        // Loaded before the refresh, so the banner has to follow the host's change and not merely
        // show what was there at the start.
        QVERIFY(bannerView.load(QStringLiteral("NoticeBanner"), {{QStringLiteral("host"), QVariant::fromValue(h.host.get())}}));
        QVERIFY(h.refreshed());
        QVERIFY(bannerView.waitForShown(QStringLiteral("notice-body-glyphs")));
        QCOMPARE(h.host->bannerId(), QStringLiteral("n1"));
        QVERIFY(!bannerView.isShown(QStringLiteral("notice-body")));
        QVERIFY(bannerView.isShown(QStringLiteral("chat-glyph-manta")));
        // The item keeps the text with the token in it; the glyph exists only in how the text is
        // drawn.
        QCOMPARE(bannerView.property(QStringLiteral("notice-body-glyphs"), "body").toString(), QStringLiteral("A :manta: at the pier"));

        NoticeHostState *host = h.host.get();
        // The host does not open the sheet itself but runs this function from runInbox(). Its task
        // ends when the sheet closes, which the "closed" flag below waits for. No hooks are given
        // because this test answers nothing.
        h.host->setInboxOpener([&h, host]() -> QCoro::Task<> {
            co_await showOpenInboxSheet(h.f.api.get(), h.f.session, host->notices(), host->validations(),
                                        host->openAdopts(), OpenInboxHooks{});
        });
        bool closed = false;
        runDetached(thenMark(h.host->runInbox(), &closed), "inbox");
        QVERIFY(h.f.harness.waitForShown(QStringLiteral("open-inbox-body-glyphs-n1")));
        const QQuickItem *tile = h.f.harness.find(QStringLiteral("open-inbox-body-glyphs-n1"));
        // Searched inside the tile of n1, so that a glyph elsewhere in the window would not do.
        // The search takes a non-const item, hence the cast.
        QVERIFY(testing::findKeyedItem(const_cast<QQuickItem *>(tile), QStringLiteral("chat-glyph-manta")));
        QVERIFY(!h.f.harness.isShown(QStringLiteral("open-inbox-body-glyphs-n2")));
        // The words and the glyph take the one line they need, and the time follows under it.
        h.f.harness.settle();
        const QQuickItem *time = h.f.harness.find(QStringLiteral("open-inbox-notice-time-n1"));
        QVERIFY(time);
        // Uses the height the words need, not the height the item was given. If the layout
        // stretches the item, the extra space shows up as a gap.
        const qreal wordsEnd = tile->mapToScene(QPointF(0, tile->implicitHeight())).y();
        const qreal gap = time->mapToScene(QPointF(0, 0)).y() - wordsEnd;
        QVERIFY2(gap <= 4, qPrintable(QStringLiteral("%1 px between the words and the time").arg(gap)));
        // Closes the sheet so that runInbox() can finish before the fixture is torn down.
        h.f.navigator.closeAll();
        QVERIFY(h.f.harness.waitFor([&] { return closed; }));
    }


    // The inbox: the signing request on top, its decline asked first (Escape keeps it);
    // "clear all" marks the plain notices read and keeps what waits for an answer.
    void theInboxAndItsAnswers() {
        HostFixture h;
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, items({noticeJson("n1", "dive_heart", R"({"dive_id":"d1"})"),
                                                   noticeJson("n2", "buddy_invite", R"({"link_id":"L2"})"),
                                                   noticeJson("n3", "dive_validation_request", R"({"validation_id":"v1"})")})));
        h.f.fake.route("GET", "/me/validations",
                       FakeReply::json(200, R"([{"id":"v1","status":"requested","facts_hash":"h","owner_display_name":"Lotte"}])"));
        h.f.fake.route("POST", "/validations/{id}/decline", FakeReply::json(200, R"({"id":"v1","status":"declined"})"));
        h.f.fake.route("POST", "/me/notifications/read-all", FakeReply::json(200, R"({"marked":1})"));
        NoticeHostState *host = h.host.get();
        // The hooks hand the sheet's answers back to the host, so opening, accepting and rejecting
        // take the same path as from the banner.
        h.host->setInboxOpener([&h, host]() -> QCoro::Task<> {
            OpenInboxHooks hooks;
            hooks.openNotice = [host](AppNotification n) { return host->openNotice(std::move(n)); };
            hooks.accept = [host](AppNotification n) { return host->accept(std::move(n)); };
            hooks.reject = [host](AppNotification n) { return host->reject(std::move(n)); };
            co_await showOpenInboxSheet(h.f.api.get(), h.f.session, host->notices(), host->validations(),
                                        host->openAdopts(), std::move(hooks));
        });
        QVERIFY(h.refreshed());
        // The three notices are counted once each; the open validation does not add a fourth to
        // the one its notice already stands for.
        QCOMPARE(h.host->count(), 3);
        bool closed = false;
        runDetached(thenMark(h.host->runInbox(), &closed), "inbox");
        QVERIFY(h.f.harness.waitForShown(QStringLiteral("open-inbox-confirm-v1")));
        QVERIFY(h.f.harness.isShown(QStringLiteral("open-inbox-open-n1")));
        QVERIFY(h.f.harness.isShown(QStringLiteral("open-inbox-accept-n2")));
        // The request's own notice is not a second tile.
        QVERIFY(!h.f.harness.find(QStringLiteral("open-inbox-open-n3")));

        QVERIFY(h.f.harness.click(QStringLiteral("open-inbox-decline-v1")));
        QVERIFY(h.f.harness.waitForShown(QStringLiteral("open-inbox-decline-yes")));
        // Escape must close only the question. The checks below look for both: no decline was
        // sent, and the sheet underneath is still open.
        h.f.harness.press(Qt::Key_Escape);
        QVERIFY(h.f.harness.waitFor([&] { return !h.f.harness.find(QStringLiteral("open-inbox-decline-confirm")); }));
        QVERIFY(h.f.fake.requests("POST", "/validations/v1/decline").isEmpty());
        QVERIFY(h.f.harness.isShown(QStringLiteral("open-inbox-sheet")));

        // Set before the decline is confirmed, so the reload that follows finds the request gone
        // and can remove its tile.
        h.f.fake.route("GET", "/me/validations", FakeReply::json(200, "[]"));
        QVERIFY(h.f.harness.click(QStringLiteral("open-inbox-decline-v1")));
        QVERIFY(h.f.harness.waitForShown(QStringLiteral("open-inbox-decline-yes")));
        // Counted before the click, because the reload may begin as soon as the decline has been
        // answered.
        const qsizetype loads = h.f.fake.requests("GET", "/me/notifications").size();
        QVERIFY(h.f.harness.click(QStringLiteral("open-inbox-decline-yes")));
        QVERIFY(h.f.harness.waitFor([&] { return h.f.harness.text(QStringLiteral("open-inbox-message")) == l10n::t("validationRejectedNote"); }));
        // The reload after the decline asks before the service's list changes below.
        QVERIFY(h.f.harness.waitFor([&] { return h.f.fake.requests("GET", "/me/notifications").size() > loads; }));
        // Exactly one: the decline must mark the request's own notice, and must not do so twice.
        QCOMPARE(h.f.fake.requests("POST", "/me/notifications/n3/read").size(), 1);
        QVERIFY(h.f.harness.waitFor([&] { return !h.f.harness.find(QStringLiteral("open-inbox-confirm-v1")); }));

        // What the service lists after "clear all": n1 is read and the invitation n2 still waits
        // for its answer.
        h.f.fake.route("GET", "/me/notifications", FakeReply::json(200, items({noticeJson("n2", "buddy_invite", R"({"link_id":"L2"})")})));
        // The click is tried until it succeeds, because the button may not accept one while the
        // sheet is still working on the decline.
        QVERIFY(h.f.harness.waitFor([&] { return h.f.harness.click(QStringLiteral("open-inbox-clear-all")); }));
        QVERIFY(h.f.harness.waitFor([&] { return !h.f.harness.find(QStringLiteral("open-inbox-open-n1")); }));
        // The count is 1 because n1 is the only plain notice: n3 was settled by the decline and n2
        // is kept.
        QCOMPARE(h.f.harness.text(QStringLiteral("open-inbox-message")),
                 UiCopy::t(QStringLiteral("inboxClearedN"), {{QStringLiteral("count"), QStringLiteral("1")}}));
        QVERIFY(h.f.harness.isShown(QStringLiteral("open-inbox-accept-n2")));
        h.f.harness.press(Qt::Key_Escape);
        QVERIFY(h.f.harness.waitFor([&] { return closed; }));
    }

    // A clear-all or a decline the service refuses says why on the inbox's message line,
    // and the inbox is ready for the next answer, its lists as they were.
    void aRefusedInboxAnswerShowsOnTheMessageLine_data() {
        // Says which of the two answers is refused; "shown" is the text expected on the message
        // line.
        QTest::addColumn<bool>("decline");
        QTest::addColumn<QString>("shown");
        QTest::newRow("clear all") << false << l10n::t("errInboxClear");
        QTest::newRow("decline") << true << l10n::t("errValidationDecline");
    }
    void aRefusedInboxAnswerShowsOnTheMessageLine() {
        QFETCH(bool, decline);
        QFETCH(QString, shown);
        HostFixture h;
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, items({noticeJson("n1", "dive_heart", R"({"dive_id":"d1"})"),
                                                   noticeJson("n3", "dive_validation_request", R"({"validation_id":"v1"})")})));
        h.f.fake.route("GET", "/me/validations",
                       FakeReply::json(200, R"([{"id":"v1","status":"requested","facts_hash":"h","owner_display_name":"Lotte"}])"));
        // Both refusals come 150 ms late, which leaves time to see the sheet in its busy state.
        h.f.fake.route("POST", "/validations/{id}/decline", FakeReply::json(500, "{}").after(150));
        h.f.fake.route("POST", "/me/notifications/read-all", FakeReply::json(500, "{}").after(150));
        NoticeHostState *host = h.host.get();
        h.host->setInboxOpener([&h, host]() -> QCoro::Task<> {
            co_await showOpenInboxSheet(h.f.api.get(), h.f.session, host->notices(), host->validations(),
                                        host->openAdopts(), OpenInboxHooks{});
        });
        QVERIFY(h.refreshed());
        bool closed = false;
        runDetached(thenMark(h.host->runInbox(), &closed), "inbox");
        QVERIFY(h.f.harness.waitForShown(QStringLiteral("open-inbox-confirm-v1")));
        if (decline) {
            QVERIFY(h.f.harness.click(QStringLiteral("open-inbox-decline-v1")));
            QVERIFY(h.f.harness.waitForShown(QStringLiteral("open-inbox-decline-yes")));
            QVERIFY(h.f.harness.click(QStringLiteral("open-inbox-decline-yes")));
        } else {
            QVERIFY(h.f.harness.click(QStringLiteral("open-inbox-clear-all")));
        }
        // Has to be checked while the reply is still outstanding; once the refusal arrives, the
        // busy sign goes away again.
        QVERIFY(h.f.harness.waitForShown(QStringLiteral("open-inbox-busy")));
        QVERIFY(!h.f.harness.property(QStringLiteral("open-inbox-clear-all"), "enabled").toBool());
        QVERIFY(h.f.harness.waitFor([&] { return h.f.harness.text(QStringLiteral("open-inbox-message")) == shown; }));
        QVERIFY(!h.f.harness.isShown(QStringLiteral("open-inbox-busy")));
        // Enabled again after the refusal. A busy state left behind would lock the inbox until it
        // is closed.
        QVERIFY(h.f.harness.property(QStringLiteral("open-inbox-clear-all"), "enabled").toBool());
        // Both tiles remain and, below, no read request for n3 was sent: the refused answer has
        // changed nothing.
        QVERIFY(h.f.harness.isShown(QStringLiteral("open-inbox-confirm-v1")));
        QVERIFY(h.f.harness.isShown(QStringLiteral("open-inbox-open-n1")));
        QVERIFY(h.f.fake.requests("POST", "/me/notifications/n3/read").isEmpty());
        h.f.harness.press(Qt::Key_Escape);
        QVERIFY(h.f.harness.waitFor([&] { return closed; }));
    }

    // The bell's badge: none at zero, the number up to 99, then "99+".
    void theBellCountsUpTo99_data() {
        // The rows sit on both sides of each limit: 0 and 7 for the hidden badge, 99 and 100 for
        // the change to "99+".
        QTest::addColumn<int>("notices");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("seven") << 7 << QStringLiteral("7");
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
    }
    void theBellCountsUpTo99() {
        QFETCH(int, notices);
        QFETCH(QString, badge);
        // A badge whose width follows its own children's extent lays itself out in a loop.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        HostFixture h;
        QList<QByteArray> rows;
        // Each notice gets its own id, n0, n1 and so on, so that none can be taken for a repeat of
        // another.
        for (int i = 0; i < notices; ++i) rows << noticeJson(QStringLiteral("n%1").arg(i), QStringLiteral("dive_heart"));
        h.f.fake.route("GET", "/me/notifications", FakeReply::json(200, items(rows)));
        QVERIFY(h.refreshed());
        testing::QmlHarness view(QSize(200, 120));
        QVERIFY2(view.load(QStringLiteral("InboxBell"), {{QStringLiteral("host"), QVariant::fromValue(h.host.get())}}),
                 qPrintable(view.error()));
        view.settle();
        // At zero the badge has to be hidden, not show a "0"; there is then no text to compare, so
        // the test ends on the next line.
        QCOMPARE(view.isShown(QStringLiteral("shell-inbox-count")), !badge.isEmpty());
        if (badge.isEmpty()) return;
        QCOMPARE(view.text(QStringLiteral("shell-inbox-count")), badge);
        // The whole count shows inside its badge.
        QQuickItem *count = view.find(QStringLiteral("shell-inbox-count"));
        // An item narrower than its implicit width would cut off or squeeze the text, which is
        // likeliest with the three characters of "99+".
        QVERIFY(count->width() >= count->implicitWidth());
    }

    // Presses on the banner stay on it: the screen below takes none of them.
    void theBannerKeepsItsPresses() {
        HostFixture h;
        h.f.fake.route("GET", "/me/notifications",
                       FakeReply::json(200, items({noticeJson("n1", "dive_heart", R"({"dive_id":"d1"})")})));
        testing::QmlHarness view(QSize(900, 500));
        // A small screen with a press counter over its whole area and the banner above it. In QML
        // later siblings lie on top, so the MouseArea has to come first; it then receives only
        // what the banner lets through.
        QQuickItem *root = view.loadData(R"(
import QtQuick
import Pelarvinde
Item {
    id: screen
    required property NoticeHostState host
    property int pressedBelow: 0
    MouseArea {
        anchors.fill: parent
        onClicked: screen.pressedBelow++
    }
    NoticeBanner {
        host: screen.host
    }
})",
                                         {{QStringLiteral("host"), QVariant::fromValue(h.host.get())}});
        QVERIFY2(root, qPrintable(view.error()));
        QVERIFY(h.refreshed());
        QVERIFY(view.waitForShown(QStringLiteral("notice-title")));
        // The card grows to its content in a short animation.
        const QQuickItem *card = view.find(QStringLiteral("notice-banner"));
        const QQuickItem *time = view.find(QStringLiteral("notice-time"));
        // Two heights 100 ms apart must agree, and the time must lie inside the card. The first
        // condition alone would also hold before the animation has started, when the card does not
        // yet reach around its content.
        QVERIFY(view.waitFor([&] {
            const qreal before = card->height();
            QTest::qWait(100);
            return card->height() == before &&
                   time->mapToScene(QPointF(0, time->height())).y() < card->mapToScene(QPointF(0, card->height())).y();
        }));
        // Presses the middle of each part in turn. The counter is checked after each press with
        // the part's key as message, so a failure names the part that let the press through.
        for (const char *key : {"notice-avatar", "notice-title", "notice-body", "notice-time"}) {
            const QQuickItem *item = view.find(QString::fromLatin1(key));
            QVERIFY2(item, key);
            view.clickAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
            QVERIFY2(root->property("pressedBelow").toInt() == 0, key);
        }
        // The presses must not have closed the banner either; otherwise the later ones would have
        // missed it.
        QVERIFY(h.host->bannerShown());
        // Beside the card the screen takes the press.
        view.clickAt(QPointF(10, 490));
        // The counterpart to the zeros above: the counter does work, so they come from the banner
        // holding the presses and not from a dead MouseArea. The point (10, 490) lies near the
        // lower left corner of the 900 by 500 window.
        QCOMPARE(root->property("pressedBelow").toInt(), 1);
    }
};

// Registers the class with the test runner. The moc include after it is needed because a class
// with Q_OBJECT is defined in a .cpp file, and its generated code must see that definition.
PELARVINDE_TEST(NoticeHostTest)
#include "tst_noticehost.moc"
