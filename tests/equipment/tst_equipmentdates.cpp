// The item editor's date fields on screen: a day typed or picked from the calendar by
// keyboard alone, and the calendar bounded by the other date unless the item is
// second-hand.
#include "equipmentfixture.h"
#include "qmlharness.h"
#include "shownequipmenteditor.h"
#include "testregistry.h"

#include "features/equipment/equipmenteditorstate.h"

#include <QDate>
#include <QQuickItem>
#include <QTest>

using testing::EquipmentFixture;
using testing::ShownEditor;

namespace {

QString iso(QDate day) { return day.toString(Qt::ISODate); }

} // namespace

class EquipmentDatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The calendar opens from the button beside the field and from Alt+Down in it; the
    // arrows, Page Up and Enter pick a day, which the field then shows.
    void aDayIsPickedByKeyboard() {
        EquipmentFixture f;
        ShownEditor shown(f);
        QVERIFY(shown.editor);
        EquipmentEditorState &editor = *shown.editor;
        testing::QmlHarness &harness = shown.harness;
        QVERIFY(harness.type(QStringLiteral("personal-equipment-serviced-input"), QStringLiteral("2020-03-10")));
        harness.press(Qt::Key_Return);
        harness.settle();
        QCOMPARE(editor.serviceDate(), std::optional<QDate>(QDate(2020, 3, 10)));

        QVERIFY(harness.click(QStringLiteral("personal-equipment-serviced-pick")));
        QVERIFY(harness.waitForShown(QStringLiteral("personal-equipment-serviced-picker-days")));
        QVERIFY(harness.isShown(QStringLiteral("personal-equipment-serviced-picker-day-2020-03-10")));
        harness.press(Qt::Key_PageUp);
        harness.press(Qt::Key_Left);
        harness.settle();
        QVERIFY(harness.isShown(QStringLiteral("personal-equipment-serviced-picker-day-2020-02-09")));
        harness.press(Qt::Key_Return);
        QVERIFY(harness.waitFor([&] { return editor.serviceDate() == std::optional<QDate>(QDate(2020, 2, 9)); }));
        QCOMPARE(harness.text(QStringLiteral("personal-equipment-serviced-input")), QStringLiteral("2020-02-09"));
        QVERIFY(!harness.isShown(QStringLiteral("personal-equipment-serviced-picker-days")));

        // Alt+Down in the field opens it as well; Escape leaves the date alone.
        QVERIFY(harness.click(QStringLiteral("personal-equipment-purchased-input")));
        harness.press(Qt::Key_Down, Qt::AltModifier);
        QVERIFY(harness.waitForShown(QStringLiteral("personal-equipment-purchased-picker-days")));
        harness.press(Qt::Key_Escape);
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("personal-equipment-purchased-picker-days")); }));
        QVERIFY(harness.isShown(QStringLiteral("personal-equipment-purchased-input")));
        QVERIFY(!editor.purchaseDate());
        QVERIFY(testing::checkAccessibleNames(harness.root()));
    }

    // A day typed over a refused one counts as it is typed: while the field still has the
    // focus the error gives way to the day it reads as, and text that reads as no day yet
    // leaves the field as it was until it is left.
    void aTypedDayReplacesTheErrorAtOnce() {
        EquipmentFixture f;
        ShownEditor shown(f);
        QVERIFY(shown.editor);
        EquipmentEditorState &editor = *shown.editor;
        testing::QmlHarness &harness = shown.harness;
        const QString input = QStringLiteral("personal-equipment-serviced-input");
        const QString value = QStringLiteral("personal-equipment-serviced-value");
        QVERIFY(harness.type(input, iso(QDate::currentDate().addDays(40))));
        harness.press(Qt::Key_Tab);
        QVERIFY(harness.waitFor([&] { return !editor.serviceError().isEmpty(); }));
        const QString refused = harness.text(value);
        QCOMPARE(refused, editor.serviceError());

        QVERIFY(harness.type(input, QString()));
        harness.press(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(harness.type(input, QStringLiteral("2020-03-1")));
        harness.settle();
        QCOMPARE(harness.text(value), refused);
        QVERIFY(harness.type(input, QStringLiteral("0")));
        QVERIFY(harness.waitFor([&] { return harness.text(value) != refused; }));
        QCOMPARE(harness.focusedKey(), input);
        QCOMPARE(editor.serviceDate(), std::optional<QDate>(QDate(2020, 3, 10)));
        QVERIFY(editor.serviceError().isEmpty());
        QVERIFY2(harness.text(value).contains(QStringLiteral("2020")), qPrintable(harness.text(value)));
        QCOMPARE(harness.text(input), QStringLiteral("2020-03-10"));
    }

    // Not second-hand, a last service on 3 March 2020 is the purchase calendar's last day
    // and the purchase the service calendar's first; second-hand, both run from 1970 to
    // tomorrow.
    void theCalendarsKeepTheOtherDate() {
        EquipmentFixture f;
        EquipmentEditorState editor(f.services(), std::nullopt);
        editor.setServiceText(QStringLiteral("2020-03-03"));
        QVariantMap purchase = editor.dayPickerRange(QStringLiteral("purchase"));
        QCOMPARE(purchase.value(QStringLiteral("last")).toString(), QStringLiteral("2020-03-03"));
        QCOMPARE(purchase.value(QStringLiteral("initial")).toString(), QStringLiteral("2020-03-03"));
        editor.setPurchaseText(QStringLiteral("2019-07-01"));
        QVariantMap service = editor.dayPickerRange(QStringLiteral("service"));
        QCOMPARE(service.value(QStringLiteral("first")).toString(), QStringLiteral("2019-07-01"));
        QCOMPARE(service.value(QStringLiteral("initial")).toString(), QStringLiteral("2020-03-03"));
        editor.setSecondHand(true);
        const QString tomorrow = iso(QDate::currentDate().addDays(1));
        purchase = editor.dayPickerRange(QStringLiteral("purchase"));
        service = editor.dayPickerRange(QStringLiteral("service"));
        QCOMPARE(purchase.value(QStringLiteral("first")).toString(), QStringLiteral("1970-01-01"));
        QCOMPARE(purchase.value(QStringLiteral("last")).toString(), tomorrow);
        QCOMPARE(service.value(QStringLiteral("first")).toString(), QStringLiteral("1970-01-01"));
        QCOMPARE(service.value(QStringLiteral("last")).toString(), tomorrow);

        // On screen, the purchase calendar does not step past the service day.
        ShownEditor shown(f);
        QVERIFY(shown.editor);
        shown.editor->setServiceText(QStringLiteral("2020-03-03"));
        testing::QmlHarness &harness = shown.harness;
        harness.settle();
        QVERIFY(harness.click(QStringLiteral("personal-equipment-purchased-pick")));
        QVERIFY(harness.waitForShown(QStringLiteral("personal-equipment-purchased-picker-days")));
        QVERIFY(!harness.property(QStringLiteral("personal-equipment-purchased-picker-next"), "enabled").toBool());
        QVERIFY(harness.isShown(QStringLiteral("personal-equipment-purchased-picker-day-2020-03-03")));
        harness.press(Qt::Key_Down);
        harness.press(Qt::Key_Right);
        harness.press(Qt::Key_Left);
        harness.press(Qt::Key_Return);
        harness.settle();
        QVERIFY(harness.waitFor([&] { return shown.editor->purchaseDate() == std::optional<QDate>(QDate(2020, 3, 2)); }));
        QVERIFY(shown.editor->purchaseError().isEmpty());
    }
};

PELARVINDE_TEST(EquipmentDatesTest)
#include "tst_equipmentdates.moc"
