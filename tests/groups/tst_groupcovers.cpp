// The pictures of a group's page against a scripted service, in a window: the group's,
// its events' and posts' covers where they show, a cover changed from the library or the
// device, the picture loader's fallbacks, and the photos chosen for a new event or post.
#include "../api/apifixture.h"
#include "features/groups/home/grouphomepagestate.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace testing;

namespace {

// The user id matches the membership in groupCoversCard and the author of post p1, so what the
// viewer may do turns on the role and the frozen flag of the card.
Session groupCoversSession() {
    Session s;
    s.accessToken = QStringLiteral("tok");
    s.userId = QStringLiteral("u1");
    return s;
}

// Builds the group's answer as text. A null cover leaves the cover_media_id key out altogether, so
// "no cover" here means a missing field, not an empty one. The arguments are pasted in unescaped
// and must hold nothing that needs escaping in JSON.
QByteArray groupCoversCard(const char *cover, const char *role = "admin", bool frozen = false) {
    QByteArray card = QByteArray(R"({"id":"g1","name":"reef club","frozen":)") + (frozen ? "true" : "false") +
                      R"(,"membership":{"user_id":"u1","role":")" + role + R"(","status":"active"})";
    if (cover) card += QByteArray(R"(,"cover_media_id":")") + cover + "\"";
    // The outer brace is closed last so that the cover can still be added as one more field after
    // the membership.
    return card + "}";
}

// Pictures whose id starts with "c" are served; any other answers 404.
void routeGroupCovers(ApiFixture &f, const QByteArray &card) {
    // A test may route this path again later to hand out another card on the next load; the tests
    // rely on the newer answer taking over.
    f.fake.route("GET", "/groups/g1", FakeReply::json(200, card));
    f.fake.route("GET", "/groups/g1/members", FakeReply::json(200, R"({"items":[],"total":0})"));
    // One event with a cover and one without, so that both kinds of card stand side by side on the
    // events tab.
    f.fake.route("GET", "/groups/g1/events", FakeReply::json(200, R"({"items":[
      {"id":"e1","title":"Wreck","cover_media_id":"c2"},{"id":"e2","title":"Reef"}]})"));
    f.fake.route("GET", "/groups/g1/posts", FakeReply::json(200, R"({"items":[
      {"id":"p1","kind":"news","title":"Hello","author_id":"u1","cover_media_id":"c3"}]})"));
    f.fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
    // The answer depends on the id alone, not on the variant asked for. An id such as c1 therefore
    // succeeds at the first size tried, while x4 fails in whatever size it is asked for.
    f.fake.route("GET", "/media/{id}/content", [](const FakeRequest &r) {
        if (!r.params.value(QStringLiteral("id")).startsWith(QLatin1Char('c'))) return FakeReply::json(404, R"({"detail":"Not found"})");
        return FakeReply::text(200, pngBytes(20, 12, Qt::blue), "image/png");
    });
}

// Lists the picture reads in the log as "id:variant". The path /media/c1/content splits at the
// slashes into an empty part, media, c1 and content, so section 2 is the id and the entry becomes
// "c1:card". Repeats are kept, which lets a test notice a picture fetched twice.
QStringList groupCoversFetched(const ApiFixture &f) {
    QStringList out;
    for (const FakeRequest &r : f.fake.requests())
        if (r.path.startsWith(QLatin1String("/media/")) && r.path.endsWith(QLatin1String("/content")))
            out << r.path.section(QLatin1Char('/'), 2, 2) + QLatin1Char(':') + r.query.queryItemValue(QStringLiteral("variant"));
    return out;
}

// A body that is not a JSON object gives an empty object, so the comparisons on its fields fail
// with a readable difference instead of crashing.
QJsonObject groupCoversBody(const FakeRequest &r) { return QJsonDocument::fromJson(r.body).object(); }

} // namespace

class GroupCoversTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // Without a cover the page shows the group's letter and asks for no picture; with one,
    // the strip and the tile show it, as the event and post cards show theirs. A new cover
    // drops the old picture at once, and one that cannot be had leaves the letter.
    void coversShowWhereTheyBelong() {
        ApiFixture f;
        routeGroupCovers(f, groupCoversCard(nullptr));
        // The state is declared before the harness and so is destroyed after it: the window holds
        // a pointer to the state and must go first. The other tests keep the same order.
        GroupHomePageState state(f.api.get(), groupCoversSession, QStringLiteral("g1"), std::nullopt, {});
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("GroupHomePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        // The page is built before anything is loaded, so the checks below also show that it
        // follows the state when the answers arrive.
        await(state.load());
        QVERIFY(h.waitForShown(QStringLiteral("group-home-mark")));
        // The scripted name is "reef club" in lower case, so the letter is the first one of the
        // name turned into a capital.
        QCOMPARE(h.text(QStringLiteral("group-home-mark")), QStringLiteral("R"));
        QVERIFY(!h.isShown(QStringLiteral("group-home-cover-picture")));
        QVERIFY(h.click(QStringLiteral("group-home-tab-events")));
        QVERIFY(h.waitForShown(QStringLiteral("group-event-cover-e1-picture")));
        // The entry names the size as well: the event's cover was asked for as a card, not as the
        // original.
        QVERIFY(groupCoversFetched(f).contains(QStringLiteral("c2:card")));

        // The same state and window are kept and the card alone changes, so this is a cover that
        // appears on a page already open. The events tab stays selected, which is why e2 can be
        // checked below without another click.
        f.fake.route("GET", "/groups/g1", FakeReply::json(200, groupCoversCard("c1")));
        await(state.load());
        QVERIFY(h.waitForShown(QStringLiteral("group-home-cover-picture")));
        QVERIFY(h.isShown(QStringLiteral("group-home-avatar-picture")));
        QVERIFY(!h.isShown(QStringLiteral("group-home-mark")));
        // That the element is shown does not say what it draws, so the test waits until its
        // "shows" property reads "picture".
        QVERIFY(h.waitFor([&] { return h.property(QStringLiteral("group-home-cover-picture"), "shows").toString() == QLatin1String("picture"); }));
        // An event without a cover keeps its cover area and just has no picture in it.
        QVERIFY(h.isShown(QStringLiteral("group-event-cover-e2")));
        QVERIFY(!h.isShown(QStringLiteral("group-event-cover-e2-picture")));
        QVERIFY(h.click(QStringLiteral("group-home-tab-news")));
        QVERIFY(h.waitForShown(QStringLiteral("group-post-cover-p1-picture")));
        // The ids read so far all start with "c" and are served at the first try, so a variant
        // other than card would mean that the page asked for the wrong size.
        for (const QString &fetched : groupCoversFetched(f))
            QVERIFY2(fetched.endsWith(QLatin1String(":card")), qPrintable(fetched));

        // x4 is answered with 404 in every size, so the fallbacks run out and no picture can be
        // had for the new cover.
        f.fake.route("GET", "/groups/g1", FakeReply::json(200, groupCoversCard("x4")));
        await(state.load());
        h.settle();
        QVERIFY(!h.isShown(QStringLiteral("group-home-cover-picture")));
        QVERIFY(h.isShown(QStringLiteral("group-home-mark")));
        // The first check covers the moment after the reload. This pause gives the failing reads
        // time to end, and the second check then catches an old picture that would come back late.
        QTest::qWait(100);
        QVERIFY(!h.isShown(QStringLiteral("group-home-cover-picture")));
    }

    // Each picture is fetched once while the page is open, however often it reloads and
    // however many cards share it (the group's cover is also an event's here); the cards
    // show it after every reload. The page keeps them itself: without the shared bytes
    // cache every read would reach the service.
    void aPictureIsFetchedOncePerPage() {
        ApiFixture f;
        f.api->mediaCache = nullptr;
        routeGroupCovers(f, groupCoversCard("c1"));
        // Replaces the events of routeGroupCovers: e1 and e2 share c2, and e3 shares c1 with the
        // group itself. With the post's c3, three ids serve all the covers on the page.
        f.fake.route("GET", "/groups/g1/events", FakeReply::json(200, R"({"items":[
          {"id":"e1","title":"Wreck","cover_media_id":"c2"},{"id":"e2","title":"Reef","cover_media_id":"c2"},
          {"id":"e3","title":"Drift","cover_media_id":"c1"}]})"));
        GroupHomePageState state(f.api.get(), groupCoversSession, QStringLiteral("g1"), std::nullopt, {});
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("GroupHomePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        await(state.load());
        QVERIFY(h.click(QStringLiteral("group-home-tab-events")));
        // Round 0 looks at the first load and rounds 1 and 2 reload before looking, so the page
        // loads three times in all while its pictures have to stay on view.
        for (int round = 0; round < 3; ++round) {
            if (round > 0) await(state.load());
            for (const char *key : {"group-event-cover-e1-picture", "group-event-cover-e2-picture",
                                    "group-event-cover-e3-picture", "group-home-cover-picture"})
                QVERIFY2(h.waitForShown(QString::fromLatin1(key)), key);
        }
        // The news tab is opened last, so c3 has to be in the log as well before the reads are
        // counted.
        QVERIFY(h.click(QStringLiteral("group-home-tab-news")));
        QVERIFY(h.waitForShown(QStringLiteral("group-post-cover-p1-picture")));
        QStringList fetched = groupCoversFetched(f);
        // The order in which the reads reach the service is not part of the rule, so the list is
        // sorted. Since repeats are kept, a second read of c1 would give four entries and fail the
        // comparison.
        fetched.sort();
        QCOMPARE(fetched, (QStringList{QStringLiteral("c1:card"), QStringLiteral("c2:card"), QStringLiteral("c3:card")}));
    }

    // The change-cover button of an admin: the library offers only its pictures that passed
    // the scan and the chosen one is attached as the group's hero; a device picture is
    // uploaded as it; a dismissed sheet sends nothing; a refusal shows and changes nothing.
    // A member, or the admin of a frozen group, gets no button.
    void changingTheCover_data() {
        // The columns drive the scripted sheets: source is what the source sheet answers and
        // chosen is the id taken from the library. An empty string stands for a dismissed sheet in
        // either of them.
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("attachStatus");
        QTest::addColumn<QString>("attached"); // the media id attached, empty for none
        QTest::newRow("from the library") << groupCoversCard(nullptr) << "logbook" << "i1" << 201 << "i1";
        QTest::newRow("library dismissed") << groupCoversCard(nullptr) << "logbook" << "" << 201 << "";
        // The id attached is the one the upload answers with, up1, as a device picture has no id
        // before that.
        QTest::newRow("from the device") << groupCoversCard(nullptr) << "device" << "" << 201 << "up1";
        QTest::newRow("source dismissed") << groupCoversCard(nullptr) << "" << "" << 201 << "";
        // The attach is still expected here: the service refuses the request, so it must have been
        // sent.
        QTest::newRow("refused") << groupCoversCard(nullptr) << "logbook" << "i1" << 409 << "i1";
        // In this row and the next the test ends before any sheet opens, so their source and
        // chosen values show what would be picked if the page asked after all.
        QTest::newRow("a member") << groupCoversCard(nullptr, "member") << "logbook" << "i1" << 201 << "";
        QTest::newRow("frozen") << groupCoversCard(nullptr, "admin", true) << "logbook" << "i1" << 201 << "";
    }
    void changingTheCover() {
        QFETCH(QByteArray, card);
        QFETCH(QString, source);
        QFETCH(QString, chosen);
        QFETCH(int, attachStatus);
        QFETCH(QString, attached);
        ApiFixture f;
        routeGroupCovers(f, card);
        // i1 alone is both an image and scanned clean. Each of the others misses on one point: i2
        // is still pending, v1 is a video, and i3 has no scan status at all, which must not count
        // as passed.
        f.fake.route("GET", "/me/media", FakeReply::json(200, R"({"items":[
          {"id":"i1","content_type":"image/jpeg","scan_status":"clean"},
          {"id":"i2","content_type":"image/png","scan_status":"pending"},
          {"id":"v1","content_type":"video/mp4","scan_status":"clean"},
          {"id":"i3","content_type":"image/png"}]})"));
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"up1","scan_status":"clean"})"));
        // The same body goes out with 201 and 409; the status alone decides between success and
        // refusal.
        f.fake.route("POST", "/media/{id}/attach", FakeReply::json(attachStatus, R"({"detail":"group_frozen"})"));
        QStringList offered;
        QStringList snacks;
        int asked = 0;
        GroupPageScreens screens;
        // These callbacks write to locals declared above the state, so the locals are still there
        // for as long as the state can call them.
        screens.snack = [&](QString text) { snacks << text; };
        // Counts how often the source sheet is opened, which tells a flow that never began from
        // one that was dismissed.
        screens.cover.chooseSource = [&]() -> QCoro::Task<QString> {
            ++asked;
            co_return QString(source);
        };
        // Notes the ids it is offered and picks by id among them, so an item that was filtered out
        // can never be chosen. With chosen empty nothing matches and the empty optional is
        // returned, as when the sheet is dismissed.
        screens.cover.chooseFromLibrary = [&](QList<LogbookMedia> items) -> QCoro::Task<std::optional<LogbookMedia>> {
            std::optional<LogbookMedia> pick;
            for (const LogbookMedia &item : items) {
                offered << item.id;
                if (item.id == chosen) pick = item;
            }
            co_return pick;
        };
        screens.cover.pickFromDevice = []() -> QCoro::Task<std::optional<PickedImageFile>> {
            co_return PickedImageFile{pngBytes(20, 12, Qt::red), QStringLiteral("reef.png"), QStringLiteral("image/png")};
        };
        GroupHomePageState state(f.api.get(), groupCoversSession, QStringLiteral("g1"), std::nullopt, screens);
        QmlHarness h;
        QVERIFY(h.load(QStringLiteral("GroupHomePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}));
        await(state.load());
        QVERIFY(h.waitForShown(QStringLiteral("group-home-identity")));
        // Forgets the requests of the first load, so that a GET of the group counted below can
        // come only from a reload after the change.
        f.fake.clearLog();
        // For the member and the frozen group a hidden button is not enough: changeCover() is also
        // called directly and must stop before the source sheet and before the library is read.
        if (!state.canChangeCover()) {
            QVERIFY(!h.isShown(QStringLiteral("group-cover")));
            state.changeCover();
            // A wrongly started flow may need a turn of the event loop before it asks for
            // anything, so the counts are read after a short wait.
            QTest::qWait(50);
            QCOMPARE(asked, 0);
            QCOMPARE(f.fake.count("GET", "/me/media"), 0);
            return;
        }
        QVERIFY(h.click(QStringLiteral("group-cover")));
        // The order of these two waits matters. The sheet having been asked for proves that the
        // flow has begun; without that, coverBusy() could be false because nothing had started
        // yet.
        QTRY_COMPARE(asked, 1);
        QTRY_VERIFY(!state.coverBusy());
        // Holds after every outcome, a dismissal or a refusal included: the button must be usable
        // again once the flow is over.
        QVERIFY(h.property(QStringLiteral("group-cover"), "enabled").toBool());
        // Also checked in the row where the library is dismissed, since the items are offered
        // before the choice is made.
        if (source == u"logbook") QCOMPARE(offered, QStringList{QStringLiteral("i1")});
        QList<FakeRequest> attaches;
        for (const FakeRequest &r : f.fake.requests())
            if (r.path.endsWith(QLatin1String("/attach"))) attaches << r;
        // A dismissed sheet leaves no trace: nothing is attached, the group is not read again and
        // no message is shown.
        if (attached.isEmpty()) {
            QVERIFY(attaches.isEmpty());
            QCOMPARE(f.fake.count("GET", "/groups/g1"), 0);
            QVERIFY(snacks.isEmpty());
            return;
        }
        QCOMPARE(attaches.size(), 1);
        // For the library this is /media/i1/attach, for the device /media/up1/attach.
        QCOMPARE(attaches.first().path, QStringLiteral("/media/") + attached + QStringLiteral("/attach"));
        const QJsonObject body = groupCoversBody(attaches.first());
        QCOMPARE(body.value(QStringLiteral("entity_type")).toString(), QStringLiteral("group"));
        QCOMPARE(body.value(QStringLiteral("entity_id")).toString(), QStringLiteral("g1"));
        QCOMPARE(body.value(QStringLiteral("role")).toString(), QStringLiteral("hero"));
        // A library picture is already stored, so it is attached by its id without being sent
        // again.
        QCOMPARE(f.fake.count("POST", "/media/upload"), source == u"device" ? 1 : 0);
        // The default of -1 makes a missing sort_order fail, where a plain toInt() would read it
        // as 0 and pass.
        if (source == u"logbook") QCOMPARE(body.value(QStringLiteral("sort_order")).toInt(-1), 0);
        // A refusal gives one message and no reload, so the page keeps the cover it had. A success
        // stays silent and reads the group once, which is how the new cover reaches the page.
        if (attachStatus >= 400) {
            QCOMPARE(snacks, QStringList{l10n::t("errMediaLink")});
            QCOMPARE(f.fake.count("GET", "/groups/g1"), 0);
        } else {
            QVERIFY(snacks.isEmpty());
            QCOMPARE(f.fake.count("GET", "/groups/g1"), 1);
        }
    }

    // A picture is read in the card size, else the original, else the thumbnail.
    void picturesFallBack_data() {
        // The statuses stand in the order of the variants list in the test, and a status is found
        // by the position of its variant there.
        QTest::addColumn<QList<int>>("statuses"); // card, original, thumb; 204: an empty answer
        QTest::addColumn<QString>("got");         // the variant whose bytes came, empty for none
        QTest::newRow("card") << QList<int>{200, 200, 200} << "card";
        // The 204 is a marker of this table: the service really answers 200 with no bytes. An
        // answer that succeeds but is empty must be passed over like a failed one.
        QTest::newRow("card empty") << QList<int>{204, 200, 200} << "original";
        QTest::newRow("only the thumbnail") << QList<int>{404, 404, 200} << "thumb";
        QTest::newRow("none") << QList<int>{404, 404, 404} << "";
    }
    void picturesFallBack() {
        QFETCH(QList<int>, statuses);
        QFETCH(QString, got);
        ApiFixture f;
        const QStringList variants{QStringLiteral("card"), QStringLiteral("original"), QStringLiteral("thumb")};
        f.fake.route("GET", "/media/m1/content", [&](const FakeRequest &r) {
            const QString variant = r.query.queryItemValue(QStringLiteral("variant"));
            // A variant that is not in the list has index -1, for which value() returns the
            // default, so an unexpected size is answered with 404.
            const int status = statuses.value(int(variants.indexOf(variant)), 404);
            if (status == 204) return FakeReply::text(200, QByteArray(), "image/jpeg");
            if (status != 200) return FakeReply::json(status, "{}");
            // The body is the variant's own name, so the bytes that come back tell which read
            // succeeded. With the statuses 404, 404 and 200 the loader ends with the bytes
            // "thumb".
            return FakeReply::text(200, variant.toUtf8(), "image/jpeg");
        });
        const std::optional<QByteArray> bytes =
            await(loadGroupMediaBytes(QStringLiteral("tok"), f.api.get(), QStringLiteral("m1")));
        // No result at all is turned into an empty array here, to compare with the empty got of
        // the last row.
        QCOMPARE(bytes.value_or(QByteArray()), got.toUtf8());
    }

    // The photo chosen in the event or post sheet goes to the stored event or post, as its
    // hero; a failed photo shows and leaves the event or post saved, and the page reloads.
    void photosFollowTheirEventsAndPosts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<int>("attachStatus");
        QTest::newRow("event, library") << "event" << "library" << 201;
        QTest::newRow("event, device") << "event" << "device" << 201;
        QTest::newRow("event, no photo") << "event" << "" << 201;
        QTest::newRow("post, library") << "post" << "library" << 201;
        // The picture is uploaded first and the attach then fails, so the refusal comes when both
        // the post and the photo are already stored.
        QTest::newRow("post, device, refused") << "post" << "device" << 500;
    }
    void photosFollowTheirEventsAndPosts() {
        QFETCH(QString, kind);
        QFETCH(QString, pick);
        QFETCH(int, attachStatus);
        ApiFixture f;
        routeGroupCovers(f, groupCoversCard(nullptr));
        // The ids e9 and p9 exist only in these answers, so an attach that names them must come
        // after the event or post was created.
        f.fake.route("POST", "/groups/g1/events", FakeReply::json(201, R"({"id":"e9","title":"New"})"));
        f.fake.route("POST", "/groups/g1/posts", FakeReply::json(201, R"({"id":"p9","title":"New"})"));
        f.fake.route("POST", "/media/upload", FakeReply::json(201, R"({"id":"up1"})"));
        f.fake.route("POST", "/media/{id}/attach", FakeReply::json(attachStatus, "{}"));
        // Stays as it is built when pick is empty; that is the draft of someone who chose no
        // photo.
        GroupCoverPick chosen;
        if (pick == u"library") chosen.libraryMediaId = QStringLiteral("i1");
        if (pick == u"device")
            chosen.photo = PickedImageFile{pngBytes(20, 12, Qt::red), QStringLiteral("n.png"), QStringLiteral("image/png")};
        QStringList snacks;
        GroupPageScreens screens;
        screens.snack = [&](QString text) { snacks << text; };
        // Takes the place of the sheet and returns a finished draft at once. Its arguments are
        // ignored because these rows create events and do not edit them.
        screens.editEvent = [&](std::optional<GroupEvent>, std::optional<QByteArray>)
            -> QCoro::Task<std::optional<GroupEventDraft>> {
            GroupEventDraft draft;
            draft.title = QStringLiteral("New");
            draft.starts = QDateTime(QDate(2030, 1, 2), QTime(9, 0));
            draft.cover = chosen;
            co_return draft;
        };
        screens.editPost = [&](QString, std::optional<GroupPost>, std::optional<QByteArray>)
            -> QCoro::Task<std::optional<GroupPostDraft>> {
            co_return GroupPostDraft{QStringLiteral("New"), QStringLiteral("Text"), QString(), chosen};
        };
        GroupHomePageState state(f.api.get(), groupCoversSession, QStringLiteral("g1"), std::nullopt, screens);
        await(state.load());
        // Drops the first load from the log, so the single GET of the group awaited below is the
        // reload after saving.
        f.fake.clearLog();
        if (kind == u"event")
            state.newEvent();
        else
            state.newPost(QStringLiteral("discussion"));
        // The reload serves as the sign that the flow is over. The checks after it read the log
        // without waiting, so they count on the attach having been answered before the page is
        // read again.
        QTRY_COMPARE(f.fake.count("GET", "/groups/g1"), 1);
        QList<FakeRequest> attaches;
        for (const FakeRequest &r : f.fake.requests())
            if (r.path.endsWith(QLatin1String("/attach"))) attaches << r;
        QCOMPARE(f.fake.count("POST", "/media/upload"), pick == u"device" ? 1 : 0);
        if (pick.isEmpty()) {
            QVERIFY(attaches.isEmpty());
            QVERIFY(snacks.isEmpty());
            return;
        }
        QCOMPARE(attaches.size(), 1);
        // A device photo goes by the id from the upload, a library photo by the id it was chosen
        // with.
        QCOMPARE(attaches.first().path, pick == u"device" ? QStringLiteral("/media/up1/attach") : QStringLiteral("/media/i1/attach"));
        const QJsonObject body = groupCoversBody(attaches.first());
        // The type and the id must fit together: e9 goes with group_event and p9 with group_post.
        QCOMPARE(body.value(QStringLiteral("entity_type")).toString(), kind == u"event" ? QStringLiteral("group_event") : QStringLiteral("group_post"));
        QCOMPARE(body.value(QStringLiteral("entity_id")).toString(), kind == u"event" ? QStringLiteral("e9") : QStringLiteral("p9"));
        QCOMPARE(body.value(QStringLiteral("role")).toString(), QStringLiteral("hero"));
        // A refused photo gives one message, and the reload awaited above has still happened, so
        // the failure does not stop the rest of the flow.
        QCOMPARE(snacks.size(), attachStatus >= 400 ? 1 : 0);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that include its Q_OBJECT members would have no definition.
PELARVINDE_TEST(GroupCoversTest)
#include "tst_groupcovers.moc"
