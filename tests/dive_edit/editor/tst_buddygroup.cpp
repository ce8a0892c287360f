// The buddy group of the editor as the diver meets it in a wide and a narrow window: the
// keyboard walks its people from top to bottom, and a field that opens the details of a
// new person above itself keeps the keyboard and stays in sight.
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

using testing::QmlHarness;
using testing::SheetFixture;

namespace {

QQuickItem *formOf(QQuickItem *item) {
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem())
        if (p->inherits("QQuickFlickable")) return p;
    return nullptr;
}

// A new dive at level "advanced" with the signing switch on.
struct GroupEditor {
    GroupEditor(SheetFixture &f, QSize size, bool dark = false) {
        f.session.diveValidation = true;
        state = std::make_unique<NewDivePageState>(f.editorServices(), NewDivePageOptions{});
        harness = std::make_unique<QmlHarness>(size, dark);
        loaded = harness->load(QStringLiteral("NewDivePage"),
                               {{QStringLiteral("state"), QVariant::fromValue(state.get())}}) != nullptr;
        state->chooseLogLevel(QStringLiteral("advanced"));
        harness->settle();
    }
    // Where an item is within the visible part of the form (its top and bottom).
    QRectF inForm(const QString &key) const {
        QQuickItem *item = harness->find(key);
        QQuickItem *form = formOf(item);
        return item->mapRectToItem(form, QRectF(0, 0, item->width(), item->height()));
    }
    bool inSight(const QString &key) const {
        const QRectF r = inForm(key);
        return r.top() >= 0 && r.bottom() <= formOf(harness->find(key))->height();
    }
    std::unique_ptr<NewDivePageState> state;
    std::unique_ptr<QmlHarness> harness;
    bool loaded = false;
};

} // namespace

class BuddyGroupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // From the new buddy's details to the instructor, Tab goes down the group, person by
    // person: details, field, photo, signing row.
    void tabWalksThePeopleDownTheGroup_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1600, 1000);
        QTest::newRow("narrow") << QSize(900, 700);
    }
    void tabWalksThePeopleDownTheGroup() {
        QFETCH(QSize, size);
        SheetFixture f;
        GroupEditor e(f, size);
        QVERIFY2(e.loaded, qPrintable(e.harness->error()));
        QmlHarness &h = *e.harness;
        e.state->buddy()->onBuddyText(QStringLiteral("Bo"));
        e.state->buddy()->confirmNewBuddy();
        e.state->party()->onSlotText(1, QStringLiteral("Eve"));
        e.state->party()->createSlotPerson(1);
        QVERIFY(h.waitForShown(QStringLiteral("party-divemaster-extras")));
        QQuickItem *group = h.find(QStringLiteral("dive-buddy-group"));
        QVERIFY(group);
        h.find(QStringLiteral("dive-buddy-name"))->forceActiveFocus(Qt::TabFocusReason);
        QStringList walked;
        double lastBottom = -1;
        for (int i = 0; i < 60 && h.focusedKey() != QLatin1String("party-instructor"); ++i) {
            walked << h.focusedKey();
            QQuickItem *at = h.window()->activeFocusItem();
            const double bottom = at->mapToItem(group, QPointF(0, at->height())).y();
            QVERIFY2(bottom >= lastBottom - 1, qPrintable(walked.join(QStringLiteral(" > "))));
            lastBottom = bottom;
            h.press(Qt::Key_Tab);
        }
        const QStringList expected{QStringLiteral("dive-buddy-name"),
                                   QStringLiteral("dive-buddy-cert"),
                                   QStringLiteral("dive-buddy"),
                                   QStringLiteral("dive-buddy-photo-pick"),
                                   QStringLiteral("party-validate-buddy-none"),
                                   QStringLiteral("party-buddy"),
                                   QStringLiteral("party-buddy-photo-pick"),
                                   QStringLiteral("party-validate-buddy-none"),
                                   QStringLiteral("party-divemaster-name"),
                                   QStringLiteral("party-divemaster-cert-number"),
                                   QStringLiteral("party-divemaster"),
                                   QStringLiteral("party-divemaster-photo-pick"),
                                   QStringLiteral("party-validate-divemaster-none")};
        qsizetype from = 0;
        for (const QString &key : expected) {
            const qsizetype at = walked.indexOf(key, from);
            QVERIFY2(at >= 0, qPrintable(key + QStringLiteral(" in ") + walked.join(QStringLiteral(" > "))));
            from = at + 1;
        }
        QCOMPARE(h.focusedKey(), QStringLiteral("party-instructor"));
    }

    // The details open above the field the diver is at, by Enter or by the create row, and
    // close again with the next key typed: the field keeps the keyboard and stays in sight.
    void theFieldKeepsTheKeyboardAndStaysInSight_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("byCreateRow");
        QTest::newRow("wide, buddy, Enter") << QSize(1600, 1000) << "dive-buddy" << false;
        QTest::newRow("wide, divemaster, create row") << QSize(1600, 1000) << "party-divemaster" << true;
        QTest::newRow("narrow, buddy, create row") << QSize(900, 700) << "dive-buddy" << true;
        QTest::newRow("narrow, divemaster, Enter") << QSize(900, 700) << "party-divemaster" << false;
        QTest::newRow("narrow, instructor, create row") << QSize(900, 700) << "party-instructor" << true;
    }
    void theFieldKeepsTheKeyboardAndStaysInSight() {
        QFETCH(QSize, size);
        QFETCH(QString, field);
        QFETCH(bool, byCreateRow);
        SheetFixture f;
        GroupEditor e(f, size);
        QVERIFY2(e.loaded, qPrintable(e.harness->error()));
        QmlHarness &h = *e.harness;
        const bool buddy = field == QLatin1String("dive-buddy");
        const QString details = buddy ? QStringLiteral("extra-buddy-fields") : field + QStringLiteral("-extras");
        const QString createRow = field + QStringLiteral("-create");
        QVERIFY(h.type(field, QStringLiteral("Eve")));
        QVERIFY(h.waitForShown(createRow));
        // The field at the top of the visible form: a panel opening above it would push it
        // far down.
        QQuickItem *form = formOf(h.find(field));
        QVERIFY(form);
        const double above = e.inForm(field).top() - 16;
        form->setProperty("contentY", form->property("contentY").toDouble() + above);
        h.settle();
        QVERIFY(e.inSight(field));
        if (byCreateRow) {
            h.press(Qt::Key_Tab);
            QCOMPARE(h.focusedKey(), createRow);
        }
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(details));
        h.settle();
        QCOMPARE(h.focusedKey(), field);
        QVERIFY2(e.inSight(field), qPrintable(QString::number(e.inForm(field).top())));
        const auto sceneTop = [&](const QString &key) {
            QQuickItem *item = h.find(key);
            return item->mapToScene(QPointF(0, 0)).y();
        };
        QVERIFY(sceneTop(details) + h.find(details)->height() <= sceneTop(field));

        h.press(Qt::Key_Backspace);
        QVERIFY(h.waitFor([&] { return !h.isShown(details); }));
        h.settle();
        QCOMPARE(h.focusedKey(), field);
        QVERIFY2(e.inSight(field), qPrintable(QString::number(e.inForm(field).top())));
    }

    // With PELARVINDE_SHOTS set to a folder, the group with a new buddy and a new
    // divemaster open is saved there, light and dark, in a large and a small window.
    void screenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1600, 1000), QSize(900, 700)}) {
                SheetFixture f;
                GroupEditor e(f, size, dark);
                QVERIFY2(e.loaded, qPrintable(e.harness->error()));
                e.state->buddy()->onBuddyText(QStringLiteral("Bo de Vries"));
                e.state->buddy()->confirmNewBuddy();
                e.state->party()->onSlotText(1, QStringLiteral("Eve"));
                e.state->party()->createSlotPerson(1);
                QmlHarness &h = *e.harness;
                QVERIFY(h.waitForShown(QStringLiteral("party-divemaster-extras")));
                QQuickItem *group = h.find(QStringLiteral("dive-buddy-group"));
                QQuickItem *form = formOf(group);
                for (const char *from : {"dive-buddy-group", "party-buddy"}) {
                    QQuickItem *item = h.find(QString::fromLatin1(from));
                    form->setProperty("contentY", item->mapToItem(form->property("contentItem").value<QQuickItem *>(),
                                                                  QPointF(0, 0)).y() - 16);
                    h.settle();
                    QVERIFY(h.grab().save(QStringLiteral("%1/buddy-group-%2-%3-%4.png")
                                              .arg(folder, QString::fromLatin1(from),
                                                   dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                              .arg(size.width())));
                }
            }
        }
    }
};

PELARVINDE_TEST(BuddyGroupTest)
#include "tst_buddygroup.moc"
