/*
 * Checks how TaxonHit reads a species from JSON and how it names it for the user. The reading
 * tests cover the defaults and the input that must be refused. The label tests cover the choice
 * between Dutch, English and scientific names and the text for the kingdom, which is looked up in
 * UiCopy at each call and so depends on the bound language.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/taxonhit.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {
// Gives a record that reads without error from its two required keys. The label tests rely on this
// scientific name in their expected texts.
TaxonHit taxon(const Json &extra) {
    Json j = {{"id", "t1"}, {"scientific_name", "Amphiprion ocellaris"}};
    j.update(extra);
    return TaxonHit::fromJson(j);
}
} // namespace

class TaxonHitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsDefaultsAndFullObject() {
        const TaxonHit bare = taxon(Json::object());
        // A missing kingdom reads as "animalia", while the other keys left out stay unset.
        QCOMPARE(bare.kingdom, QStringLiteral("animalia"));
        QVERIFY(!bare.vernacularNl && !bare.vernacularEn && !bare.wormsAphiaId && !bare.thumbnailUrl);

        const TaxonHit full = taxon(Json::parse(R"({"vernacular_nl": "Clownvis", "vernacular_en": "Clownfish",
            "kingdom": "animalia", "worms_aphia_id": 278402, "thumbnail_url": "t.jpg",
            "about_title": "Clownfish", "about_extract": "A fish.", "about_url": "a.html",
            "about_source": "wikipedia"})"));
        QCOMPARE(*full.wormsAphiaId, 278402);
        QCOMPARE(*full.aboutExtract, QStringLiteral("A fish."));
    }

    void refusesMissingOrMistypedKeys_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("no id") << QByteArray(R"({"scientific_name": "A"})");
        QTest::newRow("numeric id") << QByteArray(R"({"id": 5, "scientific_name": "A"})");
        QTest::newRow("no scientific name") << QByteArray(R"({"id": "t"})");
        // The id must be written as a whole number: 3.0 is refused although its value is 3.
        QTest::newRow("aphia id 3.0")
            << QByteArray(R"({"id": "t", "scientific_name": "A", "worms_aphia_id": 3.0})");
        // The type is checked even for a key whose value is not kept, so a number here still
        // refuses the record.
        QTest::newRow("about source not kept but typed")
            << QByteArray(R"({"id": "t", "scientific_name": "A", "about_source": 1})");
    }
    void refusesMissingOrMistypedKeys() {
        QFETCH(QByteArray, object);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, TaxonHit::fromJson(Json::parse(object.toStdString())));
    }

    void label_data() {
        QTest::addColumn<QByteArray>("names");
        QTest::addColumn<QString>("label");
        // A common name is put before the scientific one with a middle dot between them. Dutch
        // wins when both languages are present.
        QTest::newRow("Dutch name") << QByteArray(
                                           R"({"vernacular_nl": "Clownvis", "vernacular_en": "Clownfish"})")
                                    << QStringLiteral("Clownvis · Amphiprion ocellaris");
        QTest::newRow("English when no Dutch") << QByteArray(R"({"vernacular_en": "Clownfish"})")
                                               << QStringLiteral("Clownfish · Amphiprion ocellaris");
        // Presence decides, not content: an empty Dutch name is still chosen over the English one.
        // As the chosen name is empty, only the scientific name is shown, without the dot.
        QTest::newRow("empty Dutch does not fall back")
            << QByteArray(R"({"vernacular_nl": "", "vernacular_en": "Clownfish"})")
            << QStringLiteral("Amphiprion ocellaris");
        QTest::newRow("empty English")
            << QByteArray(R"({"vernacular_en": ""})") << QStringLiteral("Amphiprion ocellaris");
        QTest::newRow("no names") << QByteArray("{}") << QStringLiteral("Amphiprion ocellaris");
    }
    void label() {
        QFETCH(QByteArray, names);
        QFETCH(QString, label);
        QCOMPARE(taxon(Json::parse(names.toStdString())).label(), label);
    }

    void kingdomLabel_data() {
        QTest::addColumn<QByteArray>("kingdom");
        QTest::addColumn<QString>("key");
        // The second column holds a UiCopy key and not the text itself, so the table stays valid
        // in any language.
        QTest::newRow("absent") << QByteArray("{}") << "kingdomAnimal";
        QTest::newRow("plants") << QByteArray(R"({"kingdom": "plantae"})") << "kingdomPlant";
        QTest::newRow("algae") << QByteArray(R"({"kingdom": "algae"})") << "kingdomAlgae";
        // Only the exact lower-case words select plant or algae. "Plantae" and unknown words such
        // as "fungi" fall back to the animal text.
        QTest::newRow("exact comparison") << QByteArray(R"({"kingdom": "Plantae"})") << "kingdomAnimal";
        QTest::newRow("other word") << QByteArray(R"({"kingdom": "fungi"})") << "kingdomAnimal";
    }
    void kingdomLabel() {
        QFETCH(QByteArray, kingdom);
        QFETCH(QString, key);
        QCOMPARE(taxon(Json::parse(kingdom.toStdString())).kingdomLabel(), UiCopy::t(key));
    }

    // The record is read once and asked twice, so a label stored while reading would fail one of
    // the two checks. English is bound last, which leaves it in place for later tests.
    void kingdomLabelFollowsTheLanguageOfTheCall() {
        const TaxonHit plant = taxon({{"kingdom", "plantae"}});
        UiCopy::bind(QStringLiteral("de"));
        QCOMPARE(plant.kingdomLabel(),
                 UiCopy::translate(QStringLiteral("de"), QStringLiteral("kingdomPlant")));
        UiCopy::bind(QStringLiteral("en"));
        QCOMPARE(plant.kingdomLabel(),
                 UiCopy::translate(QStringLiteral("en"), QStringLiteral("kingdomPlant")));
    }
};

PELARVINDE_TEST(TaxonHitTest)
#include "tst_taxonhit.moc"
