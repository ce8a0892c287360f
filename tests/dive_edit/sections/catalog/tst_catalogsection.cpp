/*
 * Exercises DiveCatalogSection, which holds the trip, category, operator and price of a dive,
 * without any view. Search tests feed it text or positions and compare the shown hits with the
 * requests the fake service counted, using delayed or gated answers to force a certain arrival
 * order. Saving tests follow the order a save needs: prepareWrite() first turns typed names into
 * ids, creating entries where necessary, and writeDraft() then copies those ids into the draft.
 * Tests that need no service build the section from empty services.
 */
#include "api/json/jsonfull.h"
#include "api/records/divedraft.h"
#include "features/dive_edit/sections/catalog/catalogsection.h"
#include "l10n/uicopy.h"
#include "sheetfixture.h"
#include "testregistry.h"
#include "widgets/suggest/suggestfieldstate.h"

#include <QAbstractItemModelTester>
#include <QTest>

using testing::FakeReply;
using testing::FakeRequest;
using testing::SheetFixture;

namespace {

// By default this describes a new dive that was never saved. After a first save a dive can be
// isNew and stored at once, which is the combination tripReuseAndCreation uses for its second
// save.
DiveEditorContext catalogContext(const QString &level, bool isNew = true, bool stored = false) {
    DiveEditorContext c;
    c.logLevel = level;
    c.isNew = isNew;
    c.stored = stored;
    return c;
}

// The session is read through a function that refers to the fixture, so the section sees the
// fixture's current session whenever it asks. The fixture must outlive the section, which is why
// tests declare it first.
DiveEditorServices catalogServices(SheetFixture &f) {
    DiveEditorServices s;
    s.api = f.api.get();
    s.session = [&f] { return f.session; };
    return s;
}

// Ids are the prefix plus a number counted from 1: the names "fast A" and "fast B" with prefix "t"
// become t1 and t2. Names are inserted without escaping, so they must not contain quotes or
// backslashes. An empty list gives a valid answer with no items.
QByteArray catalogItems(const QStringList &names, const QString &prefix) {
    QStringList rows;
    for (int i = 0; i < names.size(); ++i)
        rows << QStringLiteral("{\"id\":\"%1%2\",\"name\":\"%3\"}").arg(prefix).arg(i + 1).arg(names.at(i));
    return QStringLiteral("{\"items\":[%1]}").arg(rows.join(QLatin1Char(','))).toUtf8();
}

// Answers a query by name; the query "slow" answers late.
FakeReply catalogByQuery(const FakeRequest &r, const QString &prefix) {
    const QString q = r.query.queryItemValue(QStringLiteral("q"));
    // The query is repeated in the names, so the first hit, such as "fast A", tells which search
    // it came from.
    FakeReply reply =
        FakeReply::json(200, catalogItems({q + QStringLiteral(" A"), q + QStringLiteral(" B")}, prefix));
    if (q == QLatin1String("slow")) reply.after(400);
    return reply;
}

NamedEntity catalogEntity(const QString &id, const QString &name, const QString &source) {
    NamedEntity e;
    e.id = id;
    e.name = name;
    e.source = source;
    return e;
}

// Gives an empty string while there are no hits, so a polling comparison can run before the first
// answer arrives without reading from an empty list.
QString firstHitName(const QList<NamedEntity> &hits) {
    return hits.isEmpty() ? QString() : hits.first().name;
}

} // namespace

class CatalogSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The answer of the newest search is shown, whichever arrives last.
    void newestSearchWins_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("trip") << "trip";
        QTest::newRow("category") << "category";
        QTest::newRow("operator") << "operator";
    }
    void newestSearchWins() {
        QFETCH(QString, kind);
        SheetFixture f;
        f.fake.route("GET", "/trips",
                     [](const FakeRequest &r) { return catalogByQuery(r, QStringLiteral("t")); });
        f.fake.route("GET", "/categories",
                     [](const FakeRequest &r) { return catalogByQuery(r, QStringLiteral("c")); });
        f.fake.route("GET", "/operators",
                     [](const FakeRequest &r) { return catalogByQuery(r, QStringLiteral("o")); });
        DiveCatalogSection section(catalogServices(f));
        if (kind == QLatin1String("trip")) {
            section.tripField()->edited(QStringLiteral("slow"));
            section.tripField()->edited(QStringLiteral("fast"));
            QTRY_COMPARE(firstHitName(section.tripHits()), QStringLiteral("fast A"));
            // Waits longer than the 400 ms delay of the "slow" answer, so a late answer would have
            // had time to replace the hits before they are checked again.
            QTest::qWait(600);
            QCOMPARE(firstHitName(section.tripHits()), QStringLiteral("fast A"));
            // The answer carries no subtitle, so this text was added by the section itself.
            QCOMPARE(section.tripHits().first().subtitle.value_or(QString()), l10n::t("trip"));
        } else if (kind == QLatin1String("category")) {
            section.categoryField()->edited(QStringLiteral("slow"));
            section.categoryField()->edited(QStringLiteral("fast"));
            QTRY_COMPARE(firstHitName(section.categoryHits()), QStringLiteral("fast A"));
            QTest::qWait(600);
            QCOMPARE(firstHitName(section.categoryHits()), QStringLiteral("fast A"));
        } else {
            section.onOperatorQuery(QStringLiteral("slow"));
            // The first request must really be on its way before the text changes. Otherwise the
            // typing delay could swallow it, and there would be no older answer left to arrive
            // late.
            QTRY_COMPARE(f.fake.count("GET", "/operators"), 1);
            section.onOperatorQuery(QStringLiteral("fast"));
            QTRY_COMPARE(firstHitName(section.operatorHits()), QStringLiteral("fast A"));
            QTest::qWait(600);
            QCOMPARE(firstHitName(section.operatorHits()), QStringLiteral("fast A"));
        }
    }

    void keepsEightOperators() {
        SheetFixture f;
        QStringList names;
        for (int i = 0; i < 20; ++i)
            names << QStringLiteral("Shop %1").arg(i);
        f.fake.route("GET", "/operators", FakeReply::json(200, catalogItems(names, QStringLiteral("o"))));
        DiveCatalogSection section(catalogServices(f));
        // Calls the search directly and waits for it, so no typing delay is involved. The service
        // returns 20 rows and the section must cut them to 8.
        testing::await(section.searchOperators(QString()));
        QCOMPARE(section.operatorHits().size(), 8);
    }

    // Losing the focus while an answer is under way keeps the suggestions shown before it.
    void stoppingLookupsDropsAnswers() {
        SheetFixture f;
        f.fake.route("GET", "/operators",
                     [](const FakeRequest &r) { return catalogByQuery(r, QStringLiteral("o")).after(300); });
        DiveCatalogSection section(catalogServices(f));
        section.onOperatorQuery(QStringLiteral("reef"));
        // Lookups are stopped only after the request has left, so the test covers dropping an
        // answer and not merely cancelling a search that never started.
        QTRY_COMPARE(f.fake.count("GET", "/operators"), 1);
        section.stopOperatorLookups();
        // The answer takes 300 ms, so after 500 ms it has had time to arrive. Nothing was
        // suggested before, hence the list must still be empty.
        QTest::qWait(500);
        QVERIFY(section.operatorHits().isEmpty());
    }

    // Positions given within the wait ask once, for the last one; an older answer never
    // replaces a newer one.
    void nearbySchoolsAskOncePerWaitAndTheNewestWins() {
        SheetFixture f;
        f.session.operatorsDirectory = true;
        // The gate holds back the answer for latitude 10 until open() is called. The arrival order
        // is thus set by the test and does not depend on timing.
        auto older = std::make_shared<testing::ReplyGate>();
        f.fake.route("GET", "/operators/directory/nearby", [older](const FakeRequest &request) {
            if (request.query.queryItemValue("lat").startsWith("10")) {
                FakeReply reply = FakeReply::json(200, R"({"items":[{"id":"d1","name":"Old school"}]})");
                reply.gate = older;
                return reply;
            }
            return FakeReply::json(200, R"({"items":[{"id":"d2","name":"New school"}]})");
        });
        DiveCatalogSection section(catalogServices(f));
        // Watches the chip model throughout the test and reports a failure if its signals or row
        // counts break the rules for item models, for instance when the hits are replaced.
        QAbstractItemModelTester chips(section.nearbyChips(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        section.setSite(std::nullopt, 9.0, 9.0, std::nullopt, QString());
        // 200 ms is still within the wait, so the position 9 is replaced by 10 before anything is
        // sent. Had both been asked, the count checked below would be 2.
        QTest::qWait(200);
        section.setSite(std::nullopt, 10.0, 10.0, std::nullopt, QString());
        QTRY_COMPARE(f.fake.count("GET", "/operators/directory/nearby"), 1);
        // Leaves time for a stray second request to show up before the count is checked again.
        QTest::qWait(500);
        QCOMPARE(f.fake.count("GET", "/operators/directory/nearby"), 1);
        section.setSite(std::nullopt, 11.0, 11.0, std::nullopt, QString());
        // The answer for 10 is still held back, so a hit can only come from the request for 11.
        QTRY_COMPARE(section.nearbyHits().size(), 1);
        QCOMPARE(section.nearbyHits().first().name, QStringLiteral("New school"));
        // Now the older answer arrives after the newer one and must be ignored. The total of 2
        // requests stands for the positions 10 and 11.
        older->open();
        QTest::qWait(100);
        QCOMPARE(section.nearbyHits().first().name, QStringLiteral("New school"));
        QCOMPARE(f.fake.count("GET", "/operators/directory/nearby"), 2);
        QCOMPARE(section.nearbyChips()->count(), 1);
    }

    // The own search follows the first letter; the directory search the second, later.
    void searchDebounces() {
        SheetFixture f;
        f.session.operatorsDirectory = true;
        f.fake.route("GET", "/operators", FakeReply::json(200, catalogItems({}, QStringLiteral("o"))));
        // Six schools are offered and five are expected below, so the section limits the directory
        // hits as well.
        f.fake.route("GET", "/operators/directory/search", FakeReply::json(200, R"({"items":[
            {"id":"x1","name":"Reef One"},{"id":"x2","name":"Reef Two"},{"id":"x3","name":"R3"},
            {"id":"x4","name":"R4"},{"id":"x5","name":"R5"},{"id":"x6","name":"R6"}]})"));
        DiveCatalogSection section(catalogServices(f));
        section.onOperatorQuery(QStringLiteral("r"));
        // 150 ms after the first letter the own search must still be waiting; the polling check
        // below then sees it go out.
        QTest::qWait(150);
        QCOMPARE(f.fake.count("GET", "/operators"), 0);
        QTRY_COMPARE(f.fake.count("GET", "/operators"), 1);
        // One letter must never start a directory search, so the count has to stay 0 well after
        // the own search was sent.
        QTest::qWait(450);
        QCOMPARE(f.fake.count("GET", "/operators/directory/search"), 0);
        section.onOperatorQuery(QStringLiteral("re"));
        // With the second letter the directory search becomes due, but not within 300 ms, which is
        // a longer wait than the 150 ms checked for the own search.
        QTest::qWait(300);
        QCOMPARE(f.fake.count("GET", "/operators/directory/search"), 0);
        QTRY_COMPARE(section.directoryHits().size(), 5);
        QCOMPARE(f.fake.count("GET", "/operators/directory/search"), 1);
    }

    void typingKeepsOrDropsTheChoice_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        // Surrounding blanks and letter case do not matter when the typed text is compared with
        // the chosen name, but a single added letter already makes it another name.
        QTest::newRow("other case and blanks") << " blue reef " << true;
        QTest::newRow("another name") << "Blue Reefs" << false;
    }
    void typingKeepsOrDropsTheChoice() {
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        DiveCatalogSection section({});
        NamedEntity reef =
            catalogEntity(QStringLiteral("o7"), QStringLiteral("Blue Reef"), QStringLiteral("operators"));
        reef.lastPriceAmount = 35.5;
        reef.lastPriceCurrency = QStringLiteral("USD");
        // Choosing an operator also fills the price and currency from its last price.
        section.chooseOperator(reef);
        QCOMPARE(section.operatorQuery(), QStringLiteral("Blue Reef"));
        QCOMPARE(section.priceText(), QStringLiteral("35.5"));
        QCOMPARE(section.currency(), QStringLiteral("USD"));
        section.onOperatorQuery(typed);
        QCOMPARE(section.operatorId().has_value(), kept);
    }

    void newOperatorFromTypedText() {
        DiveCatalogSection section({});
        // Neither an empty text nor one made only of blanks can open a new operator, since it
        // would have no name.
        section.createOperatorDraft();
        QVERIFY(!section.newOperatorOpen());
        section.onOperatorQuery(QStringLiteral("   "));
        section.createOperatorDraft();
        QVERIFY(!section.newOperatorOpen());
        section.chooseOperator(
            catalogEntity(QStringLiteral("o1"), QStringLiteral("Old"), QStringLiteral("operators")));
        // Starting a draft has to drop the operator chosen before, or the save would still point
        // to o1. The typed name is kept with its blanks at this stage.
        section.setOperatorQueryText(QStringLiteral("  Deep Blue "));
        section.createOperatorDraft();
        QVERIFY(section.newOperatorOpen());
        QVERIFY(!section.operatorId());
        QCOMPARE(section.operatorNameText(), QStringLiteral("  Deep Blue "));
        QVERIFY(section.operatorCountryChoices()->count() > 0);
        // The field shows EUR for this code, which is why the check reads shownCurrency() and not
        // currency().
        section.setCurrency(QStringLiteral("XYZ"));
        QCOMPARE(section.shownCurrency(), QStringLiteral("EUR"));
    }

    // A typed trip matching an existing one apart from case and blanks is reused; what a save
    // creates keeps its id, so the next save creates nothing again.
    void tripReuseAndCreation() {
        SheetFixture f;
        f.fake.route("GET", "/trips", [](const FakeRequest &r) {
            // Only a request with an empty query returns the existing trip. A search for the typed
            // text finds nothing, so the match has to come from the unfiltered list.
            if (r.query.queryItemValue(QStringLiteral("q")).isEmpty())
                return FakeReply::json(200, R"({"items":[{"id":"t9","name":"Red  Sea 2026"}]})");
            return FakeReply::json(200, R"({"items":[]})");
        });
        f.fake.route("POST", "/trips", FakeReply::json(201, R"({"id":"t-new","name":"Lofoten"})"));
        f.fake.route("POST", "/categories", FakeReply::json(201, R"({"id":"c-new","name":"Wrecks"})"));
        f.fake.route("POST", "/operators", FakeReply::json(201, R"({"id":"o-new","name":"Shop"})"));
        DiveCatalogSection section(catalogServices(f));
        const auto pro = catalogContext(QStringLiteral("professional"));
        // Differs from the stored "Red  Sea 2026" in case and in the number of blanks between
        // words, and must still resolve to t9 without a POST.
        section.tripField()->edited(QStringLiteral("red sea   2026"));
        testing::await(section.prepareWrite(pro));
        QCOMPARE(f.fake.count("POST", "/trips"), 0);
        DiveDraft draft;
        section.writeDraft(draft, pro);
        QCOMPARE(*draft.tripId, QStringLiteral("t9"));

        section.tripField()->edited(QStringLiteral("Lofoten"));
        section.categoryField()->edited(QStringLiteral("Wrecks"));
        // No operator draft is opened here; the typed name alone is enough for prepareWrite() to
        // create the operator.
        section.onOperatorQuery(QStringLiteral("Shop"));
        section.setOperatorCityText(QStringLiteral(" Bodø "));
        testing::await(section.prepareWrite(pro));
        const auto afterFirst = catalogContext(QStringLiteral("professional"), true, true);
        // Preparing a second time stands for the next save. The ids from the first answers are
        // remembered, so each count below stays at 1.
        testing::await(section.prepareWrite(afterFirst));
        QCOMPARE(f.fake.count("POST", "/trips"), 1);
        QCOMPARE(f.fake.count("POST", "/categories"), 1);
        QCOMPARE(f.fake.count("POST", "/operators"), 1);
        const auto op = f.fake.requests("POST", "/operators").first();
        // The city was typed with blanks around it and must be sent trimmed.
        QVERIFY2(op.body.contains("\"city\":\"Bodø\""), op.body.constData());
        section.writeDraft(draft, afterFirst);
        QCOMPARE(*draft.tripId, QStringLiteral("t-new"));
        QCOMPARE(*draft.categoryId, QStringLiteral("c-new"));
        QCOMPARE(*draft.operatorId, QStringLiteral("o-new"));
    }

    void nothingCreatedAtBasicForANewDive() {
        SheetFixture f;
        DiveCatalogSection section(catalogServices(f));
        section.tripField()->edited(QStringLiteral("Lofoten"));
        section.categoryField()->edited(QStringLiteral("Wrecks"));
        f.fake.clearLog();
        // At the basic level a new dive ignores the typed trip and category: nothing is created
        // for them, and the draft carries no ids.
        const auto basic = catalogContext(QStringLiteral("basic"));
        testing::await(section.prepareWrite(basic));
        QCOMPARE(f.fake.count("POST", "/trips"), 0);
        QCOMPARE(f.fake.count("POST", "/categories"), 0);
        DiveDraft draft;
        section.writeDraft(draft, basic);
        QVERIFY(!draft.tripId);
        QVERIFY(!draft.categoryId);
    }

    // A stored dive keeps its trip unless the diver changed it, and its price exactly.
    void storedDiveKeepsTripAndPrice() {
        DiveCatalogSection section({});
        const auto stored = catalogContext(QStringLiteral("advanced"), false, true);
        section.applyStored(Json::parse(R"({"id":"d1","started_at":"2026-01-01T10:00:00Z","trip_id":"t1",
            "trip_name":"Bonaire","operator_id":"o1","operator_name":"Buddy Dive","category_id":"c1",
            "category_name":"Reef","price_amount":35.499,"price_currency":"USD"})"),
                            stored);
        QCOMPARE(section.tripQuery(), QStringLiteral("Bonaire"));
        QCOMPARE(section.operatorQuery(), QStringLiteral("Buddy Dive"));
        // The text is a rounded display of 35.499. As long as it is not edited, the draft must get
        // the stored number and not 35.5, or merely saving would change the price.
        QCOMPARE(section.priceText(), QStringLiteral("35.5"));
        DiveDraft draft;
        section.writeDraft(draft, stored);
        // The key marks the trip as not changed by the diver. Choosing another trip below must
        // remove it, so that the new id is written.
        QVERIFY(draft.untouchedKeys.contains(QStringLiteral("trip_id")));
        QCOMPARE(*draft.priceAmount, 35.499);
        QCOMPARE(*draft.priceCurrency, QStringLiteral("USD"));
        QCOMPARE(*draft.operatorId, QStringLiteral("o1"));
        QCOMPARE(*draft.categoryId, QStringLiteral("c1"));

        section.chooseTrip(
            catalogEntity(QStringLiteral("t2"), QStringLiteral("Curaçao"), QStringLiteral("trip")));
        section.setPriceText(QStringLiteral("40"));
        // A fresh draft, so that no untouched key from the first write can carry over into this
        // check.
        DiveDraft changed;
        section.writeDraft(changed, stored);
        QVERIFY(!changed.untouchedKeys.contains(QStringLiteral("trip_id")));
        QCOMPARE(*changed.tripId, QStringLiteral("t2"));
        QCOMPARE(*changed.priceAmount, 40.0);

        QMap<QString, QString> snapshot;
        // The snapshot reflects the edited values: the id of the chosen trip, and the price as
        // typed text under a key of its own.
        section.addSnapshot(snapshot);
        QCOMPARE(snapshot.value(QStringLiteral("tripId")), QStringLiteral("t2"));
        QCOMPARE(snapshot.value(QStringLiteral("text.price")), QStringLiteral("40"));
    }
};

PELARVINDE_TEST(CatalogSectionTest)
#include "tst_catalogsection.moc"
