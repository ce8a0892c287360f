/*
 * Drives the kit panel in a real QML scene and compares what is shown with the state of the
 * DiveKitSection behind it. Each test routes the equipment answers in a SheetFixture, awaits
 * loadKit(), and then loads a small host page with the section as its property. Input goes through
 * the harness as keys, typing and clicks, and settle() or a waiting check lets the scene catch up
 * before anything is read. The harness is declared last, so the scene is torn down before the
 * section, services and fixture it depends on.
 */
#include "features/dive_edit/sections/gear/kitsection.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QQuickItem>
#include <QTest>

using testing::FakeReply;
using testing::QmlHarness;
using testing::SheetFixture;

namespace {

// The section is a required property, so it must be handed over when the page is loaded. The 32
// added to the content height and taken from the width are the 16 of margin on both sides. The
// flickable keeps a panel taller than the window reachable.
const QByteArray kKitViewHost = "import QtQuick\n"
                                "import Pelarvinde\n"
                                "Rectangle {\n"
                                "    id: host\n"
                                "    required property DiveKitSection section\n"
                                "    color: AppTheme.colors.background\n"
                                "    PelarFlickable {\n"
                                "        anchors.fill: parent\n"
                                "        contentHeight: panel.implicitHeight + 32\n"
                                "        DiveKitPanel { id: panel; x: 16; y: 16; width: host.width - 32;"
                                " section: host.section }\n"
                                "    }\n"
                                "}\n";

// The set "Cold" consists of exactly the dry suit and the computer, so choosing these two by hand
// makes the set match. The torch belongs to no set.
void routeKit(SheetFixture &f) {
    f.fake.route("GET", "/me/equipment", FakeReply::json(200, R"([
        {"id":"dry","name":"Dry suit","category":"suit","suit_type":"dry","suit_thickness":"7 mm"},
        {"id":"c1","name":"Teric","manufacturer":"Shearwater","category":"computer","serial":"77"},
        {"id":"l1","name":"Torch","category":"light"}])"));
    f.fake.route("GET", "/me/equipment-sets", FakeReply::json(200, R"([
        {"id":"s1","name":"Cold","equipment_ids":["dry","c1"],"items":[]}])"));
}

// The services of a kit whose equipment and sets the fixture answers.
DiveEditorServices kitServices(SheetFixture &f) {
    routeKit(f);
    DiveEditorServices services;
    services.api = f.api.get();
    // Both the api pointer and this lambda refer back into the fixture, so the returned services
    // are usable only as long as that fixture lives.
    services.session = [&f] { return f.session; };
    return services;
}

// Only the level is set; the other members keep their defaults. At "advanced" the kit's items fill
// the fields, which the lines marked as coming from the kit need.
DiveEditorContext kitViewContext() {
    DiveEditorContext c;
    c.logLevel = QStringLiteral("advanced");
    return c;
}

} // namespace

class KitViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Choosing kit items by keyboard fills the suit and the computer, shown as kit lines.
    void kitByKeyboard() {
        SheetFixture f;
        const DiveEditorServices services = kitServices(f);
        DiveTanksSection tanks({});
        DiveKitSection kit(services, &tanks);
        kit.setContext(kitViewContext());
        // The kit is loaded before the scene, so the chips for dry and c1 exist when the page is
        // first looked at.
        testing::await(kit.loadKit());
        QmlHarness h(QSize(900, 1000));
        QVERIFY2(h.loadData(kKitViewHost, {{QStringLiteral("section"), QVariant::fromValue(&kit)}}),
                 qPrintable(h.error()));
        h.settle();
        QVERIFY(h.isShown(QStringLiteral("dive-kit")));
        QVERIFY(h.isShown(QStringLiteral("dive-gear-drysuit")));
        for (const QString &key : {QStringLiteral("dive-kit-dry"), QStringLiteral("dive-kit-c1")}) {
            QQuickItem *chip = h.find(key);
            QVERIFY(chip);
            // The focus is given to the chip directly with the reason a Tab key would give, then
            // Space presses it, so no mouse event is involved. Settling inside the loop lets the
            // first choice take effect before the second chip is looked up.
            chip->forceActiveFocus(Qt::TabFocusReason);
            h.press(Qt::Key_Space);
            h.settle();
        }
        QCOMPARE(kit.kitItemIds(), (QStringList{"dry", "c1"}));
        QVERIFY(h.waitForShown(QStringLiteral("dive-wetsuit-from-kit")));
        QVERIFY(h.isShown(QStringLiteral("dive-comp-from-kit")));
        // The chip for the dry suit was shown before the choice. Now that the kit provides the
        // suit, the checklist drops it and takes the title for extras.
        QVERIFY(!h.isShown(QStringLiteral("dive-gear-drysuit")));
        QCOMPARE(h.text(QStringLiteral("dive-checklist-title")), l10n::t("diveKitExtras"));
        // No set was picked by hand. The selector reads "Cold" because dry and c1 together are
        // exactly that set.
        QCOMPARE(h.property(QStringLiteral("dive-kit-set"), "displayText").toString(),
                 QStringLiteral("Cold"));

        // The computer is folded into one line while it comes from the kit. The change button
        // opens the fields, which must already hold the kit's values, such as serial 77.
        QQuickItem *change = h.find(QStringLiteral("dive-comp-change"));
        change->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Space);
        h.settle();
        QVERIFY(h.isShown(QStringLiteral("dive-comp-serial")));
        QCOMPARE(h.text(QStringLiteral("dive-comp-serial")), QStringLiteral("77"));
    }

    // Typing in a field keeps the chips: the same delegate by key before and after.
    void chipsKeepTheirDelegatesWhileTheDiverTypes() {
        SheetFixture f;
        const DiveEditorServices services = kitServices(f);
        DiveTanksSection tanks({});
        DiveKitSection kit(services, &tanks);
        // The model testers are attached before the kit loads, so they also watch the rows being
        // filled in. In QtTest mode a broken model rule becomes a failure of this test.
        QAbstractItemModelTester gearTester(kit.gearChipRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester kitTester(kit.kitChipRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        kit.setContext(kitViewContext());
        testing::await(kit.loadKit());
        QmlHarness h(QSize(900, 1000));
        QVERIFY2(h.loadData(kKitViewHost, {{QStringLiteral("section"), QVariant::fromValue(&kit)}}),
                 qPrintable(h.error()));
        h.settle();
        // The item pointers serve as identities: a chip that was destroyed and built again would
        // be found under the same name but at another address, losing its focus and running
        // animations.
        QQuickItem *drysuit = h.find(QStringLiteral("dive-gear-drysuit"));
        QQuickItem *torch = h.find(QStringLiteral("dive-kit-l1"));
        QVERIFY(drysuit && torch);
        QVERIFY(h.type(QStringLiteral("dive-other-gear"), QStringLiteral("Reel")));
        QCOMPARE(kit.otherGearText(), QStringLiteral("Reel"));
        QCOMPARE(h.find(QStringLiteral("dive-gear-drysuit")), drysuit);
        QCOMPARE(h.find(QStringLiteral("dive-kit-l1")), torch);
        // A choice changes the chip in place.
        QVERIFY(h.click(QStringLiteral("dive-kit-l1")));
        // The checked state reaches the chip through the model, so it is waited for. Comparing the
        // pointer afterwards shows that the row was updated rather than removed and inserted.
        QVERIFY(h.waitFor([&] { return h.property(QStringLiteral("dive-kit-l1"), "checked").toBool(); }));
        QCOMPARE(h.find(QStringLiteral("dive-kit-l1")), torch);
    }

    void offlineKitDisablesItsButtons() {
        SheetFixture f;
        f.fake.route("GET", "/me/equipment", FakeReply::json(500, "{}"));
        DiveEditorServices services;
        services.api = f.api.get();
        services.session = [&f] { return f.session; };
        DiveKitSection kit(services, nullptr);
        kit.setContext(kitViewContext());
        testing::await(kit.loadKit());
        QmlHarness h(QSize(900, 1000));
        QVERIFY(h.loadData(kKitViewHost, {{QStringLiteral("section"), QVariant::fromValue(&kit)}}));
        h.settle();
        QVERIFY(h.isShown(QStringLiteral("dive-kit-offline")));
        // The harness reports that the click did not go through, which is what a disabled button
        // must lead to.
        QVERIFY(!h.click(QStringLiteral("dive-kit-add-item")));
    }

    // The kit's buttons open the equipment page on a new item, on the diver's list and on
    // a new set; without any kit the list is not offered, and a list that did not load
    // leaves the buttons in place but disabled, with the note under them.
    void kitButtonsOpenTheEquipmentPage_data() {
        QTest::addColumn<QString>("kit");
        QTest::addColumn<QStringList>("opened");
        // The entries follow the order in which the buttons are clicked below. The middle one
        // comes from the manage button, which asks for the list and so names nothing new to
        // create.
        QTest::newRow("kit") << "loaded" << QStringList{"item", "", "set"};
        QTest::newRow("no kit yet") << "empty" << QStringList{"item", "set"};
        QTest::newRow("kit unavailable") << "failed" << QStringList{};
    }
    void kitButtonsOpenTheEquipmentPage() {
        QFETCH(QString, kit);
        QFETCH(QStringList, opened);
        SheetFixture f;
        if (kit == QLatin1String("loaded")) {
            routeKit(f);
        } else if (kit == QLatin1String("empty")) {
            f.fake.route("GET", "/me/equipment", FakeReply::json(200, "[]"));
            f.fake.route("GET", "/me/equipment-sets", FakeReply::json(200, "[]"));
        } else {
            f.fake.route("GET", "/me/equipment", FakeReply::json(500, "{}"));
        }
        DiveEditorServices services;
        services.api = f.api.get();
        services.session = [&f] { return f.session; };
        QStringList asked;
        // The argument is taken by value because a coroutine keeps its own copy of it, while a
        // reference could dangle after a suspension. The list is captured by reference and is
        // declared before the section that calls this.
        services.openEquipment = [&asked](QString openNew) -> QCoro::Task<> {
            asked << openNew;
            co_return;
        };
        DiveKitSection section(services, nullptr);
        section.setContext(kitViewContext());
        testing::await(section.loadKit());
        QmlHarness h(QSize(900, 1000));
        QVERIFY(h.loadData(kKitViewHost, {{QStringLiteral("section"), QVariant::fromValue(&section)}}));
        h.settle();
        const QStringList buttons{QStringLiteral("dive-kit-add-item"), QStringLiteral("dive-kit-manage"),
                                  QStringLiteral("dive-kit-add-set")};
        // The results are dropped on purpose: in some rows a button is hidden or disabled, and
        // what counts is which requests arrive.
        for (const QString &button : buttons)
            (void)h.click(button);
        // The request runs as a coroutine, so the list is polled until it matches instead of being
        // read once.
        QTRY_COMPARE(asked, opened);
        const bool failed = kit == QLatin1String("failed");
        QCOMPARE(h.isShown(QStringLiteral("dive-kit-offline")), failed);
        // The manage button depends on there being a kit to show, so it is absent for an empty kit
        // as well as for a failed one, whereas the buttons for adding stay visible.
        QCOMPARE(h.isShown(QStringLiteral("dive-kit-manage")), kit == QLatin1String("loaded"));
        QVERIFY(h.isShown(QStringLiteral("dive-kit-add-item")));
        QCOMPARE(h.property(QStringLiteral("dive-kit-add-set"), "enabled").toBool(), !failed);
    }

    void screenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        // Two themes times two widths make four pictures, from kit-light-1200.png to
        // kit-dark-420.png. Each gets its own fixture and section, so no choice carries over.
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1200, 1000), QSize(420, 1400)}) {
                SheetFixture f;
                routeKit(f);
                DiveEditorServices services;
                services.api = f.api.get();
                services.session = [&f] { return f.session; };
                DiveKitSection kit(services, nullptr);
                kit.setContext(kitViewContext());
                testing::await(kit.loadKit());
                // One kit item and one hand-set flag put both kinds of chosen chip into the
                // picture.
                kit.toggleKitItem(QStringLiteral("dry"), true);
                kit.toggleGearFlag(QStringLiteral("hood"));
                QmlHarness h(size, dark);
                QVERIFY(h.loadData(kKitViewHost, {{QStringLiteral("section"), QVariant::fromValue(&kit)}}));
                h.settle();
                QVERIFY(
                    h.grab().save(QStringLiteral("%1/kit-%2-%3.png")
                                      .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                      .arg(size.width())));
            }
        }
    }
};

PELARVINDE_TEST(KitViewTest)
#include "tst_kitview.moc"
