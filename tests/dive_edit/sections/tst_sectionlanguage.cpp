/*
 * Checks that text a dive editor section words itself changes along when the language is switched
 * under an open panel. A small QML host is generated around the panel and given a section prepared
 * so that the text is on screen. The text is compared in English, the language is bound to Dutch,
 * and the same item is read again without loading the panel anew. The bound language is shared by
 * the whole program, so it is set back to English around each test. Sections are declared before
 * the harness, so the window closes first.
 */
#include "api/records/namedentity.h"
#include "features/dive_edit/sections/catalog/catalogsection.h"
#include "features/dive_edit/sections/conditions/conditionssection.h"
#include "features/dive_edit/sections/gear/kitsection.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QTest>
#include <memory>

using namespace testing;

namespace {

// A panel laid out in a column as wide as the window, given its section.
QByteArray languageHost(const QString &panel, const QString &property) {
    // The section is reached through the host's id: inside a panel that has a property named
    // section itself, a bare "section: section" would bind the property to itself.
    return "import QtQuick\nimport QtQuick.Layouts\nimport Pelarvinde\nRectangle {\n  id: host\n"
           "  color: AppTheme.colors.background\n  property var section\n"
           "  ColumnLayout { x: 16; y: 16; width: parent.width - 32\n    " +
           panel.toUtf8() + " { Layout.fillWidth: true; " + property.toUtf8() + ": host.section }\n  }\n}\n";
}

// Looks the text up in the language bound at the time of the call, so the same call gives the
// English and later the Dutch expectation. The map is turned into the pairs that UiCopy takes; a
// test table can carry the map as a column.
QString copyWith(const QString &key, const QVariantMap &args) {
    CopyArgs pairs;
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        pairs.append({it.key(), it.value().toString()});
    return UiCopy::t(key, pairs);
}

DiveEditorContext languageContext() {
    DiveEditorContext c;
    c.logLevel = QStringLiteral("professional");
    return c;
}

// The section a panel shows, in a state where the text under test is on screen.
std::unique_ptr<DiveEditorSection> languageSection(const QString &panel, SheetFixture &f) {
    // A buddy's site given without coordinates, which is the case the hint is worded for. The
    // owner, Ann, is the name the table row expects in the text.
    if (panel == QLatin1String("DivePlacePanel")) {
        auto place = std::make_unique<DivePlaceSection>(f.editorServices());
        NamedEntity shared;
        shared.id = QStringLiteral("s1");
        shared.name = QStringLiteral("Blue Hole");
        shared.source = QStringLiteral("shared");
        shared.ownerName = QStringLiteral("Ann");
        place->chooseSite(shared);
        return place;
    }
    // No site is chosen here, so the panel asks for one before it can list schools.
    if (panel == QLatin1String("DiveCatalogPanel")) {
        auto catalog = std::make_unique<DiveCatalogSection>(f.editorServices());
        catalog->setContext(languageContext());
        return catalog;
    }
    if (panel == QLatin1String("DiveConditionsPanel")) {
        auto conditions = std::make_unique<DiveConditionsSection>(f.editorServices());
        conditions->setContext(languageContext());
        return conditions;
    }
    if (panel == QLatin1String("DiveKitPanel")) {
        auto kit = std::make_unique<DiveKitSection>(f.editorServices(), nullptr);
        kit->setContext(languageContext());
        return kit;
    }
    // Any other panel name ends up here, so a row for a new panel needs a branch of its own above,
    // or its panel is handed a tanks section.
    auto tanks = std::make_unique<DiveTanksSection>(f.editorServices());
    tanks->setContext(languageContext());
    return tanks;
}

} // namespace

class SectionLanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }
    // Qt Test runs this after a failed check too, so a test that stops while Dutch is bound does
    // not pass it on to the next.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    // What a section words itself follows a change of language while its panel is open.
    void panelTextsFollowTheLanguage_data() {
        // The key finds the item on screen, while copyKey and args say which text it should hold.
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("copyKey");
        QTest::addColumn<QVariantMap>("args");
        QTest::newRow("a buddy's site") << "DivePlacePanel" << "place" << "dive-location-buddy-hint"
                                        << "siteBuddyNoGps" << QVariantMap{{"name", "Ann"}};
        QTest::newRow("the schools near the site") << "DiveCatalogPanel" << "section" << "dive-nearby-schools-hint"
                                                   << "pickSiteForSchools" << QVariantMap{};
        QTest::newRow("a kind of dive") << "DiveConditionsPanel" << "section" << "dive-type-boat" << "boat"
                                        << QVariantMap{};
        QTest::newRow("a gear chip") << "DiveKitPanel" << "section" << "dive-gear-drysuit" << "gearDrysuit"
                                     << QVariantMap{};
        // The key counts tanks from 0 and the title from 1, so tank 0 is expected to read as
        // number 1.
        QTest::newRow("a tank's title") << "DiveTanksPanel" << "section" << "dive-tank-0-title" << "tankN"
                                        << QVariantMap{{"n", "1"}};
    }
    void panelTextsFollowTheLanguage() {
        QFETCH(QString, panel);
        QFETCH(QString, property);
        QFETCH(QString, key);
        QFETCH(QString, copyKey);
        QFETCH(QVariantMap, args);
        SheetFixture f;
        // Set before the section is built, so its first look at the session already sees it; the
        // services read the session afresh on each call.
        f.session.operatorsDirectory = true;
        // With a 404 for the site's detail, the section has only the values it was given to word
        // the hint from.
        f.fake.route("GET", "/sites/s1", FakeReply::json(404, R"({"error":"gone"})"));
        const std::unique_ptr<DiveEditorSection> section = languageSection(panel, f);
        QmlHarness h(QSize(900, 1200));
        QVERIFY2(h.loadData(languageHost(panel, property), {{"section", QVariant::fromValue(section.get())}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(key));
        QCOMPARE(h.text(key), copyWith(copyKey, args));
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        // Kept for the last check: if both languages had the same wording, the comparisons would
        // pass even when the panel had not followed the switch.
        const QString english = h.text(key);
        UiCopy::bind(QStringLiteral("nl"));
        h.settle();
        QCOMPARE(h.text(key), copyWith(copyKey, args));
        QVERIFY(h.text(key) != english);
    }

    // The country comes from the code DE and is named in the bound language, while the region is
    // the site's own data and stays Bayern in both.
    void thePlaceLineNamesItsCountryInTheNewLanguage() {
        SheetFixture f;
        f.fake.route("GET", "/sites/s2", FakeReply::json(404, R"({"error":"gone"})"));
        DivePlaceSection place(f.editorServices());
        SiteDetail site;
        site.id = QStringLiteral("s2");
        site.name = QStringLiteral("Walchensee");
        site.region = QStringLiteral("Bayern");
        site.countryCode = QStringLiteral("DE");
        place.applySitePrefill(site);
        QmlHarness h(QSize(900, 1200));
        QVERIFY2(h.loadData(languageHost(QStringLiteral("DivePlacePanel"), QStringLiteral("place")),
                            {{"section", QVariant::fromValue(&place)}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("dive-site-place-line")));
        // The expected line is written out in full, so this check does not lean on the same lookup
        // that the panel uses.
        QCOMPARE(h.text(QStringLiteral("dive-site-place-line")), QStringLiteral("Bayern, Germany"));
        UiCopy::bind(QStringLiteral("nl"));
        h.settle();
        QCOMPARE(h.text(QStringLiteral("dive-site-place-line")), QStringLiteral("Bayern, Duitsland"));
    }
};

PELARVINDE_TEST(SectionLanguageTest)
#include "tst_sectionlanguage.moc"
