/*
 * Pins how a sighting is read from JSON: a complete record gives its id and a combined species
 * label, and a record without an id or a usable taxon throws JsonReadError.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/divesighting.h"
#include "testregistry.h"

class DiveSightingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sightingNeedsATaxonObject() {
        const DiveSighting s = DiveSighting::fromJson(Json::parse(R"({"id": "s1", "dive_id": "d1", "count": 2,
            "taxon": {"id": "t1", "scientific_name": "Chelonia mydas", "vernacular_en": "Green turtle"}})"));
        QCOMPARE(s.id, QStringLiteral("s1"));
        QCOMPARE(s.taxon.label(), QStringLiteral("Green turtle · Chelonia mydas"));
        // The first three break the taxon itself (absent, null, a string); the last two drop the
        // sighting's id and the taxon's scientific name.
        for (const char *bad :
             {R"({"id": "s1"})", R"({"id": "s1", "taxon": null})", R"({"id": "s1", "taxon": "turtle"})",
              R"({"taxon": {"id": "t1", "scientific_name": "x"}})", R"({"id": "s1", "taxon": {"id": "t1"}})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveSighting::fromJson(Json::parse(bad)));
    }
};

PELARVINDE_TEST(DiveSightingTest)
#include "tst_divesighting.moc"
