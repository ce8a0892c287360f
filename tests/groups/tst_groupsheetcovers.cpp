// The picture of the post and event sheets against a scripted service, in a window: an
// existing cover is shown and kept when not touched, the last picture chosen is the one
// handed over, an older picture that loads late is dropped, and a failed listing says so.
#include "../api/apifixture.h"
#include "features/groups/events/groupeventsheetstate.h"
#include "features/groups/post/grouppostsheetstate.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>

using namespace testing;

namespace {

const QByteArray groupSheetLibrary = R"({"items":[
  {"id":"i1","content_type":"image/jpeg","scan_status":"clean"},
  {"id":"i2","content_type":"image/jpeg","scan_status":"pending"},
  {"id":"v1","content_type":"video/mp4","scan_status":"clean"}]})";

// Scripted answers of the source sheet, the library sheet and the file dialog.
struct GroupSheetPicks {
    QStringList sources;   // answered in turn
    QString libraryChoice; // the id chosen, empty to dismiss
    QStringList offered;
    QStringList snacks;
    PickedImageFile photo{QByteArray("device-bytes"), QStringLiteral("n.jpg"), QStringLiteral("image/jpeg")};

    GroupCoverScreens screens() {
        GroupCoverScreens s;
        s.chooseSource = [this]() -> QCoro::Task<QString> { co_return sources.isEmpty() ? QString() : sources.takeFirst(); };
        s.chooseFromLibrary = [this](QList<LogbookMedia> items) -> QCoro::Task<std::optional<LogbookMedia>> {
            std::optional<LogbookMedia> pick;
            offered.clear();
            for (const LogbookMedia &item : items) {
                offered << item.id;
                if (item.id == libraryChoice) pick = item;
            }
            co_return pick;
        };
        s.pickFromDevice = [this]() -> QCoro::Task<std::optional<PickedImageFile>> {
            co_return std::optional<PickedImageFile>(photo);
        };
        s.snack = [this](QString text) { snacks << text; };
        return s;
    }
};

} // namespace

class GroupSheetCoversTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // An edited post shows its cover and hands over no picture while it is not touched;
    // then a device photo replaces it, and a library picture (only clean pictures are
    // offered) replaces that: the draft carries the last one only.
    void theLastPictureChosenIsHandedOver() {
        ApiFixture f;
        f.fake.route("GET", "/me/media", FakeReply::json(200, groupSheetLibrary));
        f.fake.route("GET", "/media/{id}/content", [](const FakeRequest &r) {
            return FakeReply::text(200, r.params.value(QStringLiteral("id")).toUtf8(), "image/jpeg");
        });
        GroupSheetPicks picks;
        GroupPost existing;
        existing.id = QStringLiteral("p1");
        existing.kind = QStringLiteral("discussion");
        existing.title = QStringLiteral("Night dive");
        existing.body = QStringLiteral("Who joins?");
        existing.coverMediaId = QStringLiteral("old");
        GroupCoverStart start;
        start.screens = picks.screens();
        GroupPostSheetState state(QStringLiteral("discussion"), existing, f.api.get(), QStringLiteral("tok"), start);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("GroupPostSheet"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("group-post-photo-preview-old")));
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        QTRY_COMPARE(state.cover()->preview(), QByteArray("old"));
        const GroupCoverPick untouched = groupCoverPickOf(state.draft());
        QVERIFY(untouched.isEmpty());

        picks.sources = {QStringLiteral("device"), QStringLiteral("logbook")};
        QVERIFY(h.click(QStringLiteral("group-post-photo")));
        QVERIFY(h.waitForShown(QStringLiteral("group-post-photo-preview-device")));
        GroupCoverPick pick = groupCoverPickOf(state.draft());
        QVERIFY(pick.photo && !pick.libraryMediaId);
        QCOMPARE(pick.photo->bytes, QByteArray("device-bytes"));
        QCOMPARE(pick.photo->name, QStringLiteral("n.jpg"));

        picks.libraryChoice = QStringLiteral("i1");
        QVERIFY(h.waitFor([&] { return !state.cover()->picking(); }));
        QVERIFY(h.click(QStringLiteral("group-post-photo")));
        QVERIFY(h.waitForShown(QStringLiteral("group-post-photo-preview-i1")));
        QCOMPARE(picks.offered, QStringList{QStringLiteral("i1")});
        pick = groupCoverPickOf(state.draft());
        QCOMPARE(pick.libraryMediaId, QStringLiteral("i1"));
        QVERIFY(!pick.photo);
        QVERIFY(picks.snacks.isEmpty());
    }

    // The event's stored cover loads slowly; a device photo chosen meanwhile stays when
    // the old picture arrives, and goes with the draft.
    void aLatePictureOfTheOldCoverIsDropped() {
        ApiFixture f;
        auto gate = std::make_shared<ReplyGate>();
        f.fake.route("GET", "/media/slow/content", [gate](const FakeRequest &) {
            FakeReply reply = FakeReply::text(200, "slow", "image/jpeg");
            reply.gate = gate;
            return reply;
        });
        GroupSheetPicks picks;
        picks.sources = {QStringLiteral("device")};
        GroupEvent existing;
        existing.id = QStringLiteral("e1");
        existing.title = QStringLiteral("Wreck");
        existing.coverMediaId = QStringLiteral("slow");
        Session session;
        session.accessToken = QStringLiteral("tok");
        GroupCoverStart start;
        start.screens = picks.screens();
        GroupEventSheetState state(f.api.get(), session, existing, {}, start);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("GroupEventSheet"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("group-event-photo-preview-slow")));
        QVERIFY(f.fake.waitForRequests(1));
        QVERIFY(h.click(QStringLiteral("group-event-photo")));
        QVERIFY(h.waitForShown(QStringLiteral("group-event-photo-preview-device")));
        gate->open();
        QTest::qWait(200);
        QVERIFY(h.isShown(QStringLiteral("group-event-photo-preview-device")));
        QCOMPARE(state.cover()->preview(), QByteArray("device-bytes"));
        const GroupEventDraft draft = GroupEventSheetState::draftFromResult(state.draft());
        QVERIFY(draft.cover.photo && !draft.cover.libraryMediaId);
        QCOMPARE(draft.cover.photo->bytes, QByteArray("device-bytes"));
    }

    // A library picture whose bytes do not come shows no picture, not the one it replaced,
    // and is still the choice handed over.
    void aLibraryPictureThatDoesNotComeShowsNotTheOldOne() {
        ApiFixture f;
        f.fake.route("GET", "/me/media", FakeReply::json(200, groupSheetLibrary));
        f.fake.route("GET", "/media/{id}/content", FakeReply::json(500, "{}"));
        GroupSheetPicks picks;
        picks.sources = {QStringLiteral("device"), QStringLiteral("logbook")};
        picks.libraryChoice = QStringLiteral("i1");
        GroupCoverStart start;
        start.screens = picks.screens();
        GroupPostSheetState state(QStringLiteral("discussion"), std::nullopt, f.api.get(), QStringLiteral("tok"), start);
        QmlHarness h;
        QVERIFY(h.load(QStringLiteral("GroupPostSheet"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}));
        QVERIFY(h.click(QStringLiteral("group-post-photo")));
        QVERIFY(h.waitForShown(QStringLiteral("group-post-photo-preview-device")));
        QVERIFY(h.waitFor([&] { return !state.cover()->picking(); }));
        QVERIFY(h.click(QStringLiteral("group-post-photo")));
        QVERIFY(h.waitFor([&] { return picks.offered == QStringList{QStringLiteral("i1")} && !state.cover()->picking(); }));
        QVERIFY(!h.isShown(QStringLiteral("group-post-photo-preview-device")));
        QVERIFY(state.cover()->preview().isEmpty());
        QCOMPARE(state.cover()->chosen().libraryMediaId, QStringLiteral("i1"));
    }

    // A library that cannot be listed shows why and keeps the picture there was.
    void aFailedListingKeepsTheCover() {
        ApiFixture f;
        f.fake.route("GET", "/me/media", FakeReply::json(500, "{}"));
        GroupSheetPicks picks;
        picks.sources = {QStringLiteral("logbook")};
        GroupCoverStart start;
        start.bytes = QByteArray("held");
        start.screens = picks.screens();
        GroupPostSheetState state(QStringLiteral("news"), std::nullopt, f.api.get(), QStringLiteral("tok"), start);
        QmlHarness h;
        QVERIFY(h.load(QStringLiteral("GroupPostSheet"), {{QStringLiteral("state"), QVariant::fromValue(&state)}}));
        QVERIFY(h.waitForShown(QStringLiteral("group-post-photo-preview-none")));
        QVERIFY(h.click(QStringLiteral("group-post-photo")));
        QTRY_COMPARE(picks.snacks, QStringList{l10n::t("errMediaLoad")});
        QVERIFY(!state.cover()->picking());
        QCOMPARE(state.cover()->preview(), QByteArray("held"));
        QVERIFY(state.cover()->chosen().isEmpty());
    }
};

PELARVINDE_TEST(GroupSheetCoversTest)
#include "tst_groupsheetcovers.moc"
