/*
 * Loads small QML fixtures into a test window and compares the harness's list of badly named items
 * with what each fixture should give. The first test loads one shared fixture afresh for each
 * table row and looks just at the report lines that quote the row's key, so faults of neighbouring
 * items do not matter. The second runs the check where it has nothing to report, and the third
 * feeds names straight to the rule that tells a key from a text. The fixture and the table belong
 * together: a key changed in one has to change in the other.
 */
#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

using namespace testing;

namespace {

// One item of each kind the check meets: named by copy, unnamed, named by a key, hidden,
// disabled, not focusable, and a button that Qt names by its text.
const QByteArray namedAndUnnamedFixture = R"(
import QtQuick
import QtQuick.Controls.Basic
import Pelarvinde
Column {
    PelarButton { objectName: "save-dive"; text: "Save" }
    Button { objectName: "plain-close"; text: "Close" }
    Button { objectName: "bare-button" }
    PelarTextField { objectName: "login-email"; label: "login-email" }
    PelarTextField { objectName: "account-name"; label: "Name" }
    PelarComboBox { objectName: "member-pick"; Accessible.name: "pickMemberId"; model: ["A", "B"] }
    Rectangle {
        objectName: "remove-photo"; width: 40; height: 40
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "Remove photo"
    }
    Rectangle { objectName: "silent-tile"; width: 40; height: 40; activeFocusOnTab: true }
    Rectangle {
        objectName: "shy-tile"; width: 40; height: 40; activeFocusOnTab: true
        Accessible.name: "shy-tile"
    }
    Rectangle {
        width: 40; height: 40
        Rectangle { width: 20; height: 20; activeFocusOnTab: true }
        objectName: "nested-holder"
    }
    Button { objectName: "hidden-button"; visible: false }
    Button { objectName: "disabled-button"; enabled: false }
    Pane { objectName: "plain-pane"; width: 40; height: 40 }
}
)";

} // namespace

// The harness's check that what takes the keyboard focus has a name a person hears.
class AccessibleCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an item's objectName and a piece of the fault text expected for it. An item
    // can fail in two ways: it has no name, or its name is itself a key that would be read out as
    // such.
    void namesEveryFocusableItemThatAScreenReaderCouldNotName_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fault"); // empty: the item passes
        QTest::newRow("a control named by its copy") << "save-dive" << "";
        QTest::newRow("a button named by its text alone") << "plain-close" << "";
        QTest::newRow("a button without text") << "bare-button" << "no accessible name";
        QTest::newRow("a field named by its key") << "login-email" << "is a key";
        QTest::newRow("a field named by its label") << "account-name" << "";
        // The name has no hyphen; its inner capitals are what mark it as a key. The model's
        // entries do not count as a name.
        QTest::newRow("a combo box named by a copy key") << "member-pick" << "is a key";
        QTest::newRow("a clickable item with a role and name") << "remove-photo" << "";
        QTest::newRow("a clickable item without a name") << "silent-tile" << "no accessible name";
        QTest::newRow("a clickable item named by its own key") << "shy-tile" << "is a key";
        // The item that takes the focus is the inner rectangle, which has no objectName. The
        // report has to quote the parent's key instead, or nobody could find the item from the
        // message.
        QTest::newRow("an unkeyed item, known by its keyed parent") << "nested-holder" << "no accessible name";
        // This button has neither text nor name, like bare-button, and passes just because it is
        // hidden. The disabled button below passes in the same way.
        QTest::newRow("a hidden button") << "hidden-button" << "";
        QTest::newRow("a disabled button") << "disabled-button" << "";
        QTest::newRow("a control that takes no focus") << "plain-pane" << "";
    }
    void namesEveryFocusableItemThatAScreenReaderCouldNotName() {
        QFETCH(QString, key);
        QFETCH(QString, fault);
        FakePlatform platform;
        QmlHarness harness(QSize(400, 800));
        QVERIFY2(harness.loadData(namedAndUnnamedFixture), qPrintable(harness.error()));
        // Guards the rows that expect no fault: a misspelt key would match no report line, and
        // such a row would pass without testing anything.
        QVERIFY(harness.find(key));
        const QStringList faults = harness.inaccessibleItems();
        // With the quotes a key matches only as a whole: a key "tile" would not pick up the line
        // about "silent-tile".
        const QString quoted = QLatin1Char('"') + key + QLatin1Char('"');
        QStringList aboutKey;
        for (const QString &line : faults)
            if (line.contains(quoted)) aboutKey << line;
        if (fault.isEmpty()) {
            QVERIFY2(aboutKey.isEmpty(), qPrintable(aboutKey.join(QStringLiteral("; "))));
        } else {
            // One line exactly, so an item reported twice fails too. This also has to come before
            // first(), which needs a list that is not empty.
            QCOMPARE(aboutKey.size(), 1);
            QVERIFY2(aboutKey.first().contains(fault), qPrintable(aboutKey.first()));
        }
    }

    void passesAViewWhoseFocusableItemsAreAllNamed() {
        FakePlatform platform;
        QmlHarness harness(QSize(400, 300));
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nColumn {\n"
                                  " PelarButton { objectName: 'save'; text: 'Save' }\n"
                                  " PelarCheckBox { objectName: 'keep'; text: 'Keep the photos' }\n"
                                  " PelarTextField { objectName: 'site'; label: 'Dive site' }\n}"),
                 qPrintable(harness.error()));
        QVERIFY_ACCESSIBLE_NAMES(harness.root());
        QVERIFY(checkAccessibleNames(harness.root()));
        // The check box must really carry a text, so that the pass above does not rest on an empty
        // one.
        QVERIFY(!harness.find(QStringLiteral("keep"))->property("text").toString().isEmpty());
    }

    // The column "key" holds the expected answer. A hyphen alone does not make a key, as
    // "Nitrox-32" shows, and neither does being all lower case, as "save" shows.
    void tellsKeysFromTextsAPersonHears_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("key");
        QTest::newRow("kebab key") << "app-shell" << true;
        QTest::newRow("row key with id") << "logbook-dive-123" << true;
        QTest::newRow("copy key") << "pickMemberId" << true;
        QTest::newRow("one lower-case word") << "save" << false;
        QTest::newRow("a sentence") << "Save the dive" << false;
        QTest::newRow("a hyphenated word in a sentence") << "Re-enter your e-mail" << false;
        QTest::newRow("a capitalised hyphenated word") << "Nitrox-32" << false;
    }
    void tellsKeysFromTextsAPersonHears() {
        QFETCH(QString, name);
        QFETCH(bool, key);
        QCOMPARE(looksLikeKey(name), key);
    }
};

PELARVINDE_TEST(AccessibleCheckTest)
#include "tst_accessiblecheck.moc"
