/*
 * Exercises the suggestion lists of the trip, site and school fields, both their rules and what
 * they show. Tests of the rules alone drive a state object directly through focusGained, edited
 * and the list setters. The others hand such a state to a QML field as its model, type, click or
 * press keys in a harness, and read the outcome from the state, its signals or the shown items.
 * Where suggestions depend on typing, a handler on the state's changed signal supplies them. Every
 * test creates a FakePlatform before its states, and those about delays step its clock by hand.
 */
#include "api/records/directoryrecords.h"
#include "api/records/namedentity.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/suggest/operatorsuggeststate.h"
#include "widgets/suggest/suggestfieldstate.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// The source decides the text at the end of a row: "own" and "catalog" give a UiCopy text, while
// "country" gives the entry's subtitle.
NamedEntity suggestion(const char *id, const char *name, const char *source = "own") {
    NamedEntity entry;
    entry.id = QString::fromLatin1(id);
    entry.name = QString::fromLatin1(name);
    entry.source = QString::fromLatin1(source);
    return entry;
}

// Without a city the hit keeps its default one, so most callers can leave the argument out.
DirectoryHit directorySchool(const char *id, const char *name, const char *city = nullptr) {
    DirectoryHit hit;
    hit.id = QString::fromLatin1(id);
    hit.name = QString::fromLatin1(name);
    if (city) hit.city = QString::fromLatin1(city);
    return hit;
}

// Finds the role number by its name, so the tests need no role constant. Were the name absent,
// QHash::key would return 0, which is Qt::DisplayRole, and the keys would come from the wrong
// role.
QStringList modelKeys(const QAbstractItemModel &model) {
    const int keyRole = model.roleNames().key("key");
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys << model.index(row, 0).data(keyRole).toString();
    return keys;
}

