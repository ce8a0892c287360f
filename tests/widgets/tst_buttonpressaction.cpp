#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

using namespace testing;

// A screen reader presses a button through the accessibility interface, as a mouse or the
// keyboard would: the button acts once, and not at all while it is disabled.
class ButtonPressActionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPressActsOnceWhenEnabled_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("application button") << "PelarButton" << true;
        QTest::newRow("application button, disabled") << "PelarButton" << false;
        QTest::newRow("sign-in button") << "LoginButton" << true;
        QTest::newRow("sign-in button, disabled") << "LoginButton" << false;
    }
    void aPressActsOnceWhenEnabled() {
        QFETCH(QString, type);
        QFETCH(bool, enabled);
        FakePlatform platform;
        QmlHarness harness(QSize(300, 200));
        const QByteArray fixture = QStringLiteral(R"(
import QtQuick
import Pelarvinde
Column {
    property int presses: 0
    Text { objectName: "presses"; text: parent.presses }
    %1 { objectName: "go"; text: "Go"; enabled: %2; onClicked: parent.presses += 1 }
}
)")
                                       .arg(type, enabled ? QStringLiteral("true") : QStringLiteral("false"))
                                       .toUtf8();
        QVERIFY2(harness.loadData(fixture), qPrintable(harness.error()));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(harness.find(QStringLiteral("go")));
        QVERIFY(face && face->actionInterface());
        QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(50);
        QCOMPARE(harness.text(QStringLiteral("presses")), enabled ? QStringLiteral("1") : QStringLiteral("0"));
    }
};

PELARVINDE_TEST(ButtonPressActionTest)
#include "tst_buttonpressaction.moc"
