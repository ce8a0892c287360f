// Dive numbers follow the logbook's order however dives arrive (saved, imported back-dated,
// moved, deleted, or counted from another first number), and the milestones the account
// reaches are worked out from its logbook, through the real client against the local service.
#include "../api/apifixture.h"
#include "api/httppelarvindeapi.h"
#include "api/milestoneunlocks.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>
#include <QTimeZone>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// Being 64 bits wide it keeps the sums below from overflowing: 30 * 24 * hourMs is 2,592,000,000,
// more than a 32-bit int holds.
const qint64 hourMs = 3600'000;
const qint64 june1Ms = 1'717'228'800'000; // 2024-06-01T08:00:00Z

// The number is what the client proposes. The service may store another one, and several tests
// send a number that no longer fits.
DiveDraft numberedDiveAt(qint64 ms, int number) {
    DiveDraft d;
    d.startedAt = Instant::fromMsecs(ms);
    d.durationS = 2400;
    d.maxDepthM = 12.0;
    d.number = number;
    d.logLevel = QStringLiteral("basic");
    return d;
}

// Builds the file a dive computer's download would give, with one dive for each start. The list's
// order matters, since the import picks refer to dives by position.
QByteArray computerDumpOf(const QList<qint64> &starts) {
    nlohmann::json dives = nlohmann::json::array();
    for (const qint64 start : starts) {
        nlohmann::json samples = nlohmann::json::array();
        // A sample each 30 seconds from 0 to 1500 makes 51. The depth is 11 m up to 1380 and 2 m
        // from 1410 on, as no sample falls on 1400.
        for (int t = 0; t <= 1500; t += 30)
            samples.push_back({{"time_s", t}, {"depth_m", t < 1400 ? 11.0 : 2.0}});
        // The ISO format drops milliseconds, so starts should be whole seconds to come back
        // unchanged.
        dives.push_back(
            {{"started_at",
              QDateTime::fromMSecsSinceEpoch(start, QTimeZone::utc()).toString(Qt::ISODate).toStdString()},
             {"samples", samples}});
    }
    return QByteArray::fromStdString(
        nlohmann::json{{"format", "pelarvinde.libdc/1"}, {"model", "Perdix 2"}, {"dives", dives}}.dump());
}

} // namespace

