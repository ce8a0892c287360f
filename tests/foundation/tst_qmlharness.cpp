#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

namespace {

const QByteArray form = R"(
import QtQuick
import QtQuick.Controls
Item {
    property int sent: 0
    Column {
        TextField { objectName: "name-field"; width: 200 }
        Button {
            objectName: "send-button"; text: "Send"
            enabled: parent.children[0].text.length > 0
            onClicked: sent++
        }
        Button { objectName: "hidden-button"; visible: false }
    }
    Popup {
        objectName: "popup"; visible: sent > 0; width: 100; height: 50
        Label { objectName: "popup-label"; text: "sent" }
    }
}
)";

} // namespace

class QmlHarnessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void drivesAViewByItsKeys() {
        testing::FakePlatform platform;
        testing::QmlHarness harness(QSize(400, 300));
        QQuickItem *root = harness.loadData(form);
        QVERIFY2(root, qPrintable(harness.error()));

        QVERIFY(harness.find(QStringLiteral("send-button")));
        QVERIFY(!harness.find(QStringLiteral("no-such-key")));
        QVERIFY(!harness.click(QStringLiteral("send-button"))); // disabled while the field is empty
        QVERIFY(!harness.click(QStringLiteral("hidden-button")));
        QVERIFY(!harness.isShown(QStringLiteral("popup-label")));

        QVERIFY(harness.type(QStringLiteral("name-field"), QStringLiteral("Ana")));
        QCOMPARE(harness.text(QStringLiteral("name-field")), QStringLiteral("Ana"));
        QCOMPARE(harness.focusedKey(), QStringLiteral("name-field"));
        harness.press(Qt::Key_Tab);
        QCOMPARE(harness.focusedKey(), QStringLiteral("send-button"));

        QVERIFY(harness.click(QStringLiteral("send-button")));
        QCOMPARE(root->property("sent").toInt(), 1);
        // Popups live in the window's overlay and are still found by key.
        QVERIFY(harness.waitForShown(QStringLiteral("popup-label")));
    }

    void reportsAViewThatDoesNotLoad() {
        testing::FakePlatform platform;
        testing::QmlHarness harness;
        QVERIFY(!harness.load(QStringLiteral("NoSuchView")));
        QVERIFY(harness.error().contains(QStringLiteral("NoSuchView")));
    }
};

PELARVINDE_TEST(QmlHarnessTest)
#include "tst_qmlharness.moc"
