#include "api/records/directoryrecords.h"
#include "api/records/namedentity.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/suggest/operatorsuggeststate.h"
#include "widgets/suggest/suggestfieldstate.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

NamedEntity suggestion(const char *id, const char *name, const char *source = "own") {
    NamedEntity entry;
    entry.id = QString::fromLatin1(id);
    entry.name = QString::fromLatin1(name);
    entry.source = QString::fromLatin1(source);
    return entry;
}

DirectoryHit directorySchool(const char *id, const char *name, const char *city = nullptr) {
    DirectoryHit hit;
    hit.id = QString::fromLatin1(id);
    hit.name = QString::fromLatin1(name);
    if (city) hit.city = QString::fromLatin1(city);
    return hit;
}

QStringList rowKeys(const OperatorSuggestState &state) {
    QStringList keys;
    for (const QVariant &row : state.rows())
        keys << row.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

} // namespace

class SuggestViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closesAfterFocusLossUnlessRefocused() {
        testing::FakePlatform platform;
        testing::QmlHarness harness;
        SuggestFieldState state;
        state.setCreateLabel(QStringLiteral("New trip"));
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
        QVERIFY(state.isOpen());
        QVERIFY(!harness.isShown(QStringLiteral("suggest-trip-list")));
        QVERIFY(harness.type(QStringLiteral("dive-trip"), QStringLiteral("R")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-create")));

        harness.clearFocus();
        platform.clock.advanceMs(179);
        QVERIFY(state.listShown());
        platform.clock.advanceMs(1);
        QVERIFY(!state.listShown());
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("suggest-create")); }));

        // Back within 180 ms: the list stays.
        QVERIFY(harness.click(QStringLiteral("dive-trip")));
        harness.clearFocus();
        platform.clock.advanceMs(100);
        QVERIFY(harness.click(QStringLiteral("dive-trip")));
        platform.clock.advanceMs(500);
        QVERIFY(state.listShown());
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-create")));
    }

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
        SuggestFieldState withoutLabel;
        withoutLabel.focusGained();
        withoutLabel.edited(QStringLiteral("typed"));
        QVERIFY(!withoutLabel.createOffered());
    }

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
        testing::QmlHarness harness;
        SuggestFieldState state;
        state.setCreateLabel(QStringLiteral("New site"));
        QStringList picked;
        connect(&state, &SuggestFieldState::picked, &state,
                [&picked](const NamedEntity &entry) { picked << entry.id; });
        QSignalSpy created(&state, &SuggestFieldState::createRequested);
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
        harness.press(Qt::Key_Down);
        harness.press(Qt::Key_Down);
        QCOMPARE(state.highlighted(), 1);
        harness.press(Qt::Key_Return);
        QCOMPARE(picked, QStringList{QStringLiteral("b")});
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
        QCOMPARE(created.size(), 1);
    }

    void operatorSectionsKeepNearbyHitsApart() {
        testing::FakePlatform platform;
        OperatorSuggestState state;
        state.setCreateLabel(QStringLiteral("New school"));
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
        QCOMPARE(rowKeys(empty), QStringList({QStringLiteral("suggest-create-operator")}));
    }

    void operatorHighlightStaysInTheVisibleRows() {
        testing::FakePlatform platform;
        testing::QmlHarness harness;
        OperatorSuggestState state;
        QList<NamedEntity> own;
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
        QCOMPARE(list->height(), 220.0);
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
        for (int i = 10; i >= 0; --i) {
            harness.press(Qt::Key_Up);
            harness.settle();
            QVERIFY2(rowInView(QStringLiteral("suggest-o%1").arg(i)), qPrintable(QString::number(i)));
        }
    }

    void operatorEnterKeepsTheTextAndStopsLookupsOnce() {
        testing::FakePlatform platform;
        testing::QmlHarness harness;
        OperatorSuggestState state;
        QSignalSpy stopped(&state, &OperatorSuggestState::stopLookups);
        QSignalSpy directory(&state, &OperatorSuggestState::pickedDirectory);
        state.setLists({}, {directorySchool("n1", "Reef Point")}, {});
        QVERIFY(harness.loadData(
            "import QtQuick\nimport Pelarvinde\nOperatorSuggestField { width: 420 }",
            {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(&state))}}));
        QVERIFY(harness.type(QStringLiteral("dive-operator"), QStringLiteral("Ree")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-dir-n1")));
        harness.press(Qt::Key_Return);
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!state.isOpen());
        QCOMPARE(harness.text(QStringLiteral("dive-operator")), QStringLiteral("Ree"));
        QCOMPARE(directory.size(), 0);
        platform.clock.advanceMs(1000);
        QCOMPARE(stopped.size(), 1); // the focus loss that Enter caused reports nothing more
        // A click on a directory row chooses it.
        QVERIFY(harness.click(QStringLiteral("dive-operator")));
        QVERIFY(harness.waitForShown(QStringLiteral("suggest-dir-n1")));
        QVERIFY(harness.click(QStringLiteral("suggest-dir-n1")));
        QCOMPARE(directory.size(), 1);
    }
};

PELARVINDE_TEST(SuggestViewsTest)
#include "tst_suggestviews.moc"
