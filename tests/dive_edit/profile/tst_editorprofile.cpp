/*
 * Checks how imported dive data and profiles reach the dive editor, both in the functions that
 * compare, fill and rewrite values and in the profile section run against a fake server. The
 * fixture gives the section its fields and records the fills it hands back without applying them,
 * while callbacks take the place of the file picker and the sheets. A section test sets its routes
 * and context, runs a task to its end, then looks at the requests sent and the section's state. A
 * route must stand before the request it answers, and the context before the task that reads the
 * dive's id.
 */
#include "api/json/jsonfull.h"
#include "features/dive_edit/profile/profilesection.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QSignalSpy>

using namespace testing;

namespace {

// Every dive gets the same four samples, 0 to 2970 s with 18 m as the deepest, so a rewritten dive
// shows by its sample count. The numbers written into the dump start at 1, while the tests address
// dives by index from 0.
QByteArray dumpOf(int dives) {
    QByteArray out = "{\"format\":\"pelarvinde.libdc/1\",\"model\":\"Perdix\",\"dives\":[";
    for (int d = 0; d < dives; ++d) {
        if (d) out += ',';
        out += "{\"n\":" + QByteArray::number(d + 1) +
               ",\"summary\":{\"x\":1},\"samples\":[{\"time_s\":0,\"depth_m\":0},{\"time_s\":600,\"depth_m\":"
               "18},"
               "{\"time_s\":1200,\"depth_m\":12},{\"time_s\":2970,\"depth_m\":0}]}";
    }
    return out + "]}";
}

// Points are pairs of seconds and metres; the other two values of a point stay unset.
DiveProfile profileOf(std::initializer_list<std::pair<qint64, double>> points) {
    DiveProfile p;
    for (const auto &[t, d] : points)
        p.points << DiveProfilePoint{t, d, std::nullopt, std::nullopt};
    // The count is a field of its own beside the points, so it is set after the list is complete.
    p.sampleCount = p.points.size();
    return p;
}

// The arguments are taken by value, so the coroutine's frame owns them. The callbacks call this
// function instead of being coroutines themselves, because a coroutine lambda reads its captures
// from the closure, which may be gone by the time it resumes.
QCoro::Task<std::optional<PlatformFile>> fileNamed(QString name, QByteArray bytes) {
    co_return PlatformFile{name, QString(), bytes};
}

// Changes its own copy, so the profile handed back differs from the one the caller holds and
// counts as an edit.
QCoro::Task<std::optional<DiveProfile>> deeperBy(DiveProfile profile, double metres) {
    for (DiveProfilePoint &point : profile.points)
        point.depthM += metres;
    co_return profile;
}

QCoro::Task<std::optional<QSet<QString>>> answerGroups(std::optional<QSet<QString>> groups) {
    co_return groups;
}

// The callbacks hold this, so a fixture has to stay where it was built.
struct ProfileFixture : SheetFixture {
    ProfileFixture() {
        DiveEditorServices services;
        services.api = api.get();
        services.engine = &outbox;
        services.session = [this] { return session; };
        section = std::make_unique<DiveProfileSection>(services);
        // Fields are read at the time of the call, so a test may change them after the section
        // exists.
        section->currentFields = [this] { return fields; };
        // Fills are only collected: the fields stay as they were, and a test compares what the
        // section proposed.
        section->applyFill = [this](const DiveImportFill &fill) { fills << fill; };
        fields.tanks = {DiveImportFields::Tank{}, DiveImportFields::Tank{}, DiveImportFields::Tank{}};
        fields.started = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 30));
    }
    // The client holds the token, so that it sends what its outbox holds.
    void signIn() {
        fake.route(
            "POST", "/auth/login",
            FakeReply::json(200, "{\"user\":{\"id\":\"u1\",\"email\":\"a@b.c\"},\"access_token\":\"tok\"}"));
        await(api->login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
        // The login request is dropped from the log, so later counts hold only what the test
        // itself caused.
        fake.clearLog();
    }
    DiveEditorContext context(bool isNew, std::optional<QString> diveId) const {
        DiveEditorContext c;
        c.isNew = isNew;
        // Whether the dive is stored follows from its id and not from isNew: a dive first saved in
        // this editor is new and stored at once.
        c.stored = diveId.has_value();
        c.diveId = diveId;
        c.logLevel = QStringLiteral("professional");
        return c;
    }
    DiveImportFields fields;
    QList<DiveImportFill> fills;
    // Declared last and therefore destroyed first, while the fields and fills its callbacks refer
    // to, and the base's api, still exist.
    std::unique_ptr<DiveProfileSection> section;
};

