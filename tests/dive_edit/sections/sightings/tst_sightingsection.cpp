/*
 * Tests DiveSightingsSection: searching species, keeping draft sightings with their photos, and
 * sending the changes to the service after a dive is written. Drafts are addressed by taxon id,
 * while a sighting id marks what the service already stores, and several tests follow how that id
 * is gained, kept or reused across saves. Section calls return tasks that begin at once, so a test
 * can start one, act while it runs and then await it.
 */
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <qcoro/qcorosignal.h>

using namespace testing;

namespace {

TaxonHit taxon(const QString &id, const QString &name) {
    TaxonHit t;
    t.id = id;
    t.scientificName = name;
    return t;
}

// Fills the same two fields as taxon() above, so that a reply and a draft can describe the same
// species. Id and name are inserted unescaped.
QByteArray taxonJson(const QString &id, const QString &name) {
    return ("{\"id\":\"" + id + "\",\"scientific_name\":\"" + name + "\"}").toUtf8();
}

QByteArray sightingJson(const QString &id, const QString &taxonId, const QString &name) {
    return "{\"id\":\"" + id.toUtf8() + "\",\"taxon\":" + taxonJson(taxonId, name) + "}";
}

struct SightingFixture : SheetFixture {
    SightingFixture() {
        DiveEditorServices services;
        services.api = api.get();
        services.engine = &outbox;
        // Reads the session when called, so a later change to the fixture's session is seen. The
        // captured pointer ties the section to this fixture.
        services.session = [this] { return session; };
        section = std::make_unique<DiveSightingsSection>(services);
        // Each model is checked for consistency by a tester it owns.
        new QAbstractItemModelTester(section->hits(), section->hits());
        new QAbstractItemModelTester(section->suggestions(), section->suggestions());
        new QAbstractItemModelTester(section->chips(), section->chips());
    }
    // The context of an existing dive, d1; tests for a new or retried dive change the flags on the
    // copy they get.
    DiveEditorContext saved() const {
        DiveEditorContext c;
        c.isNew = false;
        c.stored = true;
        c.logLevel = QStringLiteral("advanced");
        c.diveId = QStringLiteral("d1");
        return c;
    }
    // Belongs to the derived struct, so it is destroyed before the inherited api and outbox that
    // its services point to.
    std::unique_ptr<DiveSightingsSection> section;
};

QCoro::Task<QList<PickedImageFile>> pickedOne(QString name) {
    co_return QList<PickedImageFile>{{QByteArray("\xff\xd8\xff\xe0", 4), name, QStringLiteral("image/jpeg")}};
}

// Plays a dialog that stays open until the gate opens and then returns no file. The gate is taken
// by value, so the suspended coroutine keeps it alive.
QCoro::Task<QList<PickedImageFile>> pickedAfter(std::shared_ptr<ReplyGate> gate) {
    co_await qCoro(gate.get(), &ReplyGate::opened);
    co_return QList<PickedImageFile>{};
}

} // namespace

class SightingSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchesRunOnSubmitOnlyAndTypingDropsThem() {
        SightingFixture f;
        // The delay of 100 ms keeps the first search running long enough for the typing below to
        // overtake it.
        f.fake.route(
            "GET", "/taxa",
            FakeReply::json(200, "{\"items\":[" + taxonJson("t1", "Manta birostris") + "]}").after(100));
        // One letter is too short a query, so nothing is sent.
        await(f.section->runTaxonSearch(QStringLiteral("m")));
        QCOMPARE(f.fake.count("GET", "/taxa"), 0);

        f.section->setTaxonQuery(QStringLiteral("manta"));
        QCOMPARE(f.fake.count("GET", "/taxa"), 0);
        auto search = f.section->runTaxonSearch(QStringLiteral(" manta "));
        QVERIFY(f.section->searching());
        f.section->setTaxonQuery(QStringLiteral("mant"));
        await(std::move(search));
        QVERIFY(!f.section->searching());
        QVERIFY2(f.section->taxonHits().isEmpty(), "typing drops the running search's answer");

