/*
 * Checks the records of a dive import: the job with its figures, the candidates found and the
 * picks sent back. The job reads its status at once but each figure only when asked, so a bad
 * figure does not spoil the rest. Candidates are strict about their own fields and must have a
 * start. Picks are only written, in the order of the list.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/diveimport.h"
#include "testregistry.h"

namespace {
ImportJob job(const char *text) {
    return ImportJob::fromJson(Json::parse(text));
}
} // namespace

class DiveImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A fraction is cut off and not rounded (3.9 gives 3), and null counts as 0. The flag
    // "storage_full" and the count "dives_storage_full" are separate keys.
    void jobFigures() {
        const ImportJob j =
            job(R"({"id": "j1", "kind": "logbook", "status": "done", "stats": {"storage_full": true,
            "dives_created": 3.9, "dives_skipped": 2, "dives_review": null, "dives_storage_full": 1}})");
        QCOMPARE(j.status, QStringLiteral("done"));
        QVERIFY(j.storageFull());
        QCOMPARE(j.divesCreated(), 3);
        QCOMPARE(j.divesSkipped(), 2);
        QCOMPARE(j.divesReview(), 0);
        QCOMPARE(j.divesStorageFull(), 1);
    }

    void statsThatAreNoObjectGiveEmptyFigures_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("a list") << QByteArray(R"({"stats": [1, 2]})");
        QTest::newRow("a text") << QByteArray(R"({"stats": "none"})");
        QTest::newRow("missing") << QByteArray("{}");
        // Here stats is an object, but a flag written as text does not count as true.
        QTest::newRow("storage full as text") << QByteArray(R"({"stats": {"storage_full": "true"}})");
    }
    void statsThatAreNoObjectGiveEmptyFigures() {
        QFETCH(QByteArray, text);
        const ImportJob j = ImportJob::fromJson(Json::parse(text.toStdString()));
        QCOMPARE(j.status, QString());
        QVERIFY(!j.storageFull());
        QCOMPARE(j.divesCreated() + j.divesSkipped() + j.divesReview() + j.divesStorageFull(), 0);
    }

    // The job is built although dives_created holds a text, and the other figures stay readable.
    // The status is read up front, so a number there fails in fromJson itself.
    void aMistypedFigureFailsOnlyWhenAsked() {
        const ImportJob j =
            job(R"({"status": "needs_review", "stats": {"dives_created": "3", "dives_review": 4}})");
        QCOMPARE(j.divesReview(), 4);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, j.divesCreated());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, job(R"({"status": 3})"));
    }

    void candidates() {
        const ImportCandidate c =
            ImportCandidate::fromJson(Json::parse(R"({"started_at": "2024-05-01T08:30:00",
            "has_events": true, "cylinders": [{"size_l": 12, "o2_pm": 320, "description": "Steel"}, "x"]})"));
        QCOMPARE(c.index, 0);
        QCOMPARE(c.sampleCount, 0);
        // A candidate without a match reads as "none", and that does not overlap an existing dive.
        QCOMPARE(c.match, QStringLiteral("none"));
        QVERIFY(!c.overlaps());
        // The start has no offset, so it is taken as local time.
        QVERIFY(!c.startedAt.isUtc());
        // The text "x" in the list is skipped.
        QCOMPARE(c.cylinders.size(), 1);
        QCOMPARE(*c.cylinders[0].o2Pm, 320);
        QCOMPARE(*c.cylinders[0].sizeL, 12.0);

        for (const char *match : {"likely", "identical"}) {
            // In the JSON library, braces around pairs that each begin with a text make an object,
            // not a list of lists.
            Json j = {{"started_at", "2024-05-01T08:30:00Z"}, {"match", match}, {"existing_dive_id", "d9"}};
            const ImportCandidate overlapping = ImportCandidate::fromJson(j);
            QVERIFY(overlapping.overlaps());
            QCOMPARE(*overlapping.existingDiveId, QStringLiteral("d9"));
        }
    }

    void candidateRefusals_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no start") << QByteArray(R"({"index": 1})");
        QTest::newRow("start not a date") << QByteArray(R"({"started_at": "3 May"})");
        // A date alone is a valid start, so the refusal here comes from the index written as 1.0.
        QTest::newRow("index 1.0") << QByteArray(R"({"started_at": "2024-05-01", "index": 1.0})");
        QTest::newRow("o2 320.0") << QByteArray(
            R"({"started_at": "2024-05-01", "cylinders": [{"o2_pm": 320.0}]})");
        QTest::newRow("match as number") << QByteArray(R"({"started_at": "2024-05-01", "match": 1})");
    }
    void candidateRefusals() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ImportCandidate::fromJson(Json::parse(text.toStdString())));
    }

    void picksInSelectionOrder() {
        // The higher index comes first, so output sorted by index would fail the comparison.
        const QList<ImportPick> picks{{4, false}, {1, true}};
        Json body = Json::array();
        for (const auto &p : picks)
            body.push_back(p.toJson());
        QCOMPARE(QByteArray::fromStdString(body.dump()),
                 QByteArray(R"([{"index":4,"overwrite":false},{"index":1,"overwrite":true}])"));
    }
};

PELARVINDE_TEST(DiveImportTest)
#include "tst_diveimport.moc"
