/*
 * Presses buttons through Qt's accessibility interface and counts how often they act. Each table
 * row becomes a small QML fixture in which the button's signal adds one to a counter, and a text
 * item shows that counter. The test finds the pressed item's accessible interface, runs its press
 * action and reads the count back from the text: 1 when enabled, 0 when disabled.
 */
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
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("application button") << "PelarButton" << "onClicked" << "go" << true;
        QTest::newRow("application button, disabled") << "PelarButton" << "onClicked" << "go" << false;
        QTest::newRow("sign-in button") << "LoginButton" << "onClicked" << "go" << true;
        QTest::newRow("sign-in button, disabled") << "LoginButton" << "onClicked" << "go" << false;
        // The signal belongs to the whole block, which the fixture names "go", but the press goes
        // to the item "view-profile" inside it.
        QTest::newRow("the shell's account button") << "IdentityBlock" << "onTapped" << "view-profile" << true;
    }
    void aPressActsOnceWhenEnabled() {
        QFETCH(QString, type);
        QFETCH(QString, signal);
        QFETCH(QString, pressed);
        QFETCH(bool, enabled);
        FakePlatform platform;
        QmlHarness harness(QSize(300, 200));
        // The first row gives: PelarButton { objectName: "go"; text: "Go"; enabled: true;
        // onClicked: parent.presses += 1 }. A type whose name does not end in "Button" gets no
        // text.
        const QByteArray fixture = QStringLiteral(R"(
import QtQuick
import Pelarvinde
Column {
    property int presses: 0
    Text { objectName: "presses"; text: parent.presses }
    %1 { objectName: "go"; %3enabled: %2; %4: parent.presses += 1 }
}
)")
                                       .arg(type, enabled ? QStringLiteral("true") : QStringLiteral("false"),
                                            type.endsWith(QLatin1String("Button")) ? QStringLiteral("text: \"Go\"; ")
                                                                                   : QString(),
                                            signal)
                                       .toUtf8();
        QVERIFY2(harness.loadData(fixture), qPrintable(harness.error()));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(harness.find(pressed));
        QVERIFY(face && face->actionInterface());
        // Holds for the disabled rows as well: the action is still offered there, it just must
        // have no effect.
        QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Leaves time for a late or second press to arrive, so that the count compared below is
        // the final one.
        QTest::qWait(50);
        QCOMPARE(harness.text(QStringLiteral("presses")), enabled ? QStringLiteral("1") : QStringLiteral("0"));
    }
};

PELARVINDE_TEST(ButtonPressActionTest)
#include "tst_buttonpressaction.moc"