ImportCandidate candidateAt(const QDateTime &local) {
    ImportCandidate c;
    // Instants count microseconds and QDateTime gives milliseconds, hence the factor 1000.
    c.startedAt = Instant::fromMicros(local.toUTC().toMSecsSinceEpoch() * 1000);
    return c;
}

} // namespace

// Qt Test calls a slot once for each row of its _data slot, so a fixture built inside the slot
// starts afresh per row. The class has Q_OBJECT in a .cpp file, so its moc output has to be
// included below it.
class EditorProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The dive starts at 10:00:30. Adding 20 s gives 10:00:50, still the same minute; adding 45 s
    // gives 10:01:15, a new minute although less than 60 s have passed. Without coreLoaded even a
    // full hour brings no row.
    void aDateRowOnlyWhenTheMinuteDiffers_data() {
        QTest::addColumn<bool>("coreLoaded");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<bool>("row");
        QTest::newRow("same minute, other seconds") << true << 20 << false;
        QTest::newRow("next minute") << true << 45 << true;
        QTest::newRow("new dive, never compared") << false << 3600 << false;
    }
    void aDateRowOnlyWhenTheMinuteDiffers() {
        QFETCH(bool, coreLoaded);
        QFETCH(int, secondsLater);
        QFETCH(bool, row);
        DiveImportFields fields;
        fields.coreLoaded = coreLoaded;
        fields.started = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 30));
        const auto diffs = importDiffs(candidateAt(fields.started.addSecs(secondsLater)), fields);
        bool dated = false;
        for (const DiveImportDiff &d : diffs)
            dated = dated || d.label == QLatin1String("importFieldDate");
        QCOMPARE(dated, row);
    }

    // The second argument of importDraftFill names the groups that may overwrite typed values.
    // With an empty set a value goes only where the field is still empty, and an unset optional in
    // the fill means the field is left alone. Notes are joined instead of replaced.
    void onlyEmptyKeepsTypedValuesAndNotesAreAppended() {
        DiveImportFields fields;
        fields.started = QDateTime(QDate(2024, 5, 1), QTime(10, 0));
        fields.coreLoaded = true;
        fields.depth = QStringLiteral("18");
        fields.notes = QStringLiteral("Nice dive  \n");
        fields.tanks = {DiveImportFields::Tank{}};
        fields.tanks[0].start = QStringLiteral("210");
        ImportCandidate c = candidateAt(fields.started);
        c.maxDepthM = 21.4;
        c.meanDepthM = 12.25;
        c.notes = QStringLiteral(" Turtle ");
        ImportCylinder cyl;
        cyl.startBar = 200;
        cyl.endBar = 50;
        cyl.o2Pm = 320;
        c.cylinders = {cyl};

        const DiveImportFill fill = importDraftFill(c, {}, fields);
        QVERIFY(!fill.depth);
        QCOMPARE(fill.meanDepth.value_or(QString()), importDepthText(12.25, false));
        QVERIFY(!fill.started);
        // Both texts are trimmed where they meet and parted by one blank line.
        QCOMPARE(fill.notes.value_or(QString()), QStringLiteral("Nice dive\n\nTurtle"));
        QCOMPARE(fill.tanks.size(), 1);
        // The rule holds per text, not per tank: the typed 210 stays although the cylinder says
        // 200, while the empty end pressure takes 50. The 320 per mille of oxygen make the gas
        // nitrox.
        QCOMPARE(fill.tanks[0].texts.start, QStringLiteral("210"));
        QCOMPARE(fill.tanks[0].texts.end, QStringLiteral("50"));
        QCOMPARE(fill.tanks[0].texts.gas, QStringLiteral("nitrox"));

        // The time group covers the depth too, so 21.4 m now replaces the typed 18, and the tanks
        // group lets 200 replace 210.
        const DiveImportFill all =
            importDraftFill(c, {QStringLiteral("time"), QStringLiteral("tanks")}, fields);
        QCOMPARE(all.depth.value_or(QString()), importDepthText(21.4, false));
        QCOMPARE(all.tanks[0].texts.start, QStringLiteral("200"));

        // Importing the same notes twice must not double them: the text is searched for inside the
        // typed notes, not compared with the whole.
        fields.notes = QStringLiteral("Saw a Turtle today");
        QVERIFY2(!importDraftFill(c, {}, fields).notes, "notes already holding the text stay");
        // Notes of nothing but spaces count as empty, so no blank line comes before the imported
        // text.
        fields.notes = QStringLiteral("  ");
        QCOMPARE(importDraftFill(c, {}, fields).notes.value_or(QString()), QStringLiteral("Turtle"));
    }

    // Oxygen comes in per mille. 209 still counts as air and 220 as nitrox, and a tank already set
    // to nitrox is not turned back into air by 209.
    void tankOxygenAndTypedTexts_data() {
        QTest::addColumn<qint64>("perMille");
        QTest::addColumn<QString>("gasBefore");
        QTest::addColumn<QString>("gas");
        QTest::newRow("20.9 % is air") << qint64(209) << "air"
                                       << "air";
        QTest::newRow("22 % is nitrox") << qint64(220) << "air"
                                        << "nitrox";
        QTest::newRow("32 % turns air into nitrox") << qint64(320) << "air"
                                                    << "nitrox";
        QTest::newRow("a nitrox tank keeps its gas") << qint64(209) << "nitrox"
                                                     << "nitrox";
    }
    void tankOxygenAndTypedTexts() {
        QFETCH(qint64, perMille);
        QFETCH(QString, gasBefore);
        QFETCH(QString, gas);
        DiveImportFields::Tank tank;
        tank.gas = gasBefore;
        tank.oxygen = gasBefore == QLatin1String("nitrox") ? QStringLiteral("36") : QString();
        ImportCylinder cyl;
        cyl.o2Pm = perMille;
        const auto out = tankTextsFromImport(tank, cyl, true, false);
        QCOMPARE(out.gas, gas);
        // The typed 36 outlives the imported 20.9 %.
        if (gasBefore == QLatin1String("nitrox")) QCOMPARE(out.oxygen, QStringLiteral("36"));
    }

    // Minutes come from the time of the last point, rounded with halves going up: 2970 s are 49.5
    // and give 50, 2969 s are 49.48 and give 49. The 50.5 row tells this from rounding halves to
    // the even number, which would give 50 instead of 51.
    void profileGapsFillOnlyEmptyFields_data() {
        QTest::addColumn<qint64>("lastPoint");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("49.5 rounds up") << qint64(2970) << "50";
        QTest::newRow("49.48 rounds down") << qint64(2969) << "49";
        QTest::newRow("50.5 rounds up") << qint64(3030) << "51";
    }
    void profileGapsFillOnlyEmptyFields() {
        QFETCH(qint64, lastPoint);
        QFETCH(QString, minutes);
        DiveImportFields fields;
        fields.imperial = true;
        const auto fill = profileGapFill(profileOf({{0, 0}, {600, 18.0}, {lastPoint, 0}}), fields);
        QCOMPARE(fill.minutes.value_or(QString()), minutes);
        QCOMPARE(fill.depth.value_or(QString()), importDepthText(18.0, true));
        // 18 m are 59.06 ft, so the text is in feet even though the profile is in metres.
        QVERIFY(fill.depth->startsWith(QLatin1String("59")));
        fields.minutes = QStringLiteral("44");
        fields.depth = QStringLiteral("20");
        const auto kept = profileGapFill(profileOf({{0, 0}, {600, 18.0}, {lastPoint, 0}}), fields);
        QVERIFY(!kept.minutes && !kept.depth);
    }

    void aProfileFileIsPreviewedAsALibdcDumpAndAttachedAfterTheSave() {
        ProfileFixture f;
        f.fake.route(
            "POST", "/imports/preview",
            FakeReply::json(200, "[{\"index\":0,\"started_at\":\"2024-05-01T08:00:00Z\",\"max_depth_m\":18,"
                                 "\"sample_count\":4,\"notes\":\"Turtle\"}]"));
        f.signIn();
        f.fake.route("POST", "/dives/d1/attach-import", FakeReply::json(200, "{}"));
        const QByteArray dump = dumpOf(1);
        f.section->pickDumpFile = [dump] { return fileNamed(QStringLiteral("dive.json"), dump); };
        // An answer that allows no group: the import may fill gaps but overwrite nothing.
        f.section->askImportOverwrite = [](QList<DiveImportDiff>) { return answerGroups(QSet<QString>{}); };
        // The dive has no id yet, so the dump can only be held back until the save brings one.
        f.section->setContext(f.context(true, std::nullopt));
        await(f.section->importProfileFileTask());

        // The upload carries the changed file name and the dump's kind, not the name the file was
        // picked under.
        const auto previews = f.fake.requests("POST", "/imports/preview");
        QCOMPARE(previews.size(), 1);
        QVERIFY(previews.first().body.contains("dive.libdc.json"));
        QVERIFY(previews.first().body.contains("libdivecomputer"));
        QVERIFY(f.section->pendingDump());
        QVERIFY(f.section->hasProfile());
        QCOMPARE(f.section->profiles().size(), 1);
        QVERIFY(f.section->importedData());
        QVERIFY(!f.fills.isEmpty());
        QCOMPARE(f.fills.last().notes.value_or(QString()), QStringLiteral("Turtle"));
        QVERIFY(f.fills.last().started);
        QMap<QString, QString> snapshot;
        f.section->addSnapshot(snapshot);
        // The snapshot stands for the dump by its length in bytes, written as text.
        QCOMPARE(snapshot.value(QStringLiteral("import")), QString::number(f.section->pendingDump()->size()));

        // The id arrives with this context. The held dump is then sent once to that dive, and it
        // is no longer pending, so a later save has nothing to attach again.
        QVERIFY(!await(f.section->afterWrite(f.context(true, QStringLiteral("d1")))));
        const auto attached = f.fake.requests("POST", "/dives/d1/attach-import");
        QCOMPARE(attached.size(), 1);
        QVERIFY(attached.first().body.contains("\"kind\":\"libdivecomputer\""));
        QVERIFY(!f.section->pendingDump());
    }

    // The editor's footer says why; the section takes nothing.
    void aFileThatIsNoProfileTakesNothing() {
        ProfileFixture f;
        // This parses as JSON but has no dives, so it is turned down for its content and not for
        // its syntax.
        f.section->pickDumpFile = [] { return fileNamed(QStringLiteral("x.json"), "{\"hello\":1}"); };
        await(f.section->importProfileFileTask());
        QVERIFY(!f.section->hasProfile());
        QVERIFY(!f.section->pendingDump());
        QVERIFY(f.section->profiles().isEmpty());
    }

    // The index counts from 0, so 1 is the second dive: its four samples become two, its summary
    // stays, and the first dive keeps all four.
    void editedSamplesRewriteOnlyThePendingDive() {
        const DiveProfile edited = profileOf({{0, 0}, {60, 7.5}});
        const QByteArray out = rewriteDumpSamples(dumpOf(2), 1, edited);
        const Json root = Json::parse(out.toStdString());
        QCOMPARE(root["dives"][1]["samples"].size(), size_t(2));
        QCOMPARE(root["dives"][1]["samples"][1]["depth_m"].get<double>(), 7.5);
        QCOMPARE(root["dives"][1]["summary"]["x"].get<int>(), 1);
        QCOMPARE(root["dives"][0]["samples"].size(), size_t(4));
        // Input that cannot be rewritten comes back byte for byte: text that is no JSON, and index
        // 3 in a dump of one dive.
        QCOMPARE(rewriteDumpSamples("not json", 0, edited), QByteArray("not json"));
        QCOMPARE(rewriteDumpSamples(dumpOf(1), 3, edited), dumpOf(1));
    }

    // The given time goes only where a start is lacking. The start from 2020 stays, and the number
    // 3 is left as it is instead of being replaced by a text.
    void missingStartsAreFilledInTheDump() {
        const QDateTime started(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        const QByteArray out = ensureDumpStarted("{\"dives\":[{\"started_at\":\"\"},{\"started_at\":\"2020-"
                                                 "01-01T00:00:00Z\"},{\"started_at\":3}]}",
                                                 started);
        const Json root = Json::parse(out.toStdString());
        QCOMPARE(QString::fromStdString(root["dives"][0]["started_at"].get<std::string>()),
                 QStringLiteral("2024-05-01T10:00:00Z"));
        QCOMPARE(QString::fromStdString(root["dives"][1]["started_at"].get<std::string>()),
                 QStringLiteral("2020-01-01T00:00:00Z"));
        QCOMPARE(root["dives"][2]["started_at"].get<int>(), 3);
        // The marker goes in before the .json ending; a name without that ending is returned
        // unchanged.
        QCOMPARE(libdcPreviewName(QStringLiteral("dive.json")), QStringLiteral("dive.libdc.json"));
        QCOMPARE(libdcPreviewName(QStringLiteral("dump")), QStringLiteral("dump"));
    }

    // The id decides about the request, not isNew: the second row is a new dive and still needs
    // one DELETE.
    void deletingAsksThenDeletesWhereTheDiveLives_data() {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("diveId");
        QTest::addColumn<int>("requests");
        QTest::newRow("unsaved dive: local only") << true << "" << 0;
        QTest::newRow("first saved in this editor") << true << "d2" << 1;
        QTest::newRow("stored dive") << false << "d2" << 1;
    }
    void deletingAsksThenDeletesWhereTheDiveLives() {
        QFETCH(bool, isNew);
        QFETCH(QString, diveId);
        QFETCH(int, requests);
        ProfileFixture f;
        f.fake.route("DELETE", "/dives/d2/profile", FakeReply::empty(204));
        f.section->setContext(f.context(isNew, diveId.isEmpty() ? std::nullopt : std::optional(diveId)));
        f.section->applyProfileOnly(dumpOf(1), QStringLiteral("file.json"));
        QVERIFY(f.section->hasProfile());
        // The task is started but not awaited yet: it stops at its question, which the test has to
        // settle first. Awaiting it here would wait for an answer that nobody gives.
        auto cancelled = f.section->confirmDeleteProfile();
        QCOMPARE(f.section->question()->key(), QStringLiteral("dive-profile-delete-confirm"));
        f.section->question()->dismiss();
        await(std::move(cancelled));
        QVERIFY(f.section->hasProfile());

        auto confirmed = f.section->confirmDeleteProfile();
        f.section->question()->answer(true);
        await(std::move(confirmed));
        // The count spans both rounds, so the dismissed question must not have sent a request of
        // its own.
        QCOMPARE(f.fake.count("DELETE", "/dives/d2/profile"), requests);
        QVERIFY(!f.section->hasProfile());
        QVERIFY(!f.section->pendingDump());
    }

    // The profiles written after a save leave the cache, also when the editor went while
    // they were on their way.
    void writtenProfilesLeaveTheCacheAlsoWhenTheEditorWentMeanwhile() {
        ProfileFixture f;
        f.fake.route("PUT", "/dives/d1/profile",
                     FakeReply::json(200, R"({"dive_id":"d1","points":[]})").after(100));
        f.section->setContext(f.context(false, QStringLiteral("d1")));
        // The cached list spares the load a request, and it is also the entry that has to be gone
        // at the end.
        detailCacheFor(*f.api).diveProfiles.put(QStringLiteral("d1"), {profileOf({{0, 0}, {60, 5}})});
        await(f.section->loadProfiles(QStringLiteral("d1")));
        // Takes the place of the table sheet and returns every depth one metre deeper, which marks
        // profile 0 as one to store.
        f.section->showTable = [](DiveProfile profile, bool) { return deeperBy(profile, 1); };
        await(f.section->openProfileTableTask());
        QCOMPARE(f.section->profilesToStore(), QSet<int>{0});

        auto writing = f.section->afterWrite(f.context(false, QStringLiteral("d1")));
        // The reply takes 100 ms, so the section is destroyed while the PUT is under way. What is
        // left of the task must get by without it.
        f.section.reset();
        QVERIFY(!await(std::move(writing)));
        QCOMPARE(f.fake.count("PUT", "/dives/d1/profile"), 1);
        // The cache is reached through the api, which outlives the section. An entry left here
        // would show the profile from before the edit.
        QVERIFY(!detailCacheFor(*f.api).diveProfiles.get(QStringLiteral("d1")));
    }

    void aFreshCachedListIsShownWithoutARequest() {
        ProfileFixture f;
        f.fake.route("GET", "/dives/d1/profiles", FakeReply::json(200, "[]"));
        f.section->setContext(f.context(false, QStringLiteral("d1")));
        DiveProfile cached = profileOf({{0, 0}, {60, 5}});
        detailCacheFor(*f.api).diveProfiles.put(QStringLiteral("d1"), {cached});
        await(f.section->loadProfiles(QStringLiteral("d1")));
        QCOMPARE(f.fake.count("GET", "/dives/d1/profiles"), 0);
        QCOMPARE(f.section->profiles().size(), 1);
        QCOMPARE(f.section->profileSamples(), 2);

        // After 61 s on the fixture's clock the entry is too old. The list is fetched again, and
        // the empty reply replaces the cached profile instead of being taken for a failure.
        f.platform.clock.advanceMs(61000);
        await(f.section->loadProfiles(QStringLiteral("d1")));
        QCOMPARE(f.fake.count("GET", "/dives/d1/profiles"), 1);
        QVERIFY(f.section->profiles().isEmpty());
        QVERIFY(!f.section->hasProfile());
    }
};

PELARVINDE_TEST(EditorProfileTest)
#include "tst_editorprofile.moc"
