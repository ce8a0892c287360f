/*
 * Loads the catalog panel into a QML harness and checks that fields and section stay in step in
 * both directions. Most tests prepare a DiveCatalogSection, with routes on a fake service where
 * lookups are needed, pass it to the host scene and then type, click or press keys. The results
 * are read from the section as well as from the items on screen. One test takes the section from a
 * whole editor instead, to check that a site chosen in the place section reaches the operator
 * group. Answers arrive asynchronously, so checks that depend on them poll.
 */
#include "api/json/jsonfull.h"
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/sections/catalog/catalogsection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

using testing::FakeReply;
using testing::QmlHarness;
using testing::SheetFixture;

namespace {

// The section is a required property, so it has to be among the values given to loadData(), or the
// scene cannot be created. The panel keeps 16 pixels free on both sides; in a window 420 wide it
// gets 388.
const QByteArray kCatalogViewHost =
    "import QtQuick\n"
    "import Pelarvinde\n"
    "Rectangle {\n"
    "    id: host\n"
    "    required property DiveCatalogSection section\n"
    "    color: AppTheme.colors.background\n"
    "    PelarFlickable {\n"
    "        anchors.fill: parent\n"
    "        contentHeight: panel.implicitHeight + 300\n"
    "        DiveCatalogPanel { id: panel; x: 16; y: 16; width: host.width - 32;"
    " section: host.section }\n"
    "    }\n"
    "}\n";

// Each route gives the same single row whatever is searched for. Typing "Deep Blue" therefore
// still brings up Buddy Dive as a hit.
void routeCatalog(SheetFixture &f) {
    f.fake.route("GET", "/trips", FakeReply::json(200, R"({"items":[{"id":"t1","name":"Bonaire 2026"}]})"));
    f.fake.route("GET", "/categories", FakeReply::json(200, R"({"items":[{"id":"c1","name":"Wrecks"}]})"));
    f.fake.route("GET", "/operators", FakeReply::json(200, R"({"items":[{"id":"o1","name":"Buddy Dive"}]})"));
}

// The session function refers to the fixture, so the fixture has to be declared before the section
// and live longer.
DiveEditorServices catalogViewServices(SheetFixture &f) {
    DiveEditorServices s;
    s.api = f.api.get();
    s.session = [&f] { return f.session; };
    return s;
}

DiveEditorContext catalogViewContext(const QString &level) {
    DiveEditorContext c;
    c.logLevel = level;
    return c;
}

} // namespace

class CatalogViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A trip chosen from the suggestions with the arrows and Enter; a new operator typed.
    void keyboardAlone() {
        SheetFixture f;
        routeCatalog(f);
        DiveCatalogSection section(catalogViewServices(f));
        // The level decides which fields the panel shows, so it is set before the scene is loaded.
        section.setContext(catalogViewContext(QStringLiteral("professional")));
        // Declared after the section, so it is destroyed first and the scene never outlives the
        // object it is bound to.
        QmlHarness h(QSize(900, 1000));
        QVERIFY2(h.loadData(kCatalogViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}),
                 qPrintable(h.error()));
        h.settle();
        QVERIFY(h.type(QStringLiteral("dive-trip"), QStringLiteral("bon")));
        // The suggestion must have arrived before the keys are pressed; otherwise Down would have
        // no row to move to and Return nothing to choose.
        QTRY_COMPARE(section.tripHits().size(), 1);
        h.press(Qt::Key_Down);
        h.press(Qt::Key_Return);
        QTRY_COMPARE(section.tripId().value_or(QString()), QStringLiteral("t1"));
        QCOMPARE(h.text(QStringLiteral("dive-trip")), QStringLiteral("Bonaire 2026"));

        QVERIFY(h.isShown(QStringLiteral("dive-category")));
        QVERIFY(h.type(QStringLiteral("dive-operator"), QStringLiteral("Deep Blue")));
        // Continues as soon as the suggestion list has something to offer, be it the create entry
        // or the one operator hit.
        QTRY_VERIFY(h.isShown(QStringLiteral("suggest-create")) || section.operatorHits().size() == 1);
        // Up has to end on the entry for creating an operator, because Return then opens the new
        // operator fields and does not choose Buddy Dive.
        h.press(Qt::Key_Up);
        h.press(Qt::Key_Return);
        QTRY_VERIFY(section.newOperatorOpen());
        QVERIFY(h.waitForShown(QStringLiteral("extra-operator-fields")));
        // The school the save will create is framed in amber and badged as new.
        QCOMPARE(h.find(QStringLiteral("extra-operator-fields"))->property("border").value<QObject *>()
                     ->property("color").value<QColor>(),
                 QColor(0xD9, 0x77, 0x06));
        QCOMPARE(h.text(QStringLiteral("extra-operator-fields-badge")), l10n::t("extraBadge"));
        QCOMPARE(h.find(QStringLiteral("extra-operator-fields-title"))->property("text").toString(),
                 l10n::t("newSchoolExtra"));
        // The typed text is carried over as the name of the new operator, so it need not be
        // entered twice.
        QCOMPARE(h.text(QStringLiteral("dive-operator-name")), QStringLiteral("Deep Blue"));
        QVERIFY(h.type(QStringLiteral("dive-price"), QStringLiteral("45")));
        QCOMPARE(section.priceText(), QStringLiteral("45"));
    }

    // A stored dive's names are in the fields when the view opens.
    void loadedNamesShow() {
        DiveCatalogSection section({});
        DiveEditorContext stored = catalogViewContext(QStringLiteral("professional"));
        stored.isNew = false;
        stored.stored = true;
        // Applied before the scene exists, so the fields must take their text from the section's
        // current values when they are created, not from a later change signal.
        section.applyStored(Json::parse(R"({"id":"d1","started_at":"2026-01-01T10:00:00Z","trip_id":"t1",
            "trip_name":"Bonaire","operator_id":"o1","operator_name":"Buddy Dive","category_id":"c1",
            "category_name":"Reef"})"),
                            stored);
        QmlHarness h(QSize(900, 1000));
        QVERIFY(h.loadData(kCatalogViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
        h.settle();
        QCOMPARE(h.text(QStringLiteral("dive-trip")), QStringLiteral("Bonaire"));
        QCOMPARE(h.text(QStringLiteral("dive-category")), QStringLiteral("Reef"));
        QCOMPARE(h.text(QStringLiteral("dive-operator")), QStringLiteral("Buddy Dive"));
        // Without an operator editor connected, no edit button shows.
        QVERIFY(!h.isShown(QStringLiteral("dive-operator-edit")));
    }

    // The edit button hands the chosen operator, as the service lists it, to the operator
    // editor; after a save the new name is loaded into the field without counting as an edit.
    void theChosenOperatorOpensInItsEditor() {
        SheetFixture f;
        // The answers are used in turn: the first serves the lookup when the edit button is
        // clicked, the second the reload after the editor reports a save.
        f.fake.routeSequence("GET", "/operators",
                             {FakeReply::json(200, R"({"items":[{"id":"o1","name":"Buddy Dive","city":"Kralendijk"}]})"),
                              FakeReply::json(200, R"({"items":[{"id":"o1","name":"Buddy Dive Resort"}]})")});
        DiveEditorServices services = catalogViewServices(f);
        QList<DiveSchool> handed;
        // Stands in for the operator editor. It records what it was handed and returns true, which
        // the section takes as saved and answers by loading the operator again.
        services.openOperatorEditor = [&handed](DiveSchool school) -> QCoro::Task<bool> {
            handed << school;
            co_return true;
        };
        // Built only after openOperatorEditor was set. With that function present the edit button
        // shows; loadedNamesShow covers the case without it.
        DiveCatalogSection section(services);
        DiveEditorContext stored = catalogViewContext(QStringLiteral("professional"));
        stored.isNew = false;
        stored.stored = true;
        section.applyStored(Json::parse(R"({"id":"d1","started_at":"2026-01-01T10:00:00Z","operator_id":"o1",
            "operator_name":"Buddy Dive"})"),
                            stored);
        QmlHarness h(QSize(900, 1000));
        QVERIFY(h.loadData(kCatalogViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
        h.settle();
        QVERIFY(h.isShown(QStringLiteral("dive-operator-edit")));
        QVERIFY(h.click(QStringLiteral("dive-operator-edit")));
        QTRY_COMPARE(handed.size(), 1);
        QCOMPARE(handed.first().id, QStringLiteral("o1"));
        // The stored dive holds only the operator's id and name, so the city proves that the
        // operator was fetched before it was handed over.
        QCOMPARE(handed.first().city, std::optional<QString>(QStringLiteral("Kralendijk")));
        QTRY_COMPARE(h.text(QStringLiteral("dive-operator")), QStringLiteral("Buddy Dive Resort"));
        // Typing a different name would drop the chosen operator. The id is still there, so the
        // new name was put into the field without passing as typed text.
        QCOMPARE(section.operatorId(), std::optional<QString>(QStringLiteral("o1")));
        // The button must be usable again once the editing round has finished.
        QVERIFY(h.property(QStringLiteral("dive-operator-edit"), "enabled").toBool());
    }

    void basicShowsNoTripOrOperator() {
        SheetFixture f;
        DiveCatalogSection section(catalogViewServices(f));
        // Only the level differs from the professional tests, so the missing fields are due to it
        // alone.
        section.setContext(catalogViewContext(QStringLiteral("basic")));
        QmlHarness h(QSize(900, 1000));
        QVERIFY(h.loadData(kCatalogViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
        h.settle();
        QVERIFY(!h.isShown(QStringLiteral("dive-trip")));
        QVERIFY(!h.isShown(QStringLiteral("dive-operator")));
        QVERIFY(!h.isShown(QStringLiteral("dive-category")));
    }

    // The editor hands the chosen site's position, known only once its details come, to the
    // operator group, which then shows the schools near it; typing the site away clears them.
    void theSchoolsNearTheChosenSiteShow() {
        SheetFixture f;
        f.session.operatorsDirectory = true;
        f.fake.route("GET", "/sites/s1",
                     FakeReply::json(200, R"({"id":"s1","name":"Reef","latitude":12.5,"longitude":-68.3})"));
        f.fake.route("GET", "/operators/directory/nearby",
                     FakeReply::json(200, R"({"items":[{"id":"d1","name":"Reef School","distance_m":900}]})"));
        // A complete editor is needed here because it passes the position from one section to the
        // other. Both sections are looked up by key, and a wrong key or type would give a null
        // pointer, which the check below catches.
        NewDivePageState editor(f.editorServices(), NewDivePageOptions{});
        auto *place = qobject_cast<DivePlaceSection *>(editor.section(QStringLiteral("place")));
        auto *catalog = qobject_cast<DiveCatalogSection *>(editor.section(QStringLiteral("catalog")));
        QVERIFY(place && catalog);
        QmlHarness h(QSize(900, 1000));
        QVERIFY2(h.loadData(kCatalogViewHost, {{QStringLiteral("section"), QVariant::fromValue(catalog)}}),
                 qPrintable(h.error()));
        // Before a site is chosen there is no position to search around, so the hint stands where
        // the chips will appear.
        QVERIFY(h.waitForShown(QStringLiteral("dive-nearby-schools-hint")));
        // The site is given without coordinates. The latitude 12.5 checked below can therefore
        // only come from the details fetched from /sites/s1.
        NamedEntity site;
        site.id = QStringLiteral("s1");
        site.name = QStringLiteral("Reef");
        site.source = QStringLiteral("own");
        place->chooseSite(site);
        QVERIFY(h.waitForShown(QStringLiteral("dive-nearby-chip-d1")));
        QVERIFY(h.text(QStringLiteral("dive-nearby-chip-d1")).startsWith(QStringLiteral("Reef School")));
        const auto asked = f.fake.requests("GET", "/operators/directory/nearby");
        // Compared as a number, so it does not matter how the latitude is written in the query.
        QCOMPARE(asked.last().query.queryItemValue(QStringLiteral("lat")).toDouble(), 12.5);
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        // The text no longer names the chosen site, so its position is dropped, and with it the
        // schools found near it.
        place->onSiteText(QStringLiteral("Somewhere else"));
        QVERIFY(h.waitForShown(QStringLiteral("dive-nearby-schools-hint")));
        QVERIFY(!h.isShown(QStringLiteral("dive-nearby-chip-d1")));
    }

    // Writes pictures only when the environment variable names a folder, and is skipped otherwise.
    // Two colour schemes times two sizes give four files, for example catalog-dark-420.png.
    void screenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1200, 900), QSize(420, 1000)}) {
                // A new fixture and section for each picture, so nothing entered for one shows up
                // in the next.
                SheetFixture f;
                routeCatalog(f);
                DiveCatalogSection section(catalogViewServices(f));
                section.setContext(catalogViewContext(QStringLiteral("professional")));
                // The name has to be typed first, since createOperatorDraft() opens nothing while
                // the text is blank.
                section.onOperatorQuery(QStringLiteral("Deep Blue"));
                section.createOperatorDraft();
                section.setPriceText(QStringLiteral("45"));
                QmlHarness h(size, dark);
                QVERIFY(h.loadData(kCatalogViewHost,
                                   {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
                h.settle();
                // Saving returns false if the file cannot be written, so an unusable folder fails
                // the test instead of passing unnoticed.
                QVERIFY(
                    h.grab().save(QStringLiteral("%1/catalog-%2-%3.png")
                                      .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                      .arg(size.width())));
            }
        }
    }
};

PELARVINDE_TEST(CatalogViewTest)
#include "tst_catalogview.moc"
