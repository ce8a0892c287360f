// The group page's state against a scripted service: invitations that go on past a
// failure, an invitation answered on another screen, reactions taken back, what a muted
// member is offered, suspension ends, blocks, the last admin's way out; and the post links.
#include "../api/apifixture.h"
#include "features/groups/home/grouphomepagestate.h"
#include "features/groups/post/grouplinks.h"
#include "l10n/uicopy.h"
#include "offline/revisioncounters.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>

#include <QSignalSpy>
#include <QTest>

using namespace testing;

namespace {

// The viewer, u1, as an active admin of a private group. Besides being the default page card it
// serves as a plain success body for the invite, accept and role writes.
const QByteArray groupPageCard = R"({"id":"g1","name":"Reef","visibility":"private","membership":
  {"user_id":"u1","role":"admin","status":"active"}})";

// Routes the reads of a page load with an empty member list and no events. A route set again for
// the same method and path replaces the one before, so tests call this first and then override
// what they need. The threads argument is spliced in as raw JSON and has to be a complete array.
void routeGroupPage(ApiFixture &f, const QByteArray &card = groupPageCard, const QByteArray &threads = "[]") {
    f.fake.route("GET", "/groups/g1", FakeReply::json(200, card));
    f.fake.route("GET", "/groups/g1/members", FakeReply::json(200, R"({"items":[],"total":0})"));
    f.fake.route("GET", "/groups/g1/events", FakeReply::json(200, R"({"items":[]})"));
    f.fake.route("GET", "/groups/g1/posts", FakeReply::json(200, "{\"items\":" + threads + "}"));
    // Three accepted links and one pending. The pending peer b4 must not be offered as an invitee,
    // which is why the invitation test counts exactly three requests.
    f.fake.route("GET", "/buddy-links", FakeReply::json(200, R"([
      {"id":"l1","status":"accepted","peer_user_id":"b1","peer_display_name":"One"},
      {"id":"l2","status":"accepted","peer_user_id":"b2","peer_display_name":"Two"},
      {"id":"l3","status":"accepted","peer_user_id":"b3","peer_display_name":"Three"},
      {"id":"l4","status":"pending","peer_user_id":"b4","peer_display_name":"Four"}])"));
}

// The viewer as admin and Sam as member; with a status, Sam's moderation answers with it.
void routeMeAndSam(ApiFixture &f, const char *moderatedStatus = nullptr) {
    // Replaces the empty member list, so this has to run after routeGroupPage. Sam's name lives
    // here and not in the moderation answer, so a snack bar naming Sam takes it from this list.
    f.fake.route("GET", "/groups/g1/members", FakeReply::json(200, R"({"items":[
      {"user_id":"u1","role":"admin","status":"active","display_name":"Me"},
      {"user_id":"u2","role":"member","status":"active","display_name":"Sam"}],"total":2})"));
    // Without a status the moderation path is left alone, for tests that route a refusal there
    // themselves or send no moderation.
    if (moderatedStatus)
        f.fake.route("POST", "/groups/g1/members/u2/moderation",
                     FakeReply::json(200, QByteArray(R"({"user_id":"u2","role":"member","status":")") + moderatedStatus + "\"}"));
}

// The user id has to match u1 in the cards and member lists, since that is how the viewer's own
// membership is told from Sam's. The state is given the function itself, not a session.
Session groupPageSession() {
    Session s;
    s.accessToken = QStringLiteral("tok");
    s.userId = QStringLiteral("u1");
    return s;
}

} // namespace