        await(f.section->runTaxonSearch(QStringLiteral("manta")));
        QCOMPARE(f.fake.requests("GET", "/taxa").last().query.queryItemValue("q"), QStringLiteral("manta"));
        QCOMPARE(f.section->hits()->count(), 1);
        f.section->addTaxon(QStringLiteral("t1"));
        // Adding the same species a second time leaves one draft, as drafts are unique by taxon
        // id.
        f.section->addSighting(taxon(QStringLiteral("t1"), QStringLiteral("Manta birostris")));
        QCOMPARE(f.section->drafts().size(), 1);
        QVERIFY(f.section->taxonQuery().isEmpty());
        QCOMPARE(f.section->hits()->count(), 0);
    }

    void removingAndReaddingAStoredSightingSendsNothing() {
        SightingFixture f;
        f.section->setStoredSightings(
            {DiveSighting{QStringLiteral("s1"), taxon(QStringLiteral("t1"), QStringLiteral("A"))}});
        f.section->removeSighting(QStringLiteral("t1"));
        QCOMPARE(f.section->removedSightings().size(), 1);
        // Re-adding takes the removal back and restores s1 to the draft. Without that id, saving
        // would have to delete s1 and post the same species anew.
        f.section->addSighting(taxon(QStringLiteral("t1"), QStringLiteral("A")));
        QVERIFY(f.section->removedSightings().isEmpty());
        QCOMPARE(f.section->drafts().first().sightingId.value_or(QString()), QStringLiteral("s1"));

        const auto footer = await(f.section->afterWrite(f.saved()));
        QVERIFY(!footer);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void aConflictOnAddTakesTheStoredIdAndUploadsThePhoto() {
        SightingFixture f;
        f.fake.route("POST", "/dives/d1/sightings", FakeReply::json(409, "{\"detail\":\"exists\"}"));
        // The list is empty at the first read and holds s9 at the second, as if the sighting had
        // been stored in between. The conflict is resolved by species: t2 matches s9.
        f.fake.routeSequence(
            "GET", "/dives/d1/sightings",
            {FakeReply::json(200, "[]"), FakeReply::json(200, "[" + sightingJson("s9", "t2", "B") + "]")});
        f.fake.route("POST", "/media/upload", FakeReply::json(201, "{\"id\":\"m1\"}"));
        f.fake.route("POST", "/media/m1/attach", FakeReply::json(200, "{}"));
        f.section->setStoredSightings({});
        f.section->addSighting(taxon(QStringLiteral("t2"), QStringLiteral("B")));
        f.section->picker = [](PickImagesOptions) { return pickedOne(QStringLiteral("b.jpg")); };
        await(f.section->pickSightingPhoto(QStringLiteral("t2")));
        QMap<QString, QString> snapshot;
        f.section->addSnapshot(snapshot);
        // The entry joins taxon id and photo name, so picking a photo changes the snapshot even
        // when the species stay the same.
        QCOMPARE(snapshot.value(QStringLiteral("sightings")), QStringLiteral("t2:b.jpg"));

        const auto footer = await(f.section->afterWrite(f.saved()));
        QVERIFY(!footer);
        QCOMPARE(f.section->drafts().first().sightingId.value_or(QString()), QStringLiteral("s9"));
        QVERIFY(!f.section->drafts().first().photo);
        const auto attach = f.fake.requests("POST", "/media/m1/attach");
        QCOMPARE(attach.size(), 1);
        // The photo is attached to the sighting and not to the species, so s9 has to be known
        // before the attach request is built.
        QVERIFY(attach.first().body.contains("\"entity_id\":\"s9\""));
        QVERIFY(attach.first().body.contains("\"dive_sighting\""));
    }

    // A sighting and its photo are saved in two steps, and the first is not undone when the second
    // fails.
    void aFailedPhotoUploadKeepsThePhotoAndReportsThePartialSave() {
        SightingFixture f;
        f.fake.route("POST", "/dives/d1/sightings", FakeReply::json(201, sightingJson("s5", "t3", "Coral")));
        f.fake.route("POST", "/media/upload", FakeReply::json(500, "{}"));
        f.section->addSighting(taxon(QStringLiteral("t3"), QStringLiteral("Coral")));
        f.section->picker = [](PickImagesOptions) { return pickedOne(QStringLiteral("c.jpg")); };
        await(f.section->pickSightingPhoto(QStringLiteral("t3")));
        DiveEditorContext c = f.saved();
        c.isNew = true;
        c.stored = false;

        const auto footer = await(f.section->afterWrite(c));
        const QString item = UiCopy::t(QStringLiteral("errSightingPhotoNamed"),
                                       {{QStringLiteral("name"), QStringLiteral("Coral")}});
        QCOMPARE(footer.value_or(QString()),
                 UiCopy::t(QStringLiteral("sightingsPartialSaved"), {{QStringLiteral("items"), item}}));
        QCOMPARE(f.section->sightingErrors().value(QStringLiteral("t3")), item);
        // Keeping both the photo and s5 is what lets the next save skip the POST and send the
        // photo alone.
        QVERIFY(f.section->drafts().first().photo);
        QCOMPARE(f.section->drafts().first().sightingId.value_or(QString()), QStringLiteral("s5"));

        // The next save retries the photo only and clears the mark.
        f.fake.route("POST", "/media/upload", FakeReply::json(201, "{\"id\":\"m7\"}"));
        f.fake.route("POST", "/media/m7/attach", FakeReply::json(200, "{}"));
        QVERIFY(!await(f.section->afterWrite(c)));
        QCOMPARE(f.fake.count("POST", "/dives/d1/sightings"), 1);
        QVERIFY(f.section->sightingErrors().isEmpty());
    }

    // A dive written by an earlier save of this editor is asked for its stored sightings
    // first, so one that save already added is not added twice.
    void aDiveWrittenBeforeIsAskedForItsStoredSightings() {
        SightingFixture f;
        f.fake.route("GET", "/dives/d1/sightings", FakeReply::json(200, "[" + sightingJson("s3", "t1", "A") + "]"));
        // Would answer a second add with s4, so adding by mistake shows in both checks below.
        f.fake.route("POST", "/dives/d1/sightings", FakeReply::json(201, sightingJson("s4", "t1", "A")));
        f.section->addSighting(taxon(QStringLiteral("t1"), QStringLiteral("A")));
        DiveEditorContext c = f.saved();
        c.isNew = true;
        c.storedBeforeSave = true;
        QVERIFY(!await(f.section->afterWrite(c)));
        QCOMPARE(f.fake.count("POST", "/dives/d1/sightings"), 0);
        QCOMPARE(f.section->drafts().first().sightingId.value_or(QString()), QStringLiteral("s3"));
    }

    void failedAddsAndDeletesAreNamedAndKeptForTheNextSave() {
        SightingFixture f;
        f.fake.route("GET", "/dives/d1/sightings", FakeReply::json(200, "[]"));
        f.fake.route("POST", "/dives/d1/sightings", FakeReply::json(500, "{}"));
        f.fake.route("DELETE", "/dives/d1/sightings/s1", FakeReply::json(500, "{}"));
        f.section->setStoredSightings(
            {DiveSighting{QStringLiteral("s1"), taxon(QStringLiteral("t1"), QStringLiteral("Old"))}});
        f.section->removeSighting(QStringLiteral("t1"));
        f.section->addSighting(taxon(QStringLiteral("t4"), QStringLiteral("New")));
        // Calling the sync step directly gives the failures as separate entries, with the removal
        // ahead of the add.
        const QStringList failures =
            await(f.section->syncSightings(QStringLiteral("tok"), QStringLiteral("d1"), true));
        QCOMPARE(failures, (QStringList{UiCopy::t(QStringLiteral("errTaxonDeleteNamed"),
                                                  {{QStringLiteral("name"), QStringLiteral("Old")}}),
                                        UiCopy::t(QStringLiteral("errTaxonAddNamed"),
                                                  {{QStringLiteral("name"), QStringLiteral("New")}})}));
        // Both changes remain pending: the removal stays listed and the draft stays without an id.
        // The one chip is the new species.
        QCOMPARE(f.section->removedSightings().size(), 1);
        QVERIFY(!f.section->drafts().first().sightingId);
        QCOMPARE(f.section->chips()->count(), 1);
    }

    void siteLifeOffersTenAnimalsAndTenPlantsNotYetSeen() {
        SightingFixture f;
        SiteLife life;
        for (int i = 0; i < 15; ++i)
            life.animals << SiteLifeItem{taxon(QStringLiteral("a%1").arg(i), QStringLiteral("A")), 0};
        for (int i = 0; i < 12; ++i)
            life.plants << SiteLifeItem{taxon(QStringLiteral("p%1").arg(i), QStringLiteral("P")), 0};
        life.plants[0].taxon.id = QStringLiteral("a3"); // listed twice
        f.section->addSighting(taxon(QStringLiteral("a1"), QStringLiteral("A")));
        await(f.section->prefillSiteLife(QStringLiteral("s1"), life));
        QCOMPARE(f.fake.count("GET", "/sites/s1/life"), 0);
        // Each group is cut to ten before known species are taken out, and the gaps are not
        // refilled. Animals a0 to a9 lose a1, already drafted, which leaves nine. The plants are
        // a3 and p1 to p9, and a3 is already among the animals, which leaves nine more, 18 in all.
        QCOMPARE(f.section->openLifeSuggestions().size(), 18);
        QVERIFY(f.section->showSuggestions());

        // An empty life is fetched; a clearing while it loads drops the answer.
        f.fake.route(
            "GET", "/sites/s2/life",
            FakeReply::json(200, "{\"animals\":[{\"taxon\":" + taxonJson("z", "Z") + "}],\"plants\":[]}")
                .after(100));
        auto late = f.section->prefillSiteLife(QStringLiteral("s2"), SiteLife{});
        // The request is already out, so clearing has to invalidate its answer as well as empty
        // the list.
        f.section->clearLifeSuggestions();
        await(std::move(late));
        QCOMPARE(f.fake.count("GET", "/sites/s2/life"), 1);
        QVERIFY(f.section->openLifeSuggestions().isEmpty());
        QVERIFY(!f.section->showSuggestions());
    }

    void asecondPhotoPickWhileADialogIsOpenDoesNothing() {
        SightingFixture f;
        f.section->addSighting(taxon(QStringLiteral("t1"), QStringLiteral("A")));
        auto gate = std::make_shared<ReplyGate>();
        int opened = 0;
        f.section->picker = [gate, &opened](PickImagesOptions) {
            ++opened;
            return pickedAfter(gate);
        };
        auto first = f.section->pickSightingPhoto(QStringLiteral("t1"));
        QVERIFY(f.section->nativePicking());
        // This await would not return if the call waited for the first dialog, as the gate opens
        // further down.
        await(f.section->pickSightingPhoto(QStringLiteral("t1")));
        QCOMPARE(opened, 1);
        gate->open();
        await(std::move(first));
        // An empty choice also ends the picking state, so a later pick is not blocked.
        QVERIFY(!f.section->nativePicking());
    }
};

PELARVINDE_TEST(SightingSectionTest)
#include "tst_sightingsection.moc"
