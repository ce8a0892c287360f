/*
 * Loads one fixture with two previews into a fresh harness per test and checks how a user reaches
 * them without relying on the mouse alone. Each handler writes its own sentence into the "done"
 * text, so that single text tells which preview acted and whether it was opened or removed. Items
 * are found by the preview's objectName plus "-open" or "-remove".
 */
#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

using namespace testing;

namespace {

// Two previews and a line that says what was opened or removed, as an editor shows them.
const QByteArray previewsFixture = R"(
import QtQuick
import Pelarvinde
Column {
    property string done: ""
    Text { objectName: "done"; text: parent.done }
    RemovablePreview {
        objectName: "reef"; label: "Reef wall"
        onTapped: parent.done = "opened reef"; onRemove: parent.done = "removed reef"
    }
    RemovablePreview {
        objectName: "clip"; isVideo: true
        onTapped: parent.done = "opened clip"
    }
}
)";

} // namespace

// A picked photo's thumbnail opens by mouse, keyboard and screen reader alike.
class RemovablePreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first string is only the row's label in the report; the test branches on the value, so
    // "screen reader" runs as "press action".
    void theThumbnailOpensByEveryWay_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("click") << "click";
        QTest::newRow("space") << "space";
        QTest::newRow("enter") << "enter";
        QTest::newRow("screen reader") << "press action";
    }
    void theThumbnailOpensByEveryWay() {
        QFETCH(QString, way);
        // Declared before the harness so that it is destroyed after it.
        FakePlatform platform;
        QmlHarness harness(QSize(300, 400));
        QVERIFY2(harness.loadData(previewsFixture), qPrintable(harness.error()));
        QQuickItem *tile = harness.find(QStringLiteral("reef-open"));
        QVERIFY(tile);
        if (way == QLatin1String("click")) {
            QVERIFY(harness.click(QStringLiteral("reef-open")));
        } else if (way == QLatin1String("press action")) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tile);
            // Stops here if the tile has no accessible interface or offers no actions, before
            // either is used.
            QVERIFY(face && face->actionInterface());
            QCOMPARE(face->role(), QAccessible::Button);
            face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            // The first Tab must land on the reef thumbnail, or the key would go elsewhere. Any
            // way not named above ends up here, and "enter" is sent as Return.
            harness.press(Qt::Key_Tab);
            QCOMPARE(harness.focusedKey(), QStringLiteral("reef-open"));
            harness.press(way == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
        }
        QTRY_COMPARE(harness.text(QStringLiteral("done")), QStringLiteral("opened reef"));
    }

    void eachPreviewIsNamedByItsLabelOrKind() {
        FakePlatform platform;
        QmlHarness harness(QSize(300, 400));
        QVERIFY2(harness.loadData(previewsFixture), qPrintable(harness.error()));
        QCOMPARE(nameAScreenReaderHears(harness.find(QStringLiteral("reef-open"))), QStringLiteral("Reef wall"));
        // The clip sets no label, so its name comes from isVideo.
        QCOMPARE(nameAScreenReaderHears(harness.find(QStringLiteral("clip-open"))), QStringLiteral("Video"));
        QVERIFY_ACCESSIBLE_NAMES(harness.root());
        // Tab runs thumbnail, its remove button, then the next thumbnail.
        harness.press(Qt::Key_Tab);
        harness.press(Qt::Key_Tab);
        QCOMPARE(harness.focusedKey(), QStringLiteral("reef-remove"));
        harness.press(Qt::Key_Space);
        QTRY_COMPARE(harness.text(QStringLiteral("done")), QStringLiteral("removed reef"));
        // The remove handler only writes the text and the preview stays in place, so focus moves
        // on from its button to the clip.
        harness.press(Qt::Key_Tab);
        QCOMPARE(harness.focusedKey(), QStringLiteral("clip-open"));
    }
};

PELARVINDE_TEST(RemovablePreviewTest)
#include "tst_removablepreview.moc"