// Each page test builds its own ApiFixture, scripts the answers, and hands the state a
// GroupPageScreens whose callbacks play the dialogs. It then loads the state, triggers one or more
// actions and judges them by the request log, the snack bar texts and groupsRevision. The actions
// are not awaited, so results are polled with QTRY macros; where nothing should happen, a short
// fixed wait gives a wrong request time to show up.
class GroupPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. The expected snack bar texts are looked up with l10n::t, so the
    // copy needs a language bound first.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // The stored column is what normalizeGroupLinkUrl returns for the typed text, the opened
    // column what groupHttpUri makes of that same typed text. An empty opened column means no URL
    // at all.
    void linkNormalisation_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::newRow("bare host") << "example.org/dives" << "https://example.org/dives" << "https://example.org/dives";
        // The stored text keeps its capitals, while QUrl lower-cases scheme and host when it
        // parses. The path is case-sensitive and keeps its A.
        QTest::newRow("http kept as typed") << "HTTP://Example.org/A" << "HTTP://Example.org/A" << "http://example.org/A";
        QTest::newRow("spaces only") << "   " << "" << "";
        QTest::newRow("ftp kept, never opened") << "ftp://files.example.org" << "ftp://files.example.org" << "";
        QTest::newRow("host with port") << "example.org:8080/x" << "example.org:8080/x" << "";
        QTest::newRow("mailto") << "mailto:a@b.c" << "mailto:a@b.c" << "";
    }
    void linkNormalisation() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QCOMPARE(normalizeGroupLinkUrl(typed), stored);
        const std::optional<QUrl> url = groupHttpUri(typed);
        // A missing URL is compared as an empty string, which lets one text column cover both
        // outcomes.
        QCOMPARE(url ? url->toString() : QString(), opened);
    }

    // The second of three invitations fails: the others are sent, one snack bar tells the
    // failure, and the page loads again.
    void invitationsGoOnPastAFailure() {
        ApiFixture f;
        routeGroupPage(f);
        f.fake.route("POST", "/groups/g1/invites", FakeReply::json(201, groupPageCard));
        QStringList snacks;
        GroupPageScreens screens;
        screens.snack = [&](QString text) { snacks << text; };
        // Picks whoever is offered, so the requests sent also show who the candidates were and in
        // which order.
        screens.pickInvitees = [](QList<BuddyLinkItem> candidates) -> QCoro::Task<std::optional<QStringList>> {
            QStringList ids;
            for (const BuddyLinkItem &c : candidates)
                ids << c.peerUserId;
            co_return ids;
        };
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
        await(state.load());
        // Lets the first load's requests reach the service before the log is emptied. A late one
        // would otherwise be counted below as the reload.
        QVERIFY(f.fake.waitForRequests(6));
        f.fake.clearLog();
        // Only the request naming b2 is refused. Since b1 goes before it and b3 after it, the test
        // sees both that earlier invitations stand and that later ones are still sent.
        f.fake.route("POST", "/groups/g1/invites", [&](const FakeRequest &r) {
            if (r.body.contains("b2")) return FakeReply::json(403, R"({"detail":"group_invite_not_linked"})");
            return FakeReply::json(201, groupPageCard);
        });
        state.inviteBuddies();
        // The reload follows the invitations, so its request marks the point where the invites can
        // be counted. The log was cleared, hence 1 and not 2.
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.count("GET", "/groups/g1"), 1, 8000);
        const QList<FakeRequest> invites = f.fake.requests("POST", "/groups/g1/invites");
        QCOMPARE(invites.size(), 3);
        QVERIFY(invites[0].body.contains("b1"));
        QVERIFY(invites[1].body.contains("b2"));
        QVERIFY(invites[2].body.contains("b3"));
        // The refusal's detail code picks the text. Comparing the whole list also rules out a
        // snack bar for the two invitations that succeeded.
        QCOMPARE(snacks, QStringList{l10n::t("groupInviteLinkedOnly")});
    }

    // An invitation answered from another screen (the groups tab) takes the banner off a
    // page already open: accepted, the page stays as a member's; declined, the private
    // group hides itself and the page closes.
    void anInvitationAnsweredElsewhereLeavesNoBanner_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("declined") << false;
    }
    void anInvitationAnsweredElsewhereLeavesNoBanner() {
        QFETCH(bool, accepted);
        ApiFixture f;
        routeGroupPage(f, R"({"id":"g1","name":"Reef","visibility":"private","membership":
          {"user_id":"u1","role":"member","status":"invited"}})");
        bool closed = false;
        GroupPageScreens screens;
        screens.closePage = [&] { closed = true; };
        // Declared before the harness and so destroyed after it: the QML page is given a pointer
        // to this object and must not outlive it.
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("GroupHomePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        await(state.load());
        // The banner has to be seen first, otherwise its absence later would prove nothing.
        QVERIFY(h.waitForShown(QStringLiteral("group-invite-banner")));

        // The service's answer changes only now, after the load that showed the banner. The
        // private group is still found for the member who accepted and answers 404 to the one who
        // declined.
        if (accepted)
            f.fake.route("GET", "/groups/g1", FakeReply::json(200, R"({"id":"g1","name":"Reef","visibility":"private",
              "membership":{"user_id":"u1","role":"member","status":"active"}})"));
        else
            f.fake.route("GET", "/groups/g1", FakeReply::json(404, R"({"detail":"group_not_found"})"));
        // Stands for the other screen reporting its answer. Nothing on this page is touched, so
        // the new state can only come from the page loading the group again in response.
        noteGroupsChanged();
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("group-invite-banner")); }));
        // For the declined row this waits until the page closes. For the accepted row it holds at
        // once as long as nothing has closed the page, and the identity check after it shows the
        // page is still there.
        QVERIFY(h.waitFor([&] { return closed == !accepted; }));
        if (accepted) QVERIFY(h.isShown(QStringLiteral("group-home-identity")));
        // The 404 is taken as the group being gone for this viewer, not as a failed refresh that
        // leaves old content under an error.
        QVERIFY(!h.isShown(QStringLiteral("group-stale-error")));
    }

    // An invitation accepted on the page, the page gone before the service answered: the
    // screens that show groups still hear of it, and the invitation's notice is read.
    void anInvitationAnsweredAsThePageWentStillTellsTheGroups() {
        ApiFixture f;
        const QByteArray invited = R"({"id":"g1","name":"Reef","visibility":"private","membership":
          {"user_id":"u1","role":"member","status":"invited"}})";
        routeGroupPage(f, invited);
        // Holds back the answer to the accept request until the gate is opened, so the page can be
        // destroyed while the request is under way.
        auto gate = std::make_shared<ReplyGate>();
        FakeReply accepted = FakeReply::json(200, groupPageCard);
        accepted.gate = gate;
        f.fake.route("POST", "/groups/g1/members/me/accept", accepted);
        // The notice belongs to this invitation through its kind and the group_id in its payload;
        // its id n1 is what the read request below must carry.
        f.fake.route("GET", "/me/notifications", FakeReply::json(200, R"([{"id":"n1","kind":"group_invite",
          "title":"T","body":"B","payload":{"group_id":"g1"},"created_at":"2026-12-17T10:00:00Z"}])"));
        f.fake.route("POST", "/me/notifications/n1/read", FakeReply::empty(204));
        // On the heap so the test can end its life mid-request. The fixture, and with it the API
        // client, lives on to the end of the test.
        auto state = std::make_unique<GroupHomePageState>(f.api.get(), groupPageSession, QStringLiteral("g1"),
                                                          std::nullopt, GroupPageScreens{});
        await(state->load());
        QVERIFY(state->invited());
        // The counter lives outside the page state, so its value at this point is unknown and only
        // the difference is tested.
        const qint64 before = groupsRevision().value();
        state->answerInvite(true);
        // The request must have reached the service before the page goes; closing earlier would
        // test an answer that was never sent.
        QTRY_COMPARE(f.fake.count("POST", "/groups/g1/members/me/accept"), 1);
        QVERIFY(state->answeringInvite());
        // Close and destruction both come before the gate opens. What follows the answer therefore
        // cannot rely on any member of the state.
        state->close();
        state.reset();
        gate->open();
        QTRY_VERIFY(groupsRevision().value() > before);
        // Checked without polling: the notice must already have been marked read by the time the
        // groups revision moves.
        QCOMPARE(f.fake.count("POST", "/me/notifications/n1/read"), 1);
    }

    // The editor's save tells the other screens of the change and the page reloads after
    // it as well; the service answers the two loads out of order. The page shows the later
    // load's card, and the earlier answer, arriving last, changes nothing.
    void theLaterOfTwoReloadsWins() {
        ApiFixture f;
        routeGroupPage(f);
        const auto cardWith = [](int members) {
            return QByteArray(R"({"id":"g1","name":"Reef","members_count":)") + QByteArray::number(members) +
                   R"(,"membership":{"user_id":"u1","role":"admin","status":"active"}})";
        };
        auto earlier = std::make_shared<ReplyGate>();
        auto later = std::make_shared<ReplyGate>();
        // Numbers the loads of the card. The first is the page opening and shows 1 member; the
        // second comes from the change noted inside the editor, shows 4 and waits on the earlier
        // gate; the third follows the editor's return, shows 6 and waits on the later gate.
        int asked = 0;
        f.fake.route("GET", "/groups/g1", [&](const FakeRequest &) {
            ++asked;
            FakeReply reply = FakeReply::json(200, cardWith(asked == 2 ? 4 : asked == 3 ? 6 : 1));
            if (asked == 2) reply.gate = earlier;
            if (asked == 3) reply.gate = later;
            return reply;
        });
        GroupPageScreens screens;
        // Notes the change before returning, as a save does, so one click on edit leads to two
        // reloads that overlap.
        screens.editGroup = [](GroupCard) -> QCoro::Task<QString> {
            noteGroupsChanged();
            co_return QString();
        };
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("GroupHomePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        await(state.load());
        const auto members = [&] { return h.property(QStringLiteral("group-stat-members"), "value").toString(); };
        QCOMPARE(members(), QStringLiteral("1"));
        QVERIFY(h.click(QStringLiteral("group-edit")));
        // Both reloads must be under way before a gate opens. If the earlier one were answered
        // before the later was asked, there would be no race to test.
        QVERIFY(h.waitFor([&] { return asked == 3; }));
        // Answers the newer request first, so the page goes from 1 straight to 6.
        later->open();
        QVERIFY(h.waitFor([&] { return members() == QLatin1String("6"); }));
        earlier->open();
        // The stale answer should leave no trace to poll for, so the test gives it 300 ms to
        // arrive. Were it applied, the count would fall back to 4.
        QTest::qWait(300);
        QCOMPARE(members(), QStringLiteral("6"));
        QVERIFY(!h.isShown(QStringLiteral("group-stale-error")));
    }

    // A muted member gets no reactions and cannot start a discussion; tapping the selected
    // reaction sends null.
    void reactionsAndMuting() {
        // The viewer has already chosen thumb, so tapping thumb again takes it back instead of
        // setting it.
        const QByteArray thread =
            R"([{"id":"p1","kind":"discussion","title":"T","author_id":"u2","viewer_reaction":"thumb","reactions":{"thumb":1}}])";
        {
            ApiFixture f;
            routeGroupPage(f, groupPageCard, thread);
            f.fake.route("PUT", "/groups/g1/posts/p1/reactions", FakeReply::json(200, R"({"id":"p1"})"));
            GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, {});
            await(state.load());
            state.selectTab(QStringLiteral("discussions"));
            QCOMPARE(state.posts()->rows().size(), 1);
            // The same thread is reactable here and not for the muted member below, so the
            // difference comes from the membership alone.
            QVERIFY(state.posts()->rows().first().value(QStringLiteral("canReact")).toBool());
            state.react(QStringLiteral("p1"), QStringLiteral("thumb"));
            QTRY_COMPARE(f.fake.count("PUT", "/groups/g1/posts/p1/reactions"), 1);
            // The body is compared whole: the kind has to be present as an explicit null, since
            // leaving the key out would be a different request.
            QCOMPARE(f.fake.requests("PUT", "/groups/g1/posts/p1/reactions").first().body, QByteArray(R"({"kind":null})"));
        }
        ApiFixture f;
        routeGroupPage(f,
                       R"({"id":"g1","name":"Reef","membership":{"user_id":"u1","role":"member","status":"active","muted":true}})",
                       thread);
        // The membership is still active here. Muting is a separate flag, and it alone brings the
        // banner and takes away writing and reacting.
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, {});
        await(state.load());
        state.selectTab(QStringLiteral("discussions"));
        QVERIFY(state.mutedBanner());
        QVERIFY(!state.canWrite());
        QVERIFY(!state.posts()->rows().first().value(QStringLiteral("canReact")).toBool());
    }

    // The end sent for each answer of the suspension question, counted from the moment it
    // opened: n × 24 hours on for days, 23:59 local time on a picked day, none for an open
    // suspension; a closed question or picker sends nothing.
    void suspensionEnds_data() {
        // An invalid QDate in the picked column plays a date picker closed without a choice; rows
        // that never reach the picker carry one too.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<QString>("sent"); // "none": no request; "": no end
        // Late in the evening and two days before European clocks go forward in 2026. In such a
        // zone 7 × 24 hours from 22:15 ends at 23:15 local time on 3 April, so counting calendar
        // days instead would give a different end and fail the row.
        const QDateTime start(QDate(2026, 3, 27), QTime(22, 15), Qt::LocalTime);
        // The ends are sent in UTC, so the expected text is converted as well and the rows hold in
        // whatever time zone the tests run.
        const auto iso = [](const QDateTime &at) { return at.toUTC().toString(Qt::ISODate); };
        QTest::newRow("1 day") << "1" << QDate() << iso(start.addSecs(24 * 3600));
        QTest::newRow("7 days") << "7" << QDate() << iso(start.addSecs(7 * 24 * 3600));
        QTest::newRow("30 days") << "30" << QDate() << iso(start.addSecs(30 * 24 * 3600));
        QTest::newRow("picked day") << "date" << QDate(2026, 5, 1)
                                    << iso(QDateTime(QDate(2026, 5, 1), QTime(23, 59), Qt::LocalTime));
        QTest::newRow("picker closed") << "date" << QDate() << "none";
        QTest::newRow("no end") << "open" << QDate() << "";
        QTest::newRow("cancelled") << "" << QDate() << "none";
    }
    void suspensionEnds() {
        QFETCH(QString, choice);
        QFETCH(QDate, picked);
        QFETCH(QString, sent);
        ApiFixture f;
        routeGroupPage(f);
        routeMeAndSam(f, "active");
        QStringList snacks;
        QList<QDate> pickerRange;
        GroupPageScreens screens;
        screens.snack = [&](QString text) { snacks << text; };
        // Fixes the clock at the start used by the data rows; with the real time neither the ends
        // nor the picker's range could be compared.
        screens.now = [] { return QDateTime(QDate(2026, 3, 27), QTime(22, 15), Qt::LocalTime); };
        screens.chooseSuspension = [choice](QString) -> QCoro::Task<QString> { co_return choice; };
        // Notes the range the picker was asked for, then answers with the row's day, or with
        // nothing when that day is invalid.
        screens.pickDate = [&pickerRange, picked](DatePickRequest request) -> QCoro::Task<std::optional<QDate>> {
            pickerRange = {request.first, request.initial, request.last};
            co_return picked.isValid() ? std::optional<QDate>(picked) : std::nullopt;
        };
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
        await(state.load());
        state.moderate(QStringLiteral("u2"), QStringLiteral("suspend"));
        // Covers both ways out: the question closed with an empty choice, and "date" chosen but
        // the picker closed. Neither may leave a request or a snack bar.
        if (sent == u"none") {
            QTest::qWait(100);
            QCOMPARE(f.fake.count("POST", "/groups/g1/members/u2/moderation"), 0);
            QVERIFY(snacks.isEmpty());
        } else {
            QTRY_COMPARE(f.fake.count("POST", "/groups/g1/members/u2/moderation"), 1);
            const QByteArray body = f.fake.requests("POST", "/groups/g1/members/u2/moderation").first().body;
            QVERIFY2(body.contains(R"("action":"suspend")"), body.constData());
            // A suspension without end leaves the field out of the body altogether. Otherwise the
            // first 16 characters are compared, which reach to the minute: in a UTC zone the 1 day
            // row looks for 2026-03-28T22:15, however the seconds are written.
            if (sent.isEmpty())
                QVERIFY2(!body.contains("suspended_until"), body.constData());
            else
                QVERIFY2(body.contains(sent.left(16).toUtf8()), body.constData());
            QTRY_COMPARE(snacks, QStringList{l10n::t("groupModDone_suspend", {{QStringLiteral("name"), QStringLiteral("Sam")}})});
        }
        // The first day is tomorrow, the day shown at opening is 7 days on (27 March + 7 = 3
        // April), and the last is 732 days on, 28 March 2028. The range is the same whether or not
        // a day is then picked.
        if (choice == u"date")
            QCOMPARE(pickerRange, (QList<QDate>{QDate(2026, 3, 28), QDate(2026, 4, 3), QDate(2026, 3, 27).addDays(732)}));
    }

    // On screen, the day of a suspension comes from the date picker: it opens a week on,
    // offers no day before tomorrow nor past 732 days, and ends the day picked at 23:59
    // local time; Escape sends nothing.
    void aSuspensionUntilAPickedDay() {
        ApiFixture f;
        routeGroupPage(f);
        routeMeAndSam(f, "active");
        QmlHarness h(QSize(900, 700));
        // The picker opens through a navigator, so one has to be hosted in the harness before the
        // question is asked. screens.pickDate stays unset below, which is what brings up the real
        // picker.
        AppNavigator navigator;
        QVERIFY2(h.hostNavigator(&navigator), qPrintable(h.error()));
        QStringList snacks;
        GroupPageScreens screens;
        screens.snack = [&snacks](QString text) { snacks << text; };
        screens.now = [] { return QDateTime(QDate(2026, 3, 27), QTime(22, 15), Qt::LocalTime); };
        screens.chooseSuspension = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("date"); };
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
        await(state.load());

        state.moderate(QStringLiteral("u2"), QStringLiteral("suspend"));
        QVERIFY(h.waitForShown(QStringLiteral("group-suspend-date-days")));
        // The cursor sits on 3 April, a week after the fixed now, before any key is pressed.
        QVERIFY(h.property(QStringLiteral("group-suspend-date-day-2026-04-03"), "cursor").toBool());
        // Selects the field's whole text first so that typing replaces the date already there
        // instead of adding to it.
        const auto typeDay = [&](const char *day) {
            h.find(QStringLiteral("group-suspend-date-date"))->forceActiveFocus();
            h.press(Qt::Key_A, Qt::ControlModifier);
            return h.type(QStringLiteral("group-suspend-date-date"), QString::fromLatin1(day));
        };
        // The day of the suspension itself is refused, as the range starts tomorrow.
        QVERIFY(typeDay("2026-03-27"));
        QVERIFY(h.isShown(QStringLiteral("group-suspend-date-date-error")));
        // 733 days on, one past the range: the error shows and saving is disabled. 28 March 2028,
        // day 732, is typed next and clears the error.
        QVERIFY(typeDay("2028-03-29"));
        QVERIFY(h.isShown(QStringLiteral("group-suspend-date-date-error")));
        QVERIFY(!h.find(QStringLiteral("group-suspend-date-save"))->isEnabled());
        QVERIFY(typeDay("2028-03-28"));
        QVERIFY(!h.isShown(QStringLiteral("group-suspend-date-date-error")));
        QVERIFY(typeDay("2026-04-10"));
        // Return in the date field confirms the picker; the save button is not clicked.
        h.press(Qt::Key_Return);
        QTRY_COMPARE(f.fake.count("POST", "/groups/g1/members/u2/moderation"), 1);
        // The expected end is built in local time and then converted to UTC, because 23:59 is
        // meant on the moderator's clock.
        const QString until =
            Instant::fromDateTime(QDateTime(QDate(2026, 4, 10), QTime(23, 59), Qt::LocalTime)).toUtc().toIsoUtc();
        const QByteArray body = f.fake.requests("POST", "/groups/g1/members/u2/moderation").first().body;
        QVERIFY2(body.contains(until.left(16).toUtf8()), body.constData());

        // The first suspension must have finished, snack bar included, before the second is
        // started, so the two cannot mix.
        QTRY_COMPARE(snacks.size(), 1);
        state.moderate(QStringLiteral("u2"), QStringLiteral("suspend"));
        QVERIFY(h.waitForShown(QStringLiteral("group-suspend-date-days")));
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("group-suspend-date-days")); }));
        // The picker is gone by now, yet a request could still follow its closing; the count has
        // to stay at the one from before.
        QTest::qWait(100);
        QCOMPARE(f.fake.count("POST", "/groups/g1/members/u2/moderation"), 1);
    }

    // A block asks first; confirmed, it is sent and the groups revision moves, as it does
    // for an unblock and does not for a mute.
    void blockingAsksAndTellsTheGroups() {
        ApiFixture f;
        routeGroupPage(f);
        routeMeAndSam(f, "banned");
        // Captured by reference, so the test can refuse the first question and confirm a later one
        // without rebuilding the state.
        bool yes = false;
        QStringList asked;
        GroupPageScreens screens;
        screens.confirmBlock = [&](QString name) -> QCoro::Task<bool> {
            asked << name;
            co_return yes;
        };
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
        await(state.load());
        const qint64 before = groupsRevision().value();
        state.moderate(QStringLiteral("u2"), QStringLiteral("block"));
        // The question names the member. Once it is answered with no, the short wait shows that no
        // request follows.
        QTRY_COMPARE(asked, QStringList{QStringLiteral("Sam")});
        QTest::qWait(50);
        QCOMPARE(f.fake.count("POST", "/groups/g1/members/u2/moderation"), 0);
        state.moderate(QStringLiteral("u2"), QStringLiteral("mute"));
        QTRY_COMPARE(f.fake.count("POST", "/groups/g1/members/u2/moderation"), 1);
        // Waits for the page's reload after the mute, the second read of the card after the
        // opening one. Checking the revision before that could pass merely because the mute was
        // not yet finished.
        QTRY_COMPARE(f.fake.count("GET", "/groups/g1"), 2);
        QCOMPARE(groupsRevision().value(), before);
        yes = true;
        state.moderate(QStringLiteral("u2"), QStringLiteral("block"));
        QTRY_COMPARE(f.fake.count("POST", "/groups/g1/members/u2/moderation"), 2);
        QVERIFY(f.fake.requests("POST", "/groups/g1/members/u2/moderation").last().body.contains("block"));
        // The revision moves after the service has answered, later than the request is counted, so
        // this is polled.
        QTRY_VERIFY(groupsRevision().value() > before);
    }

    // The last active admin who leaves chooses instead: alone, only deletion is offered;
    // with members, a transfer makes the chosen one admin and then leaves.
    void theLastAdminHandsOver() {
        const QByteArray alone = R"({"items":[{"user_id":"u1","role":"admin","status":"active","display_name":"Me"}],"total":1})";
        const QByteArray withSam = R"({"items":[
          {"user_id":"u1","role":"admin","status":"active","display_name":"Me"},
          {"user_id":"u2","role":"member","status":"active","display_name":"Sam"}],"total":2})";
        // Both member lists run through the same script; only the presence of another active
        // member decides what the last admin is offered.
        for (const QByteArray &members : {alone, withSam}) {
            ApiFixture f;
            routeGroupPage(f);
            f.fake.route("GET", "/groups/g1/members", FakeReply::json(200, members));
            f.fake.route("POST", "/groups/g1/members/u2/role", FakeReply::json(200, groupPageCard));
            f.fake.route("POST", "/groups/g1/members/me/leave", FakeReply::json(204, ""));
            QList<bool> offered;
            QStringList snacks;
            bool closed = false;
            GroupPageScreens screens;
            screens.snack = [&](QString text) { snacks << text; };
            screens.closePage = [&] { closed = true; };
            // Records whether a transfer was on offer. The empty answer given when it was not
            // stands for closing the question without choosing.
            screens.lastAdminChoice = [&](bool canTransfer) -> QCoro::Task<QString> {
                offered << canTransfer;
                co_return canTransfer ? QStringLiteral("transfer") : QString();
            };
            // Expects Sam as the one candidate. If the viewer were listed too there would be two,
            // nobody would be picked, and the page would never close.
            screens.pickSuccessor = [](QList<GroupMembership> candidates) -> QCoro::Task<std::optional<QString>> {
                if (candidates.size() != 1) co_return std::nullopt;
                co_return candidates.first().userId;
            };
            GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
            await(state.load());
            state.selectTab(QStringLiteral("members"));
            // Drops the load's requests so that what remains in the log comes from leaving alone.
            f.fake.clearLog();
            state.leave();
            QTRY_COMPARE(offered.size(), 1);
            if (members == alone) {
                QVERIFY(!offered.first());
                QTest::qWait(50);
                // Not even a read is sent: the offer is worked out from the members already
                // loaded, and closing the question changes nothing.
                QVERIFY(f.fake.requests().isEmpty());
                QVERIFY(!closed);
                continue;
            }
            QVERIFY(offered.first());
            QTRY_VERIFY(closed);
            const QList<FakeRequest> sent = f.fake.requests();
            // The promotion has to go first, because an admin who left before it would leave the
            // group without one. Exactly two requests also means no reload comes between them.
            QCOMPARE(sent.size(), 2);
            QCOMPARE(sent[0].path, QStringLiteral("/groups/g1/members/u2/role"));
            QVERIFY(sent[0].body.contains("admin"));
            QCOMPARE(sent[1].path, QStringLiteral("/groups/g1/members/me/leave"));
            QCOMPARE(snacks, QStringList{l10n::t("groupTransferDone", {{QStringLiteral("name"), QStringLiteral("Sam")}})});
        }
    }

    // A write the service refuses says why in the snack bar; a refusal because the group
    // froze meanwhile also tells the screens that show groups, and the writes that reload
    // the page after them do so after a refusal too.
    void aRefusedWriteSaysWhy_data() {
        // Each row names an action, the request it must send, the refusal it gets and the text
        // expected. toldGroups says whether groupsRevision moves, reloads whether the card is read
        // again.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("toldGroups");
        QTest::addColumn<bool>("reloads");
        const QByteArray frozen = R"({"detail":"group_frozen"})";
        // A body without a detail code. With no reason to translate, the text falls back to one
        // belonging to the action, such as groupEvents for the delete.
        const QByteArray down = "{}";
        QTest::newRow("answer, group frozen") << "rsvp" << QByteArray("PUT") << "/groups/g1/events/e1/rsvp" << frozen
                                              << l10n::t("errGroupFrozen") << true << true;
        QTest::newRow("event delete") << "deleteEvent" << QByteArray("DELETE") << "/groups/g1/events/e1" << down
                                      << l10n::t("groupEvents") << false << false;
        QTest::newRow("event to the horizon") << "horizon" << QByteArray("POST") << "/groups/g1/events/e1/horizon"
                                              << down << l10n::t("groupAddToHorizon") << false << false;
        // A code other than group_frozen: the text explains the refusal and the page reloads, but
        // the other screens are not told.
        QTest::newRow("role, last admin") << "role" << QByteArray("POST") << "/groups/g1/members/u2/role"
                                          << QByteArray(R"({"detail":"group_last_admin"})")
                                          << l10n::t("groupLastAdminRole") << false << true;
        QTest::newRow("mute, group frozen") << "mute" << QByteArray("POST") << "/groups/g1/members/u2/moderation"
                                            << frozen << l10n::t("errGroupFrozen") << true << true;
    }
    void aRefusedWriteSaysWhy() {
        QFETCH(QString, action);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, snack);
        QFETCH(bool, toldGroups);
        QFETCH(bool, reloads);
        ApiFixture f;
        routeGroupPage(f);
        // No status is passed, because the write under test gets its refusal from the row's own
        // route.
        routeMeAndSam(f);
        f.fake.route("GET", "/groups/g1/events", FakeReply::json(200, R"({"items":[{"id":"e1","title":"Night dive",
          "starts_at":"2030-05-01T18:00:00Z","site_id":"s1","created_by":"u1"}]})"));
        f.fake.route(method, path, FakeReply::json(409, answer));
        QStringList snacks;
        GroupPageScreens screens;
        screens.snack = [&](QString text) { snacks << text; };
        // Agrees to any confirmation, so an action that asks first still reaches the service.
        screens.confirm = [](QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
        await(state.load());
        // The opening load must be fully sent before its reads are counted. A straggler would look
        // like a reload after the refusal.
        QVERIFY(f.fake.waitForRequests(6));
        const qint64 before = groupsRevision().value();
        const int loads = f.fake.count("GET", "/groups/g1");
        if (action == u"rsvp") state.rsvp(QStringLiteral("e1"), QStringLiteral("yes"));
        if (action == u"deleteEvent") state.deleteEvent(QStringLiteral("e1"));
        if (action == u"horizon") state.addEventToHorizon(QStringLiteral("e1"));
        if (action == u"role") state.setRole(QStringLiteral("u2"), true);
        if (action == u"mute") state.moderate(QStringLiteral("u2"), QStringLiteral("mute"));
        // The snack bar marks the end of the refused write. The comparison takes the whole list,
        // so a second message would fail it.
        QTRY_COMPARE(snacks, QStringList{snack});
        QCOMPARE(f.fake.count(method, path), 1);
        // Compares two booleans, so a row expecting no change fails if the revision moves, just as
        // the frozen rows fail if it does not.
        QCOMPARE(groupsRevision().value() > before, toldGroups);
        if (reloads) {
            QTRY_COMPARE(f.fake.count("GET", "/groups/g1"), loads + 1);
        } else {
            QTest::qWait(100);
            QCOMPARE(f.fake.count("GET", "/groups/g1"), loads);
        }
    }

    // A failed leave after a successful promotion keeps the page open and says why.
    void aTransferThatFailsToLeaveStays() {
        ApiFixture f;
        routeGroupPage(f);
        routeMeAndSam(f);
        // The promotion succeeds and the leave after it is refused, which puts the failure between
        // the two steps of the handover.
        f.fake.route("POST", "/groups/g1/members/u2/role", FakeReply::json(200, groupPageCard));
        f.fake.route("POST", "/groups/g1/members/me/leave", FakeReply::json(409, R"({"detail":"group_frozen"})"));
        QStringList snacks;
        bool closed = false;
        GroupPageScreens screens;
        screens.snack = [&](QString text) { snacks << text; };
        screens.closePage = [&] { closed = true; };
        screens.lastAdminChoice = [](bool) -> QCoro::Task<QString> { co_return QStringLiteral("transfer"); };
        screens.pickSuccessor = [](QList<GroupMembership>) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("u2");
        };
        GroupHomePageState state(f.api.get(), groupPageSession, QStringLiteral("g1"), std::nullopt, screens);
        await(state.load());
        state.leave();
        QTRY_COMPARE(snacks.size(), 1);
        QVERIFY(!closed);
        // The busy flag has to be lowered after the failure as well, or the page would go on
        // showing a leave in progress.
        QVERIFY(!state.leaving());
        // The promotion did take effect, so the page reads the card a second time instead of
        // keeping what it knew before.
        QTRY_COMPARE(f.fake.count("GET", "/groups/g1"), 2);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output is included right after it;
// without that include its meta-object would be missing at link time.
PELARVINDE_TEST(GroupPageTest)
#include "tst_grouppage.moc"