// The tests share one service and one client, but each signs up its own account and so begins with
// an empty logbook.
class NumbersAndMilestonesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The client is made after the start because it needs the address the running service gives.
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), nullptr, options);
    }

    void numbersFollowTheLogbooksOrder() {
        const QString token = signUp(m_svc, QStringLiteral("numbers@example.org"));
        // Two dives in the log, each saved with the number its preview gave.
        const QString later = await(m_api->createDive(token, numberedDiveAt(june1Ms + 10 * 24 * hourMs, 1))).id;
        const QString latest = await(m_api->createDive(token, numberedDiveAt(june1Ms + 20 * 24 * hourMs, 2))).id;
        // Older dives from a computer arrive afterwards, and one more is logged by hand.
        const ImportJob job =
            await(m_api->importLogbook(token, computerDumpOf({june1Ms, june1Ms + 24 * hourMs}), QStringLiteral("perdix.json"),
                                       QStringLiteral("libdivecomputer"), QList<ImportPick>{{0, false}, {1, false}}));
        // Both picks became dives; the numbering checks below count on five dives in total.
        QCOMPARE(job.divesCreated(), 2);
        // June 6 falls between the imported dives of June 1 and 2 and the saved ones of June 11
        // and 21, so this dive is the third.
        const QString handLogged = await(m_api->createDive(token, numberedDiveAt(june1Ms + 5 * 24 * hourMs, 3))).id;

        // Asks the service anew at each call. The list comes newest first, so prepending turns it
        // round; a dive without a number becomes -1 and breaks the run.
        const auto numbers = [&]() {
            QList<QPair<QString, qint64>> out; // oldest first
            DiveListQuery all;
            all.limit = 50;
            const DiveListResult list = await(m_api->listDives(token, all));
            for (const DiveListItem &dive : list.items)
                out.prepend({dive.id, dive.number.value_or(-1)});
            return out;
        };
        // Holds when the numbers rise by one from first without a gap. An empty logbook passes
        // too, which is why the size is checked beside it.
        const auto expectRun = [&](qint64 first) {
            const auto now = numbers();
            for (qsizetype i = 0; i < now.size(); ++i)
                if (now[i].second != first + i) return false;
            return true;
        };
        QVERIFY(expectRun(1));
        QCOMPARE(numbers().size(), 5);
        QCOMPARE(numbers()[2].first, handLogged);
        QCOMPARE(numbers()[3].first, later);
        // Saved as number 2, it is now the fifth, and the single dive's answer must agree with the
        // list.
        QCOMPARE(await(m_api->getDive(token, latest)).number, std::optional<qint64>(5));

        // Moving a dive to the end, and deleting one, renumbers the dives after it.
        DivePatch move;
        // The draft still says 3 although the new date, July 1, makes this dive the last of five:
        // the date decides, not the number sent.
        move.draft = numberedDiveAt(june1Ms + 30 * 24 * hourMs, 3);
        (void)await(m_api->patchDive(token, handLogged, move));
        QCOMPARE(numbers().last().first, handLogged);
        QVERIFY(expectRun(1));
        // This dive stands third after the move, so the two behind it have to move up to 3 and 4.
        await(m_api->deleteDive(token, later));
        QCOMPARE(numbers().size(), 4);
        QVERIFY(expectRun(1));

        // Counting from another first dive number renumbers the whole logbook.
        LogbookSettingsChanges settings;
        // The four dives left now run from 101 to 104.
        settings.firstDiveNumber = 101;
        (void)await(m_api->patchLogbookSettings(token, settings));
        QVERIFY(expectRun(101));
        const DivePreview next =
            await(m_api->divePreview(token, std::nullopt, Instant::fromMsecs(june1Ms + 40 * 24 * hourMs)));
        // July 11 lies after all four dives, so the next number is 101 + 4 = 105.
        QCOMPARE(next.number, 105);
    }

    void milestonesComeFromTheLogbook() {
        const QString token = signUp(m_svc, QStringLiteral("stamps@example.org"));
        // Maps each code to whether it is reached. The shelf lists locked milestones as well, so
        // even a new account fills the map.
        const auto state = [&]() {
            QHash<QString, bool> out;
            for (const MilestoneShelfItem &item : await(m_api->listMilestones(token)))
                out.insert(item.code, item.unlocked);
            return out;
        };
        const QHash<QString, bool> none = state();
        QCOMPARE(none.size(), 16);
        // contains is asked first because value() answers false for an unknown code too, which
        // would let a missing milestone pass as a locked one.
        for (const char *code : {"dives_1", "dives_100", "sites_5", "countries_1", "globe_pin_1", "buddy_1",
                                 "photo_1", "share_1", "import_1"})
            QVERIFY2(none.contains(QLatin1String(code)) && !none.value(QLatin1String(code)), code);

        // The country and the position are what countries_1 and globe_pin_1 need; a dive without a
        // site would reach dives_1 alone.
        NewSite site;
        site.name = QStringLiteral("Zeelandbrug");
        site.countryCode = QStringLiteral("NL");
        site.latitude = 51.62;
        site.longitude = 3.90;
        DiveDraft dive = numberedDiveAt(june1Ms, 1);
        dive.siteId = await(m_api->createSite(token, site)).id;
        (void)await(m_api->createDive(token, dive));
        const QList<MilestoneShelfItem> items = await(m_api->listMilestones(token));
        QStringList unlocked;
        for (const MilestoneShelfItem &item : items) {
            if (!item.unlocked) continue;
            unlocked << item.code;
            QVERIFY(item.unlockedAt);
        }
        // Compared as an ordered list: these three, in the shelf's order, and nothing else.
        QCOMPARE(unlocked, (QStringList{QStringLiteral("dives_1"), QStringLiteral("countries_1"),
                                        QStringLiteral("globe_pin_1")}));
        (void)await(m_api->createDive(token, numberedDiveAt(june1Ms + 24 * hourMs, 2)));
        // Two dives are short of the five this milestone asks for.
        QVERIFY(!state().value(QStringLiteral("dives_5")));
    }

    void aMilestoneIsAnnouncedOnce() {
        const QString token = signUp(m_svc, QStringLiteral("news@example.org"));
        // Goes round the client to see the raw answer. The const lookup needs the key to be there,
        // so this address must send "newly_unlocked" even when it is empty.
        const auto fresh = [&]() {
            const RawAnswer a =
                rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/me/milestones")), {}, bearer(token));
            const nlohmann::json answer = nlohmann::json::parse(a.body.constBegin(), a.body.constEnd());
            QStringList codes;
            for (const auto &entry : answer["newly_unlocked"])
                codes << QString::fromStdString(entry["code"].get<std::string>());
            return codes;
        };
        QVERIFY(fresh().isEmpty());
        // The write that reaches a milestone tells it in its own answer, and only there.
        const RawAnswer created =
            rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                       QByteArray::fromStdString(numberedDiveAt(june1Ms, 1).toJson().dump()), bearer(token));
        QCOMPARE(created.status, 201);
        const nlohmann::json answer = nlohmann::json::parse(created.body.constBegin(), created.body.constEnd());
        QCOMPARE(answer["newly_unlocked"].size(), std::size_t(1));
        QCOMPARE(answer["newly_unlocked"][0]["code"].get<std::string>(), std::string("dives_1"));
        // Reading the shelf after the write must not tell the same milestone again.
        QVERIFY(fresh().isEmpty());
        const RawAnswer second =
            rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                       QByteArray::fromStdString(numberedDiveAt(june1Ms + 24 * hourMs, 2).toJson().dump()),
                       bearer(token));
        // A write that reaches nothing leaves the key out altogether, unlike the shelf's answer
        // with its empty list.
        QVERIFY(!nlohmann::json::parse(second.body.constBegin(), second.body.constEnd()).contains("newly_unlocked"));
    }

    // A milestone reached stays reached with its first moment, however the logbook shrinks,
    // and reaching its count again is no news.
    void aMilestoneReachedStaysReached() {
        const QString token = signUp(m_svc, QStringLiteral("kept@example.org"));
        const QUrl dives(m_svc.baseUrl() + QStringLiteral("/dives"));
        // Dive i starts i days after June 1 and carries number i + 1, so create(4) logs the fifth
        // dive. The answer is handed back whole, for its id and its news.
        const auto create = [&](int i) {
            const RawAnswer a = rawRequest(
                "POST", dives,
                QByteArray::fromStdString(numberedDiveAt(june1Ms + i * 24 * hourMs, i + 1).toJson().dump()),
                bearer(token));
            return nlohmann::json::parse(a.body.constBegin(), a.body.constEnd());
        };
        // Gives the moment the milestone was reached, or nothing while it is locked, so one
        // comparison covers both the state and the moment.
        const auto fifth = [&]() -> std::optional<QString> {
            for (const MilestoneShelfItem &item : await(m_api->listMilestones(token)))
                if (item.code == QLatin1String("dives_5") && item.unlocked && item.unlockedAt)
                    return item.unlockedAt->toIsoUtc();
            return std::nullopt;
        };
        QStringList ids;
        for (int i = 0; i < 4; ++i)
            ids << QString::fromStdString(create(i)["id"].get<std::string>());
        const nlohmann::json reaching = create(4);
        QCOMPARE(reaching["newly_unlocked"][0]["code"].get<std::string>(), std::string("dives_5"));
        const std::optional<QString> first = fifth();
        QVERIFY(first);
        // Two deletions take the logbook from five dives to three, below the count the milestone
        // asks for.
        await(m_api->deleteDive(token, ids[1]));
        await(m_api->deleteDive(token, ids[2]));
        QCOMPARE(fifth(), first);
        // These bring the count from three to four and then back to five; the second one meets the
        // milestone's number again and still must tell nothing.
        for (int i = 5; i < 7; ++i)
            QVERIFY(!create(i).contains("newly_unlocked"));
        QCOMPARE(fifth(), first);
    }

    // A first import of a computer's dives reaches the first dive and the first import at once.
    void anImportTellsItsMilestones() {
        const QString token = signUp(m_svc, QStringLiteral("imports@example.org"));
        QList<MilestoneUnlock> told;
        // The client hands over milestones it finds in an answer through this slot. The lambda
        // holds a reference to told, so the slot must be emptied before this function ends.
        CelebrationSlot::fill(this, [&](const QList<MilestoneUnlock> &unlocks) { told << unlocks; });
        const ImportJob job =
            await(m_api->importLogbook(token, computerDumpOf({june1Ms, june1Ms + 24 * hourMs}), QStringLiteral("perdix.json"),
                                       QStringLiteral("libdivecomputer"), QList<ImportPick>{{0, false}, {1, false}}));
        // Emptied ahead of the first check, since a failing QCOMPARE returns at once and would
        // leave the slot pointing at a list that is gone.
        CelebrationSlot::empty(this);
        QCOMPARE(job.divesCreated(), 2);
        QStringList codes;
        for (const MilestoneUnlock &u : told)
            codes << u.code;
        // Sorted because the order in which the two are told doesn't matter here. A milestone told
        // twice would still fail the comparison.
        codes.sort();
        QCOMPARE(codes, (QStringList{QStringLiteral("dives_1"), QStringLiteral("import_1")}));
    }

private:
    LocalService m_svc;
    // Declared after the service, so it is destroyed before it.
    std::unique_ptr<HttpPelarvindeApi> m_api;
};

PELARVINDE_TEST(NumbersAndMilestonesTest)
#include "tst_numbersandmilestones.moc"
