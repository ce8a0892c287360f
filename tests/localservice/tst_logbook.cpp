// The logbook operations through the real client against the local service: dives with
// their list, totals and filters, the preview and its overlap, profiles, sightings and
// hearts; sites and buddies as dives name them; media in both upload paths; dump
// imports; settings; links between two accounts; and the demo account.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "offline/offlineengine.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTimeZone>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// Runs the typed client against one local service and one account, with m_token as its login, and
// checks what the service stores and hands back. The tests build on each other in declared order:
// the first leaves a dive in m_diveId, and the profile, media and import tests work on that dive.
// The settings test sets the first name that the invitation test expects to see. Dive times are
// offsets from this start, which decides where dives overlap and where a dump matches a stored
// one. The demo test starts a service of its own and leaves the shared one alone.
const qint64 may1 = 1'714'552'200'000; // 2024-05-01T08:30:00Z

// A draft lasts 2400 seconds, which is 40 minutes, so two drafts whose starts lie closer than that
// overlap. The tests pick their offsets by this.
DiveDraft draftAt(qint64 ms, int number) {
    DiveDraft d;
    d.startedAt = Instant::fromMsecs(ms);
    d.durationS = 2400;
    d.maxDepthM = 21.5;
    d.number = number;
    d.logLevel = QStringLiteral("advanced");
    return d;
}

// Draws one flat colour and encodes it as JPEG. The buffer writes straight into bytes, so the
// finished file is there once save returns.
QByteArray picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Builds a dump of two dives that share one list of samples. The first states no maximum depth, so
// its 14.0 has to come from the samples; the second states 15.0, which differs from the samples to
// show which value is taken. Neither states a duration. The serial is a number here and is
// expected back as text.
QByteArray dump(qint64 startA, qint64 startB) {
    const auto iso = [](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODate);
    };
    nlohmann::json samples = nlohmann::json::array();
    // From 0 to 1800 seconds in steps of 20 gives 91 samples. The depth is 14 metres up to second
    // 1680 and 3 metres from second 1700 on.
    for (int t = 0; t <= 1800; t += 20)
        samples.push_back({{"time_s", t}, {"depth_m", t < 1700 ? 14.0 : 3.0}, {"temp_c", 18.5}});
    // In nlohmann's initializer lists, a list made up of pairs that begin with a string becomes an
    // object. The list of dives holds objects instead of such pairs, so it becomes an array.
    nlohmann::json d = {
        {"format", "pelarvinde.libdc/1"},
        {"model", "Perdix 2"},
        {"serial", 4711},
        {"dives",
         {{{"started_at", iso(startA).toStdString()}, {"samples", samples}},
          {{"started_at", iso(startB).toStdString()}, {"samples", samples}, {"max_depth_m", 15.0}}}}};
    return QByteArray::fromStdString(d.dump());
}

// Owns one typed client for one service address. The media cache is emptied at the start, so bytes
// held from before cannot pass for an answer of this service.
struct LogbookClient {
    explicit LogbookClient(const QString &base) {
        HttpPelarvindeApi::Options options;
        options.baseUrl = base;
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
        api->mediaBytesCache().clear();
    }
    std::unique_ptr<HttpPelarvindeApi> api;
};

} // namespace

class LogbookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        // The client can be made no earlier, as it needs the address of the started service.
        m_client = std::make_unique<LogbookClient>(m_svc.baseUrl());
        QVERIFY(!signUp(m_svc, QStringLiteral("lb@example.org")).isEmpty());
        // signUp is given no password, so the one used here has to match the one it registers.
        const Session s =
            await(api().login(QStringLiteral("lb@example.org"), QStringLiteral("coral-reef-2024!")));
        m_token = *s.accessToken;
    }

    void divesWithSitesAndBuddies() {
        NewSite site;
        site.name = QStringLiteral("Zeelandbrug");
        site.countryCode = QStringLiteral("NL");
        site.latitude = 51.62;
        site.longitude = 3.90;
        const NamedEntity created = await(api().createSite(m_token, site));
        BuddyFields bo;
        bo.name = QStringLiteral("Bo");
        const NamedEntity buddy = await(api().createBuddy(m_token, bo));

        // This dive has both the site and the buddy, and the next one has neither, which lets the
        // site filter and the site's dive count tell them apart.
        DiveDraft first = draftAt(may1, 1);
        first.siteId = created.id;
        first.buddyIds = {buddy.id};
        const DiveListItem one = await(api().createDive(m_token, first));
        QCOMPARE(one.siteName, QStringLiteral("Zeelandbrug"));
        QCOMPARE(one.buddyNames, QStringList{QStringLiteral("Bo")});
        // Three hours later is 11:30, well after the first dive ends at 09:10.
        await(api().createDive(m_token, draftAt(may1 + 3 * 3600'000, 2)));

        DiveListQuery q;
        DiveListResult all = await(api().listDives(m_token, q));
        QCOMPARE(all.total, 2);
        QCOMPARE(all.items.first().number, 2); // newest first
        q.siteId = created.id;
        QCOMPARE(await(api().listDives(m_token, q)).total, 1);
        // Starts from a fresh query so that the site filter does not carry over into the paging
        // check.
        q = DiveListQuery{};
        q.limit = 1;
        q.offset = 1;
        all = await(api().listDives(m_token, q));
        // One item is on the page, but the total still counts both dives: it follows the filter
        // and not the limit or offset.
        QCOMPARE(all.items.size(), 1);
        QCOMPARE(all.total, 2);

        // A dive that would overlap: the preview names it, a create is refused.
        const DivePreview preview =
            await(api().divePreview(m_token, std::nullopt, Instant::fromMsecs(may1 + 600'000)));
        QCOMPARE(preview.overlapDiveId, std::optional<QString>(one.id));
        // A dive at 08:40 would come after the one at 08:30 and before the one at 11:30, hence
        // number 2. The day's total of 3 counts the two stored dives and the previewed one.
        QCOMPARE(preview.number, 2);
        QCOMPARE(preview.dayTotal, 3);
        // The draft's number 9 is free; the time alone causes the conflict.
        const auto overlap = apiFailure(api().createDive(m_token, draftAt(may1 + 600'000, 9)));
        QVERIFY(overlap && overlap->statusCode == 409);
        // Given the id of the dive being edited, the preview leaves that dive out of the overlap
        // check. Otherwise moving a dive by ten minutes would clash with itself.
        QVERIFY(!await(api().divePreview(m_token, one.id, Instant::fromMsecs(may1 + 600'000))).overlapDiveId);

        // The patch carries a full draft, so it starts from the first one and changes two fields.
        // The empty buddy list takes the buddy off the dive.
        DiveDraft change = first;
        change.notes = QStringLiteral("Seahorses");
        change.buddyIds = {};
        DivePatch patch;
        patch.draft = change;
        const DiveDetail changed = await(api().patchDive(m_token, one.id, patch));
        QCOMPARE(changed.notes, std::optional<QString>(QStringLiteral("Seahorses")));
        QVERIFY(changed.buddyIds.isEmpty());

        QList<UserSite> mine = await(api().listMySites(m_token));
        QCOMPARE(mine.size(), 1);
        // Of the two dives, just the first was logged at this site.
        QCOMPARE(mine[0].diveCount, 1);
        // Deleting the site keeps its dive, without a site.
        await(api().deleteSite(m_token, created.id));
        QVERIFY(!await(api().getDive(m_token, one.id)).siteId);
        QVERIFY(await(api().listMySites(m_token)).isEmpty());
        // Later tests work on this dive. It is stored at the very end, so a check that fails above
        // leaves the id empty for them.
        m_diveId = one.id;
    }

    // The list keeps rows it built between writes; every kind of write must show in it.
    void theListShowsEveryChange() {
        BuddyFields ann;
        ann.name = QStringLiteral("Ann");
        const NamedEntity buddy = await(api().createBuddy(m_token, ann));
        NewSite reef;
        reef.name = QStringLiteral("Blue Hole");
        const NamedEntity site = await(api().createSite(m_token, reef));
        // The LL matters: 30 days are 2,592,000,000 milliseconds, more than a 32-bit int can hold.
        DiveDraft d = draftAt(may1 + 30LL * 24 * 3600'000, 30);
        d.buddyIds = {buddy.id};
        d.siteId = site.id;
        const DiveListItem dive = await(api().createDive(m_token, d));
        // Asks the service for the list again on each call and picks the dive by its id. Once the
        // dive is deleted, the result is nullopt.
        const auto listed = [&]() -> std::optional<DiveListItem> {
            DiveListQuery q;
            q.limit = 200;
            for (const DiveListItem &item : await(api().listDives(m_token, q)).items)
                if (item.id == dive.id) return item;
            return std::nullopt;
        };
        QCOMPARE(listed()->buddyNames, QStringList{QStringLiteral("Ann")});
        QCOMPARE(listed()->buddyNames, QStringList{QStringLiteral("Ann")}); // from the kept row

        // The dive itself is not written here. Its row has to change because the name of a buddy
        // it refers to did.
        ann.name = QStringLiteral("Anna");
        await(api().patchBuddy(m_token, buddy.id, ann));
        QCOMPARE(listed()->buddyNames, QStringList{QStringLiteral("Anna")});
        await(api().setDiveHeart(m_token, dive.id));
        QCOMPARE(listed()->heartCount, 1);
        DivePatch patch;
        // Beginning with the original draft keeps the buddy and the site on the dive while the
        // notes change.
        patch.draft = d;
        patch.draft->notes = QStringLiteral("Cuttlefish");
        await(api().patchDive(m_token, dive.id, patch));
        QCOMPARE(listed()->notes, std::optional<QString>(QStringLiteral("Cuttlefish")));
        SiteChanges renamed;
        renamed.name = QStringLiteral("Blue Hole North");
        await(api().patchSite(m_token, site.id, renamed));
        QCOMPARE(listed()->siteName, std::optional<QString>(QStringLiteral("Blue Hole North")));
        // A dive logged before it moves the row's number on, though the row itself is unchanged.
        const std::optional<qint64> number = listed()->number;
        QVERIFY(number.has_value());
        // One hour before the first dive, this one runs from 07:30 to 08:10 and overlaps nothing.
        // It becomes the earliest dive, so the later ones move up by one until it is deleted
        // again.
        const DiveListItem earlier = await(api().createDive(m_token, draftAt(may1 - 3600'000, 1)));
        QCOMPARE(listed()->number, std::optional<qint64>(*number + 1));
        await(api().deleteDive(m_token, earlier.id));
        QCOMPARE(listed()->number, number);
        // Removing the dive checks that its row disappears, and leaves the import test without an
        // extra dive to match.
        await(api().deleteDive(m_token, dive.id));
        QVERIFY(!listed());
    }

    void profilesSightingsAndHearts() {
        QList<DiveProfilePoint> points;
        // One point a second gives 6000 points, 1000 more than a read hands back. Depths run from
        // 10 to 16 metres and repeat every seven points.
        for (int t = 0; t < 6000; t += 1)
            points << DiveProfilePoint{t, 10.0 + (t % 7), std::nullopt, std::nullopt};
        const DiveProfile stored = await(api().putDiveProfile(m_token, std::nullopt, m_diveId, points));
        // The count is of the points stored; the thinning to 5000 shows when the profile is read.
        QCOMPARE(stored.sampleCount, 6000);
        const auto thinned = await(api().getDiveProfile(m_token, std::nullopt, m_diveId));
        QVERIFY(thinned && thinned->downsampled && thinned->points.size() == 5000);
        QVERIFY(await(api().getDive(m_token, m_diveId)).hasProfile);

        const DiveSighting octopus =
            await(api().addSighting(m_token, m_diveId, QStringLiteral("t-octopus-vulgaris")));
        QCOMPARE(octopus.taxon.scientificName, QStringLiteral("Octopus vulgaris"));
        QCOMPARE(await(api().listSightings(m_token, m_diveId)).size(), 1);
        await(api().deleteSighting(m_token, m_diveId, octopus.id));
        QVERIFY(await(api().listSightings(m_token, m_diveId)).isEmpty());

        QCOMPARE(await(api().setDiveHeart(m_token, m_diveId)), (HeartState{1, true}));
        // A second heart from the same account changes nothing: the count stays at 1.
        QCOMPARE(await(api().setDiveHeart(m_token, m_diveId)), (HeartState{1, true}));
        QCOMPARE(await(api().clearDiveHeart(m_token, m_diveId)), (HeartState{0, false}));
        // With the profile gone, the import test can tell that the one it finds came from the
        // dump.
        await(api().deleteDiveProfile(m_token, m_diveId));
        QVERIFY(await(api().listDiveProfiles(m_token, m_diveId)).isEmpty());
    }

    void mediaOfADiveAndOfTheLibrary() {
        const QByteArray photo = picture(1600, 1000);
        await(api().uploadDiveMedia(m_token, photo, QStringLiteral("image/jpeg"), m_diveId,
                                    QStringLiteral("reef.jpg")));
        // The same file again is recognised by its key.
        await(api().uploadDiveMedia(m_token, photo, QStringLiteral("image/jpeg"), m_diveId,
                                    QStringLiteral("reef.jpg")));
        // Two uploads of identical bytes leave one item on the dive.
        const QList<DiveMediaItem> media = await(api().listDiveMedia(m_token, m_diveId));
        QCOMPARE(media.size(), 1);
        QVERIFY(media[0].previewBytes);
        // The preview is a smaller picture: 1600 by 1000 pixels come down to a width of 800, while
        // the original must come back byte for byte.
        const QImage card = QImage::fromData(*media[0].previewBytes);
        QCOMPARE(card.width(), 800);
        const auto original = await(api().getMediaBytes(m_token, media[0].id, QStringLiteral("original")));
        QCOMPARE(*original, photo);

        // A video goes up in chunks to the address the intent names.
        const QByteArray video(3 * 1024 * 1024 + 17, 'v');
        // The content is a run of one letter and no real video, so this checks transport and
        // storage. The 17 bytes beyond 3 MiB keep the length from being a whole number of
        // kibibytes.
        const LogbookMedia clip =
            await(api().uploadLibraryMedia(m_token, video, QStringLiteral("video/mp4"),
                                           QStringLiteral("clip.mp4"), QStringLiteral("Mantas")));
        QCOMPARE(clip.title, std::optional<QString>(QStringLiteral("Mantas")));
        QCOMPARE(*await(api().getMediaBytes(m_token, clip.id, QStringLiteral("original"))), video);
        // The library lists the photo that belongs to the dive as well as the clip uploaded
        // without one.
        QCOMPARE(await(api().listLibraryMedia(m_token, 80)).items.size(), 2);

        // The clip is not on this dive, so the photo alone counts. The size is that of the
        // original file, without the preview.
        const DiveMediaUsage only = await(api().diveExclusiveMedia(m_token, m_diveId));
        QCOMPARE(only.count, 1);
        QCOMPARE(only.bytes, qint64(photo.size()));
    }

    void dumpsArePreviewedAndImported() {
        // The first dive of the dump starts two minutes after the stored one, close enough to be
        // taken for it. The second starts 48 hours later, where nothing is logged.
        const QByteArray bytes = dump(may1 + 120'000, may1 + 48 * 3600'000);
        const QList<ImportCandidate> candidates = await(api().previewImport(
            m_token, bytes, QStringLiteral("perdix.json"), QStringLiteral("libdivecomputer")));
        QCOMPARE(candidates.size(), 2);
        QCOMPARE(candidates[0].match, QStringLiteral("likely"));
        QCOMPARE(candidates[1].match, QStringLiteral("none"));
        QCOMPARE(candidates[1].maxDepthM, std::optional<double>(15.0));
        QCOMPARE(candidates[0].computerSerial, std::optional<QString>(QStringLiteral("4711")));
        // A pick names a dive by its index in the dump and says whether to overwrite a match. With
        // false, the matching dive 0 is skipped and dive 1 is created.
        const ImportJob job = await(api().importLogbook(m_token, bytes, QStringLiteral("perdix.json"),
                                                        QStringLiteral("libdivecomputer"),
                                                        QList<ImportPick>{{0, false}, {1, false}}));
        QCOMPARE(job.divesCreated(), 1);
        QCOMPARE(job.divesSkipped(), 1);
        // Logbooks of other programs are not read here.
        QVERIFY(apiFailure(
            api().previewImport(m_token, "{}", QStringLiteral("x.json"), QStringLiteral("other"))));
        QCOMPARE(await(api().listComputerVendors(m_token)).isEmpty(), false);

        // A dump attached to an existing dive becomes its profile.
        await(api().attachDiveImport(m_token, m_diveId, bytes, 1, QStringLiteral("libdivecomputer"),
                                     WriteRoute::direct));
        // The attachment went by index: dive 1 of the dump starts two days after this dive and
        // still became its profile.
        const DiveDetail dive = await(api().getDive(m_token, m_diveId));
        QVERIFY(dive.hasProfile);
        QCOMPARE(dive.computers.size(), 1);
        QCOMPARE(dive.computers[0].model, std::optional<QString>(QStringLiteral("Perdix 2")));

        // Overwriting the dive it matches takes the computer's values and keeps the diver's own.
        QCOMPARE(candidates[0].existingDiveId, std::optional<QString>(m_diveId));
        // This is the pick that was skipped before, now with overwriting allowed. The replaced
        // dive is counted as created.
        const ImportJob again =
            await(api().importLogbook(m_token, bytes, QStringLiteral("perdix.json"),
                                      QStringLiteral("libdivecomputer"), QList<ImportPick>{{0, true}}));
        QCOMPARE(again.divesCreated(), 1);
        const DiveDetail replaced = await(api().getDive(m_token, m_diveId));
        // draftAt logged 21.5 metres. The dump's first dive states no maximum, so 14.0 is the
        // deepest of its samples.
        QCOMPARE(replaced.maxDepthM, std::optional<double>(14.0));
        // These notes were written by the first test's patch and have to survive the overwrite.
        QCOMPARE(replaced.notes, std::optional<QString>(QStringLiteral("Seahorses")));
        QCOMPARE(replaced.logLevel, QStringLiteral("advanced"));
    }

    void accountSettingsAndTerms() {
        LogbookSettingsChanges changes;
        changes.units = QStringLiteral("imperial");
        changes.firstDiveNumber = 120;
        const LogbookSettings settings = await(api().patchLogbookSettings(m_token, changes));
        QVERIFY(settings.imperial());
        // Reads the settings back in a second request, so the value must have been stored and not
        // just echoed.
        QCOMPARE(await(api().logbookSettings(m_token)).firstDiveNumber, 120);
        ProfileChanges profile;
        // twoAccountsLinkByInvitation expects this name as the one the invited account sees.
        profile.firstName = QStringLiteral("Lieke");
        profile.locale = QStringLiteral("nl");
        QCOMPARE(await(api().patchProfile(m_token, profile)).firstName,
                 std::optional<QString>(QStringLiteral("Lieke")));
        const auto quota = await(api().getMeLimits(m_token));
        QVERIFY(quota && quota->mediaBytes > 3'000'000);
        QVERIFY(await(api().acceptTerms(m_token, 1)).termsOk);
        // Version 1 was accepted above; a version 2 is refused.
        QVERIFY(apiFailure(api().acceptTerms(m_token, 2)));
        // No token is passed, so the update route has to answer without a login.
        const RawAnswer update = rawRequest(
            "GET", QUrl(m_svc.baseUrl() + QStringLiteral("/client/update?platform=macos&version=0.1.0")));
        QCOMPARE(update.status, 200);
        QVERIFY(update.body.contains("\"update\":\"none\""));
    }

    void twoAccountsLinkByInvitation() {
        // The second account gets a client of its own, apart from the shared one.
        LogbookClient other(m_svc.baseUrl());
        QVERIFY(!signUp(m_svc, QStringLiteral("peer@example.org")).isEmpty());
        const Session peer =
            await(other.api->login(QStringLiteral("peer@example.org"), QStringLiteral("coral-reef-2024!")));
        BuddyFields card;
        card.name = QStringLiteral("Peer");
        const NamedEntity buddy = await(api().createBuddy(m_token, card));
        await(api().inviteBuddy(m_token, QStringLiteral("peer@example.org"), buddy.id));
        // The first invitation is still open, so sending it again is a conflict.
        QCOMPARE(
            apiFailure(api().inviteBuddy(m_token, QStringLiteral("peer@example.org"), buddy.id))->statusCode,
            409);
        const QList<BuddyLinkItem> incoming = await(other.api->listBuddyLinks(*peer.accessToken));
        QCOMPARE(incoming.size(), 1);
        QVERIFY(incoming[0].isInbound());
        // The inviter appears under the first name set in accountSettingsAndTerms.
        QCOMPARE(incoming[0].peerDisplayName, QStringLiteral("Lieke"));
        const auto card2 = await(other.api->acceptBuddyLink(*peer.accessToken, incoming[0].id));
        QVERIFY(card2);
        // The account has cards from earlier tests too, so the one used for the invitation is
        // looked up by its id.
        bool linked = false;
        for (const BuddyFiche &f : await(api().listBuddyFiches(m_token, false)))
            linked = linked || (f.id == buddy.id && f.isLinked());
        QVERIFY(linked);
        // The second account made no card itself; the single one it has came from accepting the
        // invitation.
        QCOMPARE(await(other.api->listBuddyFiches(*peer.accessToken, false)).size(), 1);
    }

    void theDemoAccountIsSeededOnce() {
        LocalService demo;
        QVERIFY(demo.start(0, {QStringLiteral("--seed-demo")}));
        // The login for the demo account is taken from the line the service prints: the first
        // group is the address, the second the password.
        const QRegularExpression printed(QStringLiteral("demo account: (\\S+) password: (\\S+)"));
        const auto m = printed.match(demo.output());
        QVERIFY(m.hasMatch());
        LogbookClient c(demo.baseUrl());
        const Session s = await(c.api->login(m.captured(1), m.captured(2)));
        QCOMPARE(s.identityName(), QStringLiteral("Mara Visser"));
        const DiveListResult dives =
            await(c.api->listDives(*s.accessToken, DiveListQuery{200, 0, false, {}}));
        // The limit of 200 is well above the expected 55 to 65 dives, so the page holds them all.
        QVERIFY(dives.total >= 55 && dives.total <= 65);
        QCOMPARE(await(c.api->listMySites(*s.accessToken)).size(), 12);
        QCOMPARE(await(c.api->listBuddyFiches(*s.accessToken, false)).size(), 5);
        // The list runs from newest to oldest, so its last item is the oldest seeded dive.
        QVERIFY(await(c.api->getDive(*s.accessToken, dives.items.last().id)).hasProfile);
        // Six of dives, four of sites, two of a trip's surface moment and one for each of
        // the trips' eleven dives that had none, for their slideshows.
        QCOMPARE(await(c.api->listLibraryMedia(*s.accessToken, 80)).items.size(), 23);
        demo.stop();
        // Started again: the same account, nothing doubled.
        QVERIFY(demo.start(0, {QStringLiteral("--seed-demo")}));
        // captured(0) is the whole printed line, so address and password must both be the same
        // after the restart.
        QVERIFY(demo.output().contains(m.captured(0)));
        LogbookClient again(demo.baseUrl());
        const Session s2 = await(again.api->login(m.captured(1), m.captured(2)));
        // The default query may return a shorter page, but the totals can still be compared
        // because they do not depend on the page size.
        QCOMPARE(await(again.api->listDives(*s2.accessToken, DiveListQuery{})).total, dives.total);
    }

private:
    HttpPelarvindeApi &api() { return *m_client->api; }
    // Awaits the task and returns the ApiException it threw, or nullopt when it succeeded, so a
    // bare QVERIFY around it demands a failure. Exceptions of other types pass through to the
    // caller. The task is moved because await takes it over.
    template <typename T> static std::optional<ApiException> apiFailure(QCoro::Task<T> task) {
        try {
            await(std::move(task));
        } catch (const ApiException &e) {
            return e;
        }
        return std::nullopt;
    }

    FakePlatform m_platform;
    LocalService m_svc;
    // Empty until initTestCase has started the service; api() dereferences it without a check.
    std::unique_ptr<LogbookClient> m_client;
    QString m_token;
    QString m_diveId;
};

PELARVINDE_TEST(LogbookTest)
#include "tst_logbook.moc"