// Reads the keys from the rows the rules produce, not from the item model. Comparing the result
// with modelKeys shows whether the model has kept up, in content and in order.
QStringList rowKeys(const OperatorSuggestState &state) {
    QStringList keys;
    for (const QVariant &row : state.rows())
        keys << row.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
// table for the slot it is named after, which then runs once per row.
class SuggestViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closesAfterFocusLossUnlessRefocused() {
        testing::FakePlatform platform;
        // The state outlives its view, as the editor's sections do.
        SuggestFieldState state;
        // Locals are destroyed in reverse order, so the harness and its view go first as long as
        // it is declared after the state.
        testing::QmlHarness harness;
        state.setCreateLabel(QStringLiteral("New trip"));
        // The alias on the root passes the model on to the field inside it, because the state is
        // handed over under the name "model" and the field is not the root here.
        QVERIFY2(harness.loadData(
                     "import QtQuick\nimport Pelarvinde\n"
                     "Item { property alias model: field.model\n"
                     " SuggestField { id: field; objectName: 'suggest-trip'; fieldKey: 'dive-trip';"
                     " width: 400; label: 'Trip' }\n"
                     " Rectangle { objectName: 'elsewhere'; y: 600; width: 100; height: 40;"
                     " activeFocusOnTab: true } }",
                     {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(&state))}}),
                 qPrintable(harness.error()));
        // Focusing an empty field without suggestions shows no list.
        QVERIFY(harness.click(QStringLiteral("dive-trip")));
        // Open and shown are separate: focus alone opens the state, but the list appears only when
        // it has a row to show.
        QVERIFY(state.isOpen());
        QVERIFY(!harness.isShown(QStringLiteral("suggest-trip-list")));
        // No suggestions are ever set here, so the create row is what a typed letter brings up,
        // and waiting for it means waiting for the list.
        QVERIFY(harness.type(QStringLiteral("dive-trip"), QStringLiteral("R")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-create")));
        QVERIFY_ACCESSIBLE_NAMES(harness.find(QStringLiteral("suggest-trip")));

        harness.clearFocus();
        // The list closes 180 ms after the focus is lost. Stopping at 179 and then adding 1 pins
        // both sides of that limit, which a real clock could not do reliably.
        platform.clock.advanceMs(179);
        QVERIFY(state.listShown());
        platform.clock.advanceMs(1);
        QVERIFY(!state.listShown());
        // The state closes at once when the clock reaches the limit, but the view may follow
        // later, so this polls instead of checking once.
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("suggest-create")); }));

        // Back within 180 ms: the list stays.
        QVERIFY(harness.click(QStringLiteral("dive-trip")));
        harness.clearFocus();
        platform.clock.advanceMs(100);
        QVERIFY(harness.click(QStringLiteral("dive-trip")));
        // By now 600 ms have passed since the focus was lost, far over the 180 ms limit. The list
        // still being there shows that the earlier loss no longer closes it once the focus is
        // back.
        platform.clock.advanceMs(500);
        QVERIFY(state.listShown());
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-create")));
    }

    // The text is trimmed before it is judged and before it is put in the create row: three spaces
    // count as nothing typed, and " Bonaire " gives "New: Bonaire".
    void neverOffersCreateForBlankText() {
        testing::FakePlatform platform;
        SuggestFieldState state;
        state.setCreateLabel(QStringLiteral("New"));
        state.focusGained();
        state.edited(QStringLiteral("   "));
        QVERIFY(!state.createOffered());
        QVERIFY(!state.listShown());
        state.edited(QStringLiteral(" Bonaire "));
        QCOMPARE(state.createText(), QStringLiteral("New: Bonaire"));
        QVERIFY(state.listShown());
        // A create label is needed as well as a text. A plain field that has none offers no create
        // row, whatever is typed.
        SuggestFieldState withoutLabel;
        withoutLabel.focusGained();
        withoutLabel.edited(QStringLiteral("typed"));
        QVERIFY(!withoutLabel.createOffered());
    }

    // A country's subtitle moves to the end of its row. The row's own subtitle must then be empty,
    // or "Europe" would stand there twice.
    void rowsMarkTheSelectionAndTheOrigin() {
        testing::FakePlatform platform;
        SuggestFieldState state;
        NamedEntity country = suggestion("NL", "Netherlands", "country");
        country.subtitle = QStringLiteral("Europe");
        state.setSuggestions({suggestion("s1", "Blue Hole"), country});
        state.setSelectedId(QStringLiteral("s1"));
        const QVariantList rows = state.rows();
        QVERIFY(rows.at(0).toMap().value(QStringLiteral("selected")).toBool());
        QCOMPARE(rows.at(0).toMap().value(QStringLiteral("trailing")).toString(),
                 UiCopy::t(QStringLiteral("own")));
        QCOMPARE(rows.at(1).toMap().value(QStringLiteral("subtitle")).toString(), QString());
        QCOMPARE(rows.at(1).toMap().value(QStringLiteral("trailing")).toString(), QStringLiteral("Europe"));
    }

    void keyboardAloneChoosesAndCloses() {
        testing::FakePlatform platform;
        SuggestFieldState state;
        testing::QmlHarness harness;
        state.setCreateLabel(QStringLiteral("New site"));
        QStringList picked;
        // Keeps the ids in the order they were picked, so one comparison checks both which entry
        // was chosen and that it was chosen once.
        connect(&state, &SuggestFieldState::picked, &state,
                [&picked](const NamedEntity &entry) { picked << entry.id; });
        QSignalSpy created(&state, &SuggestFieldState::createRequested);
        // Answers each change of the text with the same two entries, so the letters typed below
        // decide when the rows arrive but not which ones.
        connect(&state, &SuggestFieldState::changed, &state, [&state](const QString &) {
            state.setSuggestions({suggestion("a", "Alpha"), suggestion("b", "Beta")});
        });
        QVERIFY(harness.loadData(
            "import QtQuick\nimport Pelarvinde\n"
            "SuggestField { objectName: 'suggest-site'; fieldKey: 'dive-location'; width: 400 }",
            {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(&state))}}));
        QVERIFY(harness.type(QStringLiteral("dive-location"), QStringLiteral("a")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-b")));
        // Enter without a highlighted row chooses nothing.
        harness.press(Qt::Key_Return);
        QCOMPARE(picked.size(), 0);
        // With nothing highlighted the first Down goes to row 0, "a", and the second to row 1,
        // "b". Enter then has to pick "b".
        harness.press(Qt::Key_Down);
        harness.press(Qt::Key_Down);
        QCOMPARE(state.highlighted(), 1);
        harness.press(Qt::Key_Return);
        QCOMPARE(picked, QStringList{QStringLiteral("b")});
        // Picking ends the visit to the field: the list closes and the focus moves away, unlike
        // Escape further down, which only closes the list.
        QVERIFY(!state.isOpen());
        QVERIFY(harness.focusedKey() != QStringLiteral("dive-location"));

        // Escape closes the list and keeps the focus; the arrows open it again.
        QVERIFY(harness.type(QStringLiteral("dive-location"), QStringLiteral("l")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-a")));
        harness.press(Qt::Key_Escape);
        QVERIFY(!state.listShown());
        QCOMPARE(harness.focusedKey(), QStringLiteral("dive-location"));
        harness.press(Qt::Key_Down);
        QVERIFY(state.listShown());
        // Up from nothing lands on the last row: the create row.
        harness.press(Qt::Key_Up);
        harness.press(Qt::Key_Return);
        // The create row follows the two suggestions. Enter on it emits createRequested instead of
        // picking an entry.
        QCOMPARE(created.size(), 1);
    }

    // Typing narrows and widens the hits; the rows change in place, so a row that stays keeps
    // its delegate (and with it the list's scroll and highlight).
    void hitsChangeInPlaceWhileTyping() {
        testing::FakePlatform platform;
        SuggestFieldState state;
        testing::QmlHarness harness;
        // The tester listens to the model's signals and checks that they agree with its contents.
        // In QtTest mode a breach fails the running test, so a wrong insert or remove is caught
        // even if the final rows are right.
        QAbstractItemModelTester tester(state.rowModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // All three names contain "a", but only the two Bonaires contain "ai". Typing "a", then
        // "i", then Backspace therefore takes the hits from three to two and back to three.
        const QList<NamedEntity> all{suggestion("a", "Bonaire East"), suggestion("b", "Bonaire West"),
                                     suggestion("c", "Curacao", "catalog")};
        // Plays the part of a search: each new text gets the matching entries, in the fixed order
        // of the full list, before the signal returns.
        connect(&state, &SuggestFieldState::changed, &state, [&](const QString &text) {
            QList<NamedEntity> hits;
            for (const NamedEntity &entry : all)
                if (entry.name.contains(text, Qt::CaseInsensitive)) hits << entry;
            state.setSuggestions(hits);
        });
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                  "SuggestField { objectName: 'suggest-site'; fieldKey: 'dive-location'; width: 400 }",
                                  {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(&state))}}),
                 qPrintable(harness.error()));
        QVERIFY(harness.type(QStringLiteral("dive-location"), QStringLiteral("a")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-c")));
        // Kept to compare identity later. A model reset would make the view build new delegates,
        // and the lookup for "b" would then find another item.
        QQuickItem *west = harness.find(QStringLiteral("suggest-b"));
        QCOMPARE(harness.property(QStringLiteral("suggest-c"), "title").toString(), QStringLiteral("Curacao"));
        QCOMPARE(harness.property(QStringLiteral("suggest-c"), "trailingText").toString(),
                 UiCopy::t(QStringLiteral("siteOriginCatalog")));

        QVERIFY(harness.type(QStringLiteral("dive-location"), QStringLiteral("i")));
        // The state drops Curacao at once, but its delegate may stay on screen a little longer, so
        // the view is polled.
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("suggest-c")); }));
        QCOMPARE(modelKeys(*state.rowModel()), QStringList({QStringLiteral("suggest-a"), QStringLiteral("suggest-b")}));
        QCOMPARE(harness.find(QStringLiteral("suggest-b")), west);

        // Marking the choice changes the row where it stands.
        state.setSelectedId(QStringLiteral("b"));
        // The mark has a key of its own that holds the id, so waiting for it proves that row "b"
        // is marked and not some other row.
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-selected-b")));
        QCOMPARE(harness.find(QStringLiteral("suggest-b")), west);

        // Backspace turns "ai" into "a" again. Curacao has to return after the two rows that
        // stayed, without either of them being rebuilt.
        harness.press(Qt::Key_Backspace);
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-c")));
        QCOMPARE(modelKeys(*state.rowModel()),
                 QStringList({QStringLiteral("suggest-a"), QStringLiteral("suggest-b"), QStringLiteral("suggest-c")}));
        QCOMPARE(harness.find(QStringLiteral("suggest-b")), west);
    }

    // The school field's rows move between sections as the text changes; the model follows
    // the rules' rows through every step.
    void operatorRowsFollowTheTypingAsAModel() {
        testing::FakePlatform platform;
        OperatorSuggestState state;
        // Checks the model's signals during each step, while the comparisons below check the rows
        // after it.
        QAbstractItemModelTester tester(state.rowModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        state.setCreateLabel(QStringLiteral("New school"));
        // The three lists are the user's own schools, the nearby ones and the search hits, in the
        // order of their sections.
        state.setLists({suggestion("o1", "Reef Club"), suggestion("o2", "Shore Divers")},
                       {directorySchool("n1", "Reef Point"), directorySchool("n2", "Coral Bay")},
                       {directorySchool("s1", "Reef A"), directorySchool("s2", "Coral B")});
        state.focusGained();
        // The steps grow, shrink and swap the rows. From "reef" to "co", for instance, Reef Point
        // leaves the nearby section and Coral Bay enters it, and both ends of the run are the
        // empty text.
        for (const char *typed : {"", "r", "reef", "co", "x", "reef", ""}) {
            state.edited(QString::fromLatin1(typed));
            QCOMPARE(modelKeys(*state.rowModel()), rowKeys(state));
        }
        // Lists that swap a school between sections keep the model whole too.
        state.edited(QStringLiteral("re"));
        // n1 goes from nearby to the search hits and s1 the other way, while o2, n2 and s2
        // disappear. A directory school has the same key in either section, so the model meets
        // known keys in new places within one update.
        state.setLists({suggestion("o1", "Reef Club")}, {directorySchool("s1", "Reef A")},
                       {directorySchool("n1", "Reef Point")});
        QCOMPARE(modelKeys(*state.rowModel()), rowKeys(state));
    }

    // Texts the rules put together follow the language while the list is open.
    void textsFollowTheLanguage_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("copyKey");
        QTest::newRow("a school section title") << "operator" << "operator-section-eigen" << QByteArray("text")
                                                << "own";
        QTest::newRow("a directory school's mark") << "operator" << "suggest-dir-n1"
                                                   << QByteArray("trailingText") << "adoptIntoLogbook";
        QTest::newRow("a section of nearby schools") << "operator" << "operator-section-nearby"
                                                     << QByteArray("text") << "nearby";
        QTest::newRow("a hit's origin") << "field" << "suggest-s1" << QByteArray("trailingText")
                                        << "siteOriginCatalog";
    }
    // Opens the list in English, then changes the language without touching the field. The shown
    // text has to change by itself, since no typing or new list prompts it.
    void textsFollowTheLanguage() {
        QFETCH(QString, view);
        QFETCH(QString, key);
        QFETCH(QByteArray, property);
        QFETCH(QString, copyKey);
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        OperatorSuggestState school;
        school.setLists({suggestion("o1", "Reef Club")}, {directorySchool("n1", "Reef Point")}, {});
        SuggestFieldState site;
        // Gives the same hit for whatever is typed, so the text typed below can be shared with the
        // school field.
        connect(&site, &SuggestFieldState::changed, &site,
                [&site](const QString &) { site.setSuggestions({suggestion("s1", "Klein Bonaire", "catalog")}); });
        testing::QmlHarness harness;
        const bool operatorView = view == QLatin1String("operator");
        QVERIFY2(harness.loadData(operatorView ? QByteArray("import QtQuick\nimport Pelarvinde\nOperatorSuggestField { width: 420 }")
                                               : QByteArray("import QtQuick\nimport Pelarvinde\n"
                                                            "SuggestField { fieldKey: 'dive-operator'; width: 420 }"),
                                  {{QStringLiteral("model"), QVariant::fromValue(operatorView ? static_cast<QObject *>(&school)
                                                                                              : static_cast<QObject *>(&site))}}),
                 qPrintable(harness.error()));
        // Both fields answer to the key "dive-operator", and "Re" matches Reef Club as well as
        // Reef Point, so one step serves all the rows of the table.
        QVERIFY(harness.type(QStringLiteral("dive-operator"), QStringLiteral("Re")));
        QVERIFY(harness.waitForShown(key));
        QCOMPARE(harness.property(key, property.constData()).toString(), UiCopy::t(copyKey));
        // Switches to Dutch just long enough to read the expected text, then back, so that the
        // real change below starts from English.
        UiCopy::bind(QStringLiteral("nl"));
        const QString dutch = UiCopy::t(copyKey);
        UiCopy::bind(QStringLiteral("en"));
        // If the two languages had the same text, the wait below would succeed without anything
        // having changed.
        QVERIFY(dutch != UiCopy::t(copyKey));
        UiCopy::bind(QStringLiteral("nl"));
        QVERIFY2(harness.waitFor([&] { return harness.property(key, property.constData()).toString() == dutch; }),
                 qPrintable(harness.property(key, property.constData()).toString()));
        // The language is static and outlives this test, so it is put back for the ones that
        // follow.
        UiCopy::bind(QStringLiteral("en"));
    }

    // The school field's label stays in sight once a name is typed in it, focused or not:
    // its placeholder, which stood for the label, is gone then.
    void theSchoolFieldKeepsItsLabelOnceTypedIn_data() {
        QTest::addColumn<bool>("directory");
        QTest::newRow("with the directory") << true;
        QTest::newRow("own schools only") << false;
    }
    void theSchoolFieldKeepsItsLabelOnceTypedIn() {
        QFETCH(bool, directory);
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        OperatorSuggestState school;
        SuggestFieldState own;
        testing::QmlHarness harness;
        QVERIFY2(harness.loadData(directory ? QByteArray("import QtQuick\nimport Pelarvinde\nOperatorSuggestField { width: 420 }")
                                            : QByteArray("import QtQuick\nimport Pelarvinde\n"
                                                         "SuggestField { fieldKey: 'dive-operator'; label: Copy.t('school'); width: 420 }"),
                                  {{QStringLiteral("model"), QVariant::fromValue(directory ? static_cast<QObject *>(&school)
                                                                                           : static_cast<QObject *>(&own))}}),
                 qPrintable(harness.error()));
        const QString label = QStringLiteral("dive-operator-floating-label");
        QVERIFY(!harness.isShown(label));
        QVERIFY(harness.type(QStringLiteral("dive-operator"), QStringLiteral("Reef Club")));
        // The order matters: typing has left the focus in the field, so the focused case is
        // checked first and the focus is taken away for the second.
        for (const bool focused : {true, false}) {
            if (!focused) harness.clearFocus();
            harness.settle();
            QVERIFY2(harness.isShown(label), focused ? "focused" : "unfocused");
            QCOMPARE(harness.text(label), UiCopy::t("school"));
        }
    }

    // A row is chosen by a screen reader's press as by a click.
    void aRowIsPressedByItsAccessibleAction() {
        testing::FakePlatform platform;
        SuggestFieldState state;
        testing::QmlHarness harness;
        QStringList picked;
        connect(&state, &SuggestFieldState::picked, &state, [&picked](const NamedEntity &entry) { picked << entry.id; });
        connect(&state, &SuggestFieldState::changed, &state,
                [&state](const QString &) { state.setSuggestions({suggestion("a", "Alpha")}); });
        QVERIFY(harness.loadData("import QtQuick\nimport Pelarvinde\n"
                                 "SuggestField { fieldKey: 'dive-location'; width: 400 }",
                                 {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(&state))}}));
        QVERIFY(harness.type(QStringLiteral("dive-location"), QStringLiteral("a")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-a")));
        // Asks Qt for the interface that assistive technology would get for this item, so the
        // press below involves no mouse or key event.
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(harness.find(QStringLiteral("suggest-a")));
        // Either pointer can be null, for an item without an interface or an interface without
        // actions, and both are used below.
        QVERIFY(row && row->actionInterface());
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Alpha"));
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(picked, QStringList{QStringLiteral("a")});
    }

    void operatorSectionsKeepNearbyHitsApart() {
        testing::FakePlatform platform;
        OperatorSuggestState state;
        state.setCreateLabel(QStringLiteral("New school"));
        // The search list repeats n1, which is nearby already, and adds six more hits. Of these
        // seven, five are shown under search: n1 stays in the nearby section alone, and s6 is left
        // out.
        state.setLists(
            {suggestion("o1", "Reef Club"), suggestion("o2", "Shore Divers")},
            {directorySchool("n1", "Reef Point", "Kralendijk"), directorySchool("n2", "Coral Bay")},
            {directorySchool("n1", "Reef Point"), directorySchool("s1", "Reef A"),
             directorySchool("s2", "Reef B"), directorySchool("s3", "Reef C"),
             directorySchool("s4", "Reef D"), directorySchool("s5", "Reef E"),
             directorySchool("s6", "Reef F")});
        state.focusGained();
        // One letter filters the own schools only; the nearby ones all stay.
        state.edited(QStringLiteral("r"));
        QCOMPARE(state.filteredOwn().size(), 2); // "Shore Divers" has an r
        QCOMPARE(state.filteredNearby().size(), 2);
        // A longer text filters the nearby schools too: "reef" keeps o1 and n1, while Shore Divers
        // and Coral Bay drop out.
        state.edited(QStringLiteral("reef"));
        QCOMPARE(rowKeys(state),
                 QStringList({QStringLiteral("operator-section-eigen"), QStringLiteral("suggest-o1"),
                              QStringLiteral("operator-section-nearby"), QStringLiteral("suggest-dir-n1"),
                              QStringLiteral("operator-section-search"), QStringLiteral("suggest-dir-s1"),
                              QStringLiteral("suggest-dir-s2"), QStringLiteral("suggest-dir-s3"),
                              QStringLiteral("suggest-dir-s4"), QStringLiteral("suggest-dir-s5"),
                              QStringLiteral("suggest-create-operator")}));

        // An empty text with empty lists shows nothing; any text shows the create row.
        OperatorSuggestState empty;
        empty.focusGained();
        QVERIFY(!empty.listShown());
        empty.edited(QStringLiteral("x"));
        QVERIFY(empty.listShown());
        // No create label is set on this state and yet the row is there. The plain field differs,
        // as it offers no create row without a label.
        QCOMPARE(rowKeys(empty), QStringList({QStringLiteral("suggest-create-operator")}));
    }

    void operatorHighlightStaysInTheVisibleRows() {
        testing::FakePlatform platform;
        OperatorSuggestState state;
        testing::QmlHarness harness;
        QList<NamedEntity> own;
        // The converted strings live until the end of the whole statement, so the pointers stay
        // valid while suggestion copies them. All twelve names start with "Reef" and match the
        // text typed below.
        for (int i = 0; i < 12; ++i)
            own << suggestion(qPrintable(QStringLiteral("o%1").arg(i)), qPrintable(QStringLiteral("Reef %1").arg(i)));
        state.setLists(own, {}, {});
        QVERIFY(harness.loadData(
            "import QtQuick\nimport Pelarvinde\nOperatorSuggestField { width: 420 }",
            {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(&state))}}));
        QVERIFY(harness.type(QStringLiteral("dive-operator"), QStringLiteral("Re")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-o0")));
        QQuickItem *list = harness.find(QStringLiteral("operator-suggest-list"));
        QVERIFY(list);
        // Twelve rows would fit in 220 only if each were at most about 18 high (220 / 12). With
        // taller rows the list has to scroll, which is what the loops below depend on.
        QCOMPARE(list->height(), 220.0);
        // Maps the row into the list's coordinates, where the visible part runs from 0 to the
        // list's height. The half pixel on each side absorbs rounding: a bottom edge at 220.4
        // passes, one at 221 does not. A row without an item counts as out of view.
        const auto rowInView = [&](const QString &key) {
            const QQuickItem *row = harness.find(key);
            if (!row) return false;
            const QRectF box = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
            return box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
        };
        // Down to the last school, then back up to the first: the highlighted row is always in view.
        for (int i = 0; i < 12; ++i) {
            harness.press(Qt::Key_Down);
            harness.settle();
            QVERIFY2(rowInView(QStringLiteral("suggest-o%1").arg(i)), qPrintable(QString::number(i)));
        }
        // The highlight rests on o11 after the first loop, so the first Up leads to o10 and eleven
        // presses lead back to o0.
        for (int i = 10; i >= 0; --i) {
            harness.press(Qt::Key_Up);
            harness.settle();
            QVERIFY2(rowInView(QStringLiteral("suggest-o%1").arg(i)), qPrintable(QString::number(i)));
        }
    }

    void operatorEnterKeepsTheTextAndStopsLookupsOnce() {
        testing::FakePlatform platform;
        OperatorSuggestState state;
        testing::QmlHarness harness;
        // Connected before anything is typed, so the counts below cover the whole visit to the
        // field.
        QSignalSpy stopped(&state, &OperatorSuggestState::stopLookups);
        QSignalSpy directory(&state, &OperatorSuggestState::pickedDirectory);
        state.setLists({}, {directorySchool("n1", "Reef Point")}, {});
        QVERIFY(harness.loadData(
            "import QtQuick\nimport Pelarvinde\nOperatorSuggestField { width: 420 }",
            {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(&state))}}));
        QVERIFY(harness.type(QStringLiteral("dive-operator"), QStringLiteral("Ree")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-dir-n1")));
        QVERIFY2(harness.inaccessibleItems().isEmpty(), qPrintable(harness.inaccessibleItems().join(QStringLiteral("; "))));
        harness.press(Qt::Key_Return);
        // Enter without a highlighted row keeps what was typed: the lookups stop, the list closes,
        // the text stays "Ree" and no school is picked, even though one matched.
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!state.isOpen());
        QCOMPARE(harness.text(QStringLiteral("dive-operator")), QStringLiteral("Ree"));
        QCOMPARE(directory.size(), 0);
        // One second is well over the 180 ms after which the plain field closes, so a delayed
        // second report would have arrived by now.
        platform.clock.advanceMs(1000);
        QCOMPARE(stopped.size(), 1); // the focus loss that Enter caused reports nothing more
        // A click on a directory row chooses it.
        QVERIFY(harness.click(QStringLiteral("dive-operator")));
        // The field still holds "Ree", so focusing it is enough to bring the matching school back
        // without typing.
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-dir-n1")));
        QVERIFY(harness.click(QStringLiteral("suggest-dir-n1")));
        QCOMPARE(directory.size(), 1);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class it refers to.
PELARVINDE_TEST(SuggestViewsTest)
#include "tst_suggestviews.moc"
